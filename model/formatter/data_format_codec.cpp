/*
 * Translates the data formatter's blocks between the device's form, hex pairs in entries closed by
 * "|", and a display form with command codes in braces and bytes expanded with brackets.
 * ParsePrefixBlock and ParseFormatBlock split a block into entries, the latter lending its view to
 * ConvertFormatData, which uses up one entry's commands. ParseFormatCommands goes the other way.
 * Reading is lenient and skips what does not fit; writing gives nullopt when display text cannot
 * be turned into bytes.
 */
#include "model/formatter/data_format_codec.h"

#include "model/formatter/format_commands.h"
#include "model/text/control_text.h"

namespace {

// Reading and writing share these marks, so that text expanded on the way in can be turned back
// into bytes on the way out.
const QString kLeft = QStringLiteral("[");
const QString kRight = QStringLiteral("]");
// The converter's room for one parameter.
constexpr int kMaxParameterBytes = 500;
// Inserted and replaced text is preceded by its length in two decimal digits.
constexpr int kMaxCountedBytes = 99;

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// The byte of a hex pair, or -1 when it is not one.
int HexPair(QStringView pair) {
  if (pair.size() < 2) return -1;
  const int hi = HexDigit(pair.at(0));
  const int lo = HexDigit(pair.at(1));
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

QString Expanded(int byte) {
  const char b = static_cast<char>(byte);
  return MfxExpandASCIICtrlChar(QByteArrayView(&b, 1), 1, kLeft, kRight);
}

// Checked before toInt, which would also take a sign or leading spaces, as in "+5".
bool IsDecimal(QStringView text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Two-character units of a box, up to `count` of them, stopping at "|" or the end; the units go to `units`.
QStringList TakeUnits(QStringView& text, int count) {
  QStringList units;
  for (int i = 0; i < count && text.size() >= 2 && !text.startsWith(u'|'); ++i) {
    // A unit cut by the block's "|" is not a unit.
    if (text.at(1) == u'|') break;
    units.append(text.first(2).toString());
    text = text.sliced(2);
  }
  return units;
}

// A character unit (hex pair) in display form; a pair that is no hex number stands as it came.
QString CharacterUnit(const QString& unit) {
  const int byte = HexPair(unit);
  return byte < 0 ? unit : Expanded(byte);
}

}  // namespace

// Fails with -1 and an empty `out` both when the conversion reports a negative count and when the
// result exceeds `maxBytes`. Zero is not a failure, so callers test for less than 0.
int DisplayDataToBytes(const QString& data, const QString& left, const QString& right, int maxBytes, QByteArray& out) {
  out.clear();
  const int n = RemoveASCIICtrlExpansion(data, left, right, out);
  if (n < 0 || n > maxBytes) {
    out.clear();
    return -1;
  }
  return n;
}

// Each segment is a two-character code ID followed by hex pairs: "b10d|" gives code ID "b1" and
// the expanded byte 0x0D. A code ID without data is kept with empty data.
QList<PrefixBlockEntry> ParsePrefixBlock(QStringView value) {
  QList<PrefixBlockEntry> entries;
  QString text = value.trimmed().toString();
  // The last entry of an answer need not end with "|": it is closed first, so that it is read whole.
  if (!text.isEmpty() && !text.endsWith(u'|')) text.append(u'|');
  if (text.size() < 3) return entries;
  QStringView rest(text);
  while (!rest.isEmpty()) {
    qsizetype bar = rest.indexOf(u'|');
    if (bar < 0) bar = rest.size();
    const QStringView segment = rest.first(bar);
    rest = rest.sliced(std::min(bar + 1, rest.size()));
    if (segment.size() < 2) continue;  // no code ID: nothing to keep
    PrefixBlockEntry entry;
    entry.codeId = segment.first(2).toString();
    QStringView hex = segment.sliced(2);
    // Read as far as the data follows the form: whole hex pairs.
    for (int byte; hex.size() >= 2 && (byte = HexPair(hex)) >= 0; hex = hex.sliced(2)) entry.data += Expanded(byte);
    entries.append(std::move(entry));
  }
  return entries;
}

// Moves the caller's view past the entry's closing "|", so the next entry starts where this one
// stopped. A "|" at the very start means an entry without commands.
QString ConvertFormatData(QStringView& text, const FormatCommands& commands) {
  QString out;
  if (text.startsWith(u'|')) {
    text = text.sliced(1);
    return out;
  }
  while (!text.isEmpty() && !text.startsWith(u'|')) {
    if (text.size() < 2 || text.at(1) == u'|') {
      // Only the lone character goes; the "|" after it stays to end the loop.
      text = text.sliced(text.size() < 2 ? text.size() : 1);  // a lone character is no command
      continue;
    }
    const QString code = text.first(2).toString().toUpper();
    text = text.sliced(2);
    out += u'{' + code + u'}';
    if (code == u"FB" || code == u"E4") {
      // Without a two-digit count no data is taken, and what follows is read as the next command.
      if (text.startsWith(u'|') || text.size() < 2 || !IsDecimal(text.first(2))) continue;
      const int count = text.first(2).toInt();
      text = text.sliced(2);
      // The count is an upper limit: "FB024142|" yields "{FB}" and the bytes 0x41 and 0x42, but a
      // "|", the end or a bad pair stops the run sooner.
      for (int i = 0; i < count && text.size() >= 2 && !text.startsWith(u'|'); ++i) {
        const int byte = HexPair(text);
        if (byte < 0) break;
        out += Expanded(byte);
        text = text.sliced(2);
      }
      continue;
    }
    const FormatCommands::Command* command = commands.Find(code);
    // An unknown code has no boxes: it is shown in braces alone, and reading goes on right behind
    // it.
    const int length1 = command ? command->length1 : 0;
    const int length2 = command ? command->length2 : 0;
    const QStringList box1 = TakeUnits(text, length1);
    const QStringList box2 = TakeUnits(text, length2);
    if (length1 == 1 && length2 == 1) {
      for (const QString& unit : box1) out += command->numeric1 ? unit : CharacterUnit(unit);
      for (const QString& unit : box2) out += command->numeric2 ? unit : CharacterUnit(unit);
    } else if (length1 == 1 && length2 == 0) {
      for (const QString& unit : box1) out += command->numeric1 ? unit : CharacterUnit(unit);
    } else {
      // Boxes of other lengths keep their pairs as they came.
      out += box1.join(QString()) + box2.join(QString());
    }
  }
  if (text.startsWith(u'|')) text = text.sliced(1);
  return out;
}

QList<FormatBlockEntry> ParseFormatBlock(QStringView value, const FormatCommands& commands) {
  QList<FormatBlockEntry> entries;
  QString text = value.trimmed().toString();
  if (!text.isEmpty() && !text.endsWith(u'|')) text.append(u'|');
  // Ten header characters and the closing "|" make the shortest entry.
  if (text.size() < 11) return entries;
  QStringView rest(text);
  constexpr qsizetype kHeader = 1 + 3 + 2 + 4;
  while (!rest.isEmpty()) {
    // A "|" inside the first ten characters means the header is cut short; taking it anyway would
    // swallow part of the next entry.
    if (rest.size() < kHeader || rest.first(kHeader).contains(u'|')) {
      // Not an entry: skip to the next one.
      const qsizetype bar = rest.indexOf(u'|');
      rest = bar < 0 ? QStringView() : rest.sliced(bar + 1);
      continue;
    }
    FormatBlockEntry entry;
    // "1099b10004" splits into slot 1, terminal "099", code ID "b1" and length "0004". The length
    // is only stored; the data's end is found by its "|".
    entry.slot = ConvertAToI(rest.first(1));
    entry.terminalNumber = rest.sliced(1, 3).toString();
    entry.codeId = rest.sliced(4, 2).toString();
    entry.codeLength = rest.sliced(6, 4).toString();
    rest = rest.sliced(kHeader);
    entry.data = ConvertFormatData(rest, commands);
    entries.append(std::move(entry));
  }
  return entries;
}

QString BytesToHex(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toHex());
}

std::optional<QString> ConvertStringToHex(const QString& display, int maxBytes) {
  QByteArray bytes;
  if (DisplayDataToBytes(display, kLeft, kRight, maxBytes, bytes) < 0) return std::nullopt;
  return BytesToHex(bytes);
}

std::optional<QString> ParseFormatCommands(const QString& display, const FormatCommands& commands) {
  QString out;
  // A command is the four characters from "{", and its parameter runs up to the next "{" or the
  // end. Anything before the first "{" is dropped.
  for (qsizetype open = display.indexOf(u'{'); open >= 0;) {
    const qsizetype next = display.indexOf(u'{', open + 1);
    const QString command = display.mid(open, 4);
    const qsizetype paramStart = std::min(open + 4, display.size());
    const QString parameter = display.mid(paramStart, next < 0 ? -1 : std::max<qsizetype>(next - paramStart, 0));
    const QString code = FormatCommands::RemoveCurlyBrace(command).toUpper();
    // The code goes out in the case it was given; the upper-case copy serves only for comparing
    // and looking up.
    out += command;
    if (code == u"FB" || code == u"E4") {
      QByteArray bytes;
      if (DisplayDataToBytes(parameter, kLeft, kRight, kMaxCountedBytes, bytes) < 0) return std::nullopt;
      // "{FB}AB" becomes "FB024142" once the braces are gone. The limit of 99 bytes keeps the
      // count at two digits.
      out += QStringLiteral("%1").arg(bytes.size(), 2, 10, QChar(u'0')) + BytesToHex(bytes);
    } else if (code == u"EF") {
      // Shorter parameters are filled with zeros on the left, "12" to "0012"; longer ones pass
      // uncut.
      out += parameter.rightJustified(4, u'0');
    } else {
      const FormatCommands::Command* c = commands.Find(code);
      const int length1 = c ? c->length1 : 0;
      const int length2 = c ? c->length2 : 0;
      const auto hex = [](const QString& text) { return ConvertStringToHex(text, kMaxParameterBytes); };
      if (length1 == 1 && length2 == 1) {
        if (c->numeric1 && c->numeric2) {
          out += parameter;
        } else if (c->numeric1) {
          // The number is the first two characters, the rest is the character box.
          const auto rest = hex(parameter.mid(2));
          if (!rest) return std::nullopt;
          out += parameter.left(2) + *rest;
        } else if (c->numeric2) {
          // Here the number is taken from the end, since an expanded character in front of it can
          // be several characters long. The bounds keep a parameter shorter than two characters
          // valid.
          const auto first = hex(parameter.left(std::max<qsizetype>(parameter.size() - 2, 0)));
          if (!first) return std::nullopt;
          out += *first + parameter.right(std::min<qsizetype>(2, parameter.size()));
        } else {
          const auto all = hex(parameter);
          if (!all) return std::nullopt;
          out += *all;
        }
      } else if (length1 + length2 == 1) {
        // `c` cannot be null here or in the branch above, because a code that was not found has
        // both lengths 0.
        const bool numeric = length1 == 1 ? c->numeric1 : c->numeric2;
        if (numeric) {
          out += parameter;
        } else {
          const auto all = hex(parameter);
          if (!all) return std::nullopt;
          out += *all;
        }
      } else {
        out += parameter;
      }
    }
    open = next;
  }
  if (!out.trimmed().isEmpty()) {
    // Braces served only to separate commands in the display form; the device's form has none.
    out.remove(u'{');
    out.remove(u'}');
  }
  return out;
}
