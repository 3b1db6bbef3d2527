/*
 * Checks single command parameters and turns a typed command sequence into one that can be
 * written. Lengths are counted in display characters, where a bracketed name such as "[ CR]" is
 * one. WritableFormatSequence converts the typed text to device form, reads that back and accepts
 * it when both agree, so the codec itself decides what is writable.
 */
#include "model/formatter/format_parameter.h"

#include "model/formatter/data_format_codec.h"
#include "model/formatter/format_commands.h"

#include <vector>

namespace {

// Accepts the digits 0 to 9 alone, not those of other scripts, and treats empty text as no number.
bool AllDigits(QStringView text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

bool IsHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Length of the display character starting at `i`.
qsizetype CharacterLength(QStringView text, qsizetype i) {
  // A "[" without a closing "]" counts as a plain character. The result is at least 1, which keeps
  // the loops below moving.
  if (text[i] == u'[') {
    const qsizetype close = text.indexOf(u']', i + 1);
    if (close >= 0) return close - i + 1;
  }
  return 1;
}

}  // namespace

int NumericParameterBound(int length) {
  return length == 2 ? 9999 : 99;
}

// A bad number is cleared as a whole, while text that is too long is cut to what fits. `limit` is
// set in these two cases.
FormatParameterCheck CheckFormatParameter(const QString& text, int length, bool numeric) {
  FormatParameterCheck check;
  check.parameter = text;
  if (numeric) {
    const int bound = NumericParameterBound(length);
    const qsizetype digits = bound == 9999 ? 4 : 2;
    // The size is tested before toInt, so the number cannot overflow. It also refuses surplus
    // zeros: "007" has three digits where two are allowed.
    if (!AllDigits(text) || text.size() > digits || text.toInt() > bound) {
      check.verdict = FormatParameterCheck::Verdict::OutOfRange;
      check.parameter.clear();
      check.limit = bound;
    }
    return check;
  }
  if (CountDisplayCharacters(text) > length) {
    check.verdict = FormatParameterCheck::Verdict::TooManyCharacters;
    check.parameter = LeftDisplayCharacters(text, length);
    check.limit = length;
  }
  return check;
}

int CountDisplayCharacters(QStringView text) {
  int count = 0;
  for (qsizetype i = 0; i < text.size(); i += CharacterLength(text, i)) ++count;
  return count;
}

// Cuts between display characters, so a name is never split: the first one of "[ CR]x" is "[ CR]".
QString LeftDisplayCharacters(QStringView text, int count) {
  qsizetype i = 0;
  for (int n = 0; n < count && i < text.size(); ++n) i += CharacterLength(text, i);
  return text.first(i).toString();
}

bool IsValidCodeLength(QStringView text) {
  return text.size() <= 4 && AllDigits(text);
}

namespace {

struct Command {
  QString code;
  QString parameter;
};

// The commands of display text that starts with a command; nullopt when a "{" does not open a known command.
std::optional<std::vector<Command>> SplitCommands(const QString& display, const FormatCommands& commands) {
  std::vector<Command> out;
  if (!display.startsWith(u'{')) return std::nullopt;
  for (qsizetype open = 0; open >= 0;) {
    // The size test comes first, so a cut-off "{F1" is refused without reading past its end.
    if (open + 3 >= display.size() || display[open + 3] != u'}') return std::nullopt;
    const QString code = display.mid(open + 1, 2).toUpper();
    if (!commands.Find(code)) return std::nullopt;
    const qsizetype next = display.indexOf(u'{', open + 4);
    // The parameter runs to the next "{" or to the end. In "{F1}[ CR]{F7}" the next brace is at 9,
    // so 9 - 0 - 4 = 5 characters are taken.
    out.push_back({code, display.mid(open + 4, next < 0 ? -1 : next - open - 4)});
    open = next;
  }
  return out;
}

bool DigitsOfLength(QStringView text, qsizetype length) {
  return text.size() == length && AllDigits(text);
}

// Whether a command's parameter holds exactly the units its command takes.
bool ParameterFits(const Command& command, const FormatCommands& commands) {
  if (command.code == u"FB" || command.code == u"E4") return true;  // the device form carries the count
  // Not null here, because SplitCommands has already refused unknown codes.
  const FormatCommands::Command* c = commands.Find(command.code);
  const QString& p = command.parameter;
  if (command.code == u"EF") return DigitsOfLength(p, 4);
  if (c->length1 == 1 && c->length2 == 1) {
    if (c->numeric1 && !c->numeric2)
      return DigitsOfLength(QStringView(p).left(2), 2) && CountDisplayCharacters(QStringView(p).mid(2)) == 1;
    // The number is the last two digits, as in "[ CR]03"; what stands before them must be one
    // display character.
    if (!c->numeric1 && c->numeric2)
      return p.size() > 2 && DigitsOfLength(QStringView(p).right(2), 2) &&
             CountDisplayCharacters(QStringView(p).chopped(2)) == 1;
    if (c->numeric1 && c->numeric2) return DigitsOfLength(p, 4);
    return CountDisplayCharacters(p) == 2;
  }
  if (c->length1 == 1 && c->length2 == 0) return c->numeric1 ? DigitsOfLength(p, 2) : CountDisplayCharacters(p) == 1;
  return p.isEmpty();
}

}  // namespace

std::optional<QString> WritableFormatSequence(const QString& display, const FormatCommands& commands) {
  if (display.isEmpty()) return display;
  const auto typed = SplitCommands(display, commands);
  if (!typed) return std::nullopt;
  QString upper;  // command codes in the device's case
  for (const Command& command : *typed) upper += u'{' + command.code + u'}' + command.parameter;
  const std::optional<QString> device = ParseFormatCommands(upper, commands);
  if (!device || device->isEmpty()) return std::nullopt;
  // A device sequence consists of hex digits alone; a stray "|" would end the entry early.
  for (const QChar c : *device) {
    if (!IsHexDigit(c)) return std::nullopt;
  }
  // What the device will give back must be the same commands, each whole, and must write the same device form.
  const QString block = *device + u'|';
  QStringView rest(block);
  const QString readBack = ConvertFormatData(rest, commands);
  const auto read = SplitCommands(readBack, commands);
  // Text left over means that reading stopped at an earlier bar.
  if (!rest.isEmpty() || !read || read->size() != typed->size()) return std::nullopt;
  for (size_t i = 0; i < read->size(); ++i) {
    // The parameter is judged as read back, not as typed, so "{EF}25" passes as "0025".
    if ((*read)[i].code != (*typed)[i].code || !ParameterFits((*read)[i], commands)) return std::nullopt;
  }
  if (ParseFormatCommands(readBack, commands) != device) return std::nullopt;
  // The caller gets the normalised form, "{EF}0025" for a typed "{ef}25".
  return readBack;
}
