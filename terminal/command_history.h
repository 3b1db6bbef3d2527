// The command center's rules without its window: the history of typed commands, the completion of a menu command
// and the remark of a string-set string.
#pragma once

#include <QString>
#include <QStringList>

class CommandHistory {
 public:
  // Entries kept in the settings store ("ScanData\SerCmdListPrev0" to "...14").
  static constexpr int kStoredEntries = 15;

  // Most recent first. An entry of one blank stands for an empty slot and stays like any other.
  QStringList entries;

  // Puts the text at the top: an entry equal to it without regard to case moves there (taking the new spelling),
  // otherwise it is added there. False, and nothing changes, when the text is blank. The list may outgrow the stored
  // entries during a run.
  bool Store(const QString& text);

  // The stored entries; a missing one reads as one blank. With fromLocalMachine, the installation defaults.
  void Load(bool fromLocalMachine = false);
  // Writes the first kStoredEntries entries, entry i under index i.
  void Save() const;
};

// A menu command as it is sent: trimmed, with "." appended unless a terminator of the menu channel (".", "!", "&",
// "@") ends it.
[[nodiscard]] QString CompleteMenuCommand(const QString& typed);

// A string-set string as the function key sends it: with comments allowed, everything from the first "//" on is a
// remark and left out.
[[nodiscard]] QString StripRemark(const QString& text, bool commentsAllowed);
