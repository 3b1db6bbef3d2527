// Filling the numbered placeholders of message texts ("{0}", "{1:D}", "{0,18}", "{0,-110}").
#pragma once

#include <QList>
#include <QString>

#include <concepts>
#include <initializer_list>

// One argument of a message: text or a whole number. Numbers honour the ":D" format ("{1:D}", "{0:D4}").
class MessageArg {
 public:
  MessageArg(const QString& text) : m_text(text) {}  // NOLINT(google-explicit-constructor): arguments read naturally
  MessageArg(const char* text) : m_text(QString::fromUtf8(text)) {}  // NOLINT(google-explicit-constructor)
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) MessageArg(T number)
      : m_isNumber(true), m_number(static_cast<qint64>(number)) {}  // NOLINT

  // The argument as text for a placeholder with the given format (the part after ":", may be empty).
  [[nodiscard]] QString Format(QStringView format) const;

 private:
  bool m_isNumber = false;
  qint64 m_number = 0;
  QString m_text;
};

// Composite formatting in the manner of .NET for the forms the messages use: "{index}", "{index,alignment}",
// "{index:format}" and both; a positive alignment right-aligns in that many characters, a negative one
// left-aligns; "{{" and "}}" stand for one brace. A placeholder that is malformed or names a missing argument is
// left in the text as it stands, as is a lone brace: a message is never lost to a wrong argument list.
[[nodiscard]] QString FormatMessageText(const QString& pattern, const QList<MessageArg>& args);
[[nodiscard]] inline QString FormatMessageText(const QString& pattern, std::initializer_list<MessageArg> args) {
  return FormatMessageText(pattern, QList<MessageArg>(args));
}
