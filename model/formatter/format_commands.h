// The vocabulary of the 22 data-format commands (send, move, search, suppress, replace, delay ...): for each its
// two-character code, the message texts of its title, description and input boxes, and how many parameter units
// each box takes and whether they are numbers. Look-ups take a code with or without braces, in any case.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

class FormatCommands {
 public:
  struct Command {
    QString code;  // "F1"
    QString title;
    QString description;
    QString box1;
    QString box2;
    int length1 = 0;  // parameter units of box 1 (characters, or two-digit numbers)
    int length2 = 0;
    bool numeric1 = false;
    bool numeric2 = false;
  };

  static constexpr int kRoom = 40;
  static constexpr int kNumCommands = 22;

  // Fills the vocabulary from the message texts.
  FormatCommands();

  [[nodiscard]] int GetNumCommands() const { return kNumCommands; }
  void GetAllTitleStrings(QStringList& out) const;
  [[nodiscard]] QString GetTitleString(const QString& code) const;
  [[nodiscard]] QString GetDescriptionString(const QString& code) const;
  [[nodiscard]] QString GetBox1String(const QString& code) const;
  [[nodiscard]] QString GetBox2String(const QString& code) const;
  [[nodiscard]] int GetLengthData1(const QString& code) const;
  [[nodiscard]] int GetLengthData2(const QString& code) const;
  [[nodiscard]] bool GetNumeric1(const QString& code) const;
  [[nodiscard]] bool GetNumeric2(const QString& code) const;
  // The row of `code`, or nullptr.
  [[nodiscard]] const Command* Find(const QString& code) const;
  [[nodiscard]] const Command& At(int index) const { return m_commands[static_cast<std::size_t>(index)]; }

  [[nodiscard]] static QString RemoveCurlyBrace(const QString& text);

 private:
  std::array<Command, kRoom> m_commands;
};
