#include "services/message_format.h"

#include <optional>

namespace {

// Bounds that keep a hostile or mistyped placeholder from asking for huge allocations; .NET uses the same
// limit for the index and the alignment.
constexpr qsizetype kMaxIndex = 999999;
constexpr qsizetype kMaxWidth = 999999;
constexpr qsizetype kMaxPrecision = 999;

bool IsDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// Reads decimal digits at pos (at least one); nullopt when there are none or the value exceeds `limit`.
std::optional<qsizetype> ReadNumber(QStringView s, qsizetype& pos, qsizetype limit) {
  if (pos >= s.size() || !IsDigit(s[pos])) return std::nullopt;
  qsizetype value = 0;
  while (pos < s.size() && IsDigit(s[pos])) {
    value = value * 10 + (s[pos].unicode() - u'0');
    if (value > limit) return std::nullopt;
    ++pos;
  }
  return value;
}

void SkipSpaces(QStringView s, qsizetype& pos) {
  while (pos < s.size() && s[pos] == u' ') ++pos;
}

struct Placeholder {
  qsizetype index = 0;
  qsizetype width = 0;  // negative: left-aligned
  QStringView format;
  qsizetype end = 0;  // position after the closing brace
};

// Parses "{index[,alignment][:format]}" starting at the opening brace.
std::optional<Placeholder> ParsePlaceholder(QStringView s, qsizetype pos) {
  Placeholder p;
  ++pos;  // the opening brace
  const auto index = ReadNumber(s, pos, kMaxIndex);
  if (!index) return std::nullopt;
  p.index = *index;
  SkipSpaces(s, pos);
  if (pos < s.size() && s[pos] == u',') {
    ++pos;
    SkipSpaces(s, pos);
    const bool left = pos < s.size() && s[pos] == u'-';
    if (left) ++pos;
    const auto width = ReadNumber(s, pos, kMaxWidth);
    if (!width) return std::nullopt;
    p.width = left ? -*width : *width;
    SkipSpaces(s, pos);
  }
  if (pos < s.size() && s[pos] == u':') {
    const qsizetype start = ++pos;
    while (pos < s.size() && s[pos] != u'}' && s[pos] != u'{') ++pos;
    p.format = s.mid(start, pos - start);
  }
  if (pos >= s.size() || s[pos] != u'}') return std::nullopt;
  p.end = pos + 1;
  return p;
}

}  // namespace

QString MessageArg::Format(QStringView format) const {
  if (!m_isNumber) return m_text;
  QString digits = QString::number(m_number < 0 ? -(m_number + 1) + 1ull : static_cast<quint64>(m_number));
  if (!format.isEmpty() && (format[0] == u'D' || format[0] == u'd')) {
    qsizetype pos = 1;
    const auto precision = ReadNumber(format, pos, kMaxPrecision);
    if (precision && pos == format.size() && digits.size() < *precision) {
      digits.prepend(QString(*precision - digits.size(), u'0'));
    }
  }
  return m_number < 0 ? u'-' + digits : digits;
}

QString FormatMessageText(const QString& pattern, const QList<MessageArg>& args) {
  const QStringView s(pattern);
  QString out;
  out.reserve(s.size());
  qsizetype pos = 0;
  while (pos < s.size()) {
    const QChar c = s[pos];
    if (c == u'}') {
      out += c;
      pos += (pos + 1 < s.size() && s[pos + 1] == u'}') ? 2 : 1;
      continue;
    }
    if (c != u'{') {
      out += c;
      ++pos;
      continue;
    }
    if (pos + 1 < s.size() && s[pos + 1] == u'{') {
      out += c;
      pos += 2;
      continue;
    }
    const auto p = ParsePlaceholder(s, pos);
    if (!p || p->index >= args.size()) {
      // Not a placeholder we can fill: keep it as text.
      const qsizetype end = p ? p->end : pos + 1;
      out += s.mid(pos, end - pos);
      pos = end;
      continue;
    }
    const QString value = args[p->index].Format(p->format);
    const qsizetype width = p->width < 0 ? -p->width : p->width;
    const qsizetype pad = width > value.size() ? width - value.size() : 0;
    if (p->width > 0) out += QString(pad, u' ');
    out += value;
    if (p->width < 0) out += QString(pad, u' ');
    pos = p->end;
  }
  return out;
}
