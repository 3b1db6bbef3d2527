/*
 * Keeps the typed commands in memory, newest first, and copies them to and from numbered settings
 * entries; two free functions prepare a command's text for sending. Load replaces the whole list,
 * so commands stored before it are lost unless saved.
 */
#include "terminal/command_history.h"

#include "devicelink/session/reply_sorter.h"
#include "services/application_settings.h"

namespace {

QString EntryPath(int index) {
  return QStringLiteral("ScanData\\SerCmdListPrev%1").arg(index);
}

}  // namespace

bool CommandHistory::Store(const QString& text) {
  if (text.trimmed().isEmpty()) return false;
  // Removing the first match before the prepend keeps a command from appearing twice. Blank slots
  // never match, since blank text was turned away above.
  for (qsizetype i = 0; i < entries.size(); ++i) {
    if (entries[i].compare(text, Qt::CaseInsensitive) == 0) {
      entries.removeAt(i);
      break;
    }
  }
  entries.prepend(text);
  return true;
}

void CommandHistory::Load(bool fromLocalMachine) {
  entries.clear();
  for (int i = 0; i < kStoredEntries; ++i) {
    entries << CApplicationSettings::ReadSetting(EntryPath(i), fromLocalMachine).value_or(QStringLiteral(" "));
  }
}

void CommandHistory::Save() const {
  const CApplicationSettings::WriteBatch save;  // one replacement of the settings file
  for (int i = 0; i < kStoredEntries && i < entries.size(); ++i) {
    CApplicationSettings::WriteSetting(EntryPath(i), entries[i]);
  }
}

QString CompleteMenuCommand(const QString& typed) {
  QString command = typed.trimmed();
  if (command.isEmpty()) return command;
  const QChar last = command.back();
  // The range check must come before the cast: U+012E cut to one byte would be 0x2E and pass for a
  // point.
  const bool terminated =
      last.unicode() < 0x80 && IsDeviceReplyTerminator(DeviceReplyChannel::Menu, static_cast<char>(last.unicode()));
  if (!terminated) command.append(u'.');
  return command;
}

QString StripRemark(const QString& text, bool commentsAllowed) {
  if (!commentsAllowed) return text;
  const qsizetype remark = text.indexOf(QStringLiteral("//"));
  return remark < 0 ? text : text.left(remark);
}
