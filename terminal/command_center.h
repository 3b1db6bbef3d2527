// The command center: commands typed for the device and sent as menu, non-menu or raw commands, the history of
// them, the requests for all settings, their ranges and the firmware revision, and the command as a bar code. What
// the device answers arrives as received text in the scan-data window.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

#include "terminal/command_history.h"

class DeviceLink;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

class CommandCenter : public QWidget {
  Q_OBJECT

 public:
  // Event codes of CommandEvent.
  static constexpr int kNonMenuCommandSent = 2;
  static constexpr int kRawCommandSent = 3;
  // Module size of the command bar code.
  static constexpr int kBarCodeModuleSize = 2;

  // An owned floating window of the main window (parent), not a document. Commands go out through `link` (the
  // program's link when null), which must outlive the window.
  explicit CommandCenter(QWidget* parent = nullptr, DeviceLink* link = nullptr);
  ~CommandCenter() override;

  QComboBox* m_cmbComm = nullptr;
  QString m_strCmd;
  bool m_bCommTextFlag = false;

  // Sends the text as a menu command; nothing for an empty text. A command that does not go out (no port, no
  // device) is reported.
  void ExecuteCommand(const QString& text);
  // Sends a string-set string: its remark cut off when comments are allowed, the bracketed control names turned
  // into bytes, as a raw command; nothing when that leaves nothing. A command that does not go out is reported.
  void ExecuteRawCommand(const QString& text, bool commentsAllowed);
  bool StoreCmd();
  bool StoreCmdsInToReg();
  bool LoadingCmdFromReg();
  void SaveCommandWindowDimensions();
  void SetCommandWindowDimensions(bool fromLocalMachine);
  // Makes the command's Aztec symbol in a new temporary file and hands the file to the bar-code viewer.
  void BuildBarCode(const QString& text);

  // Where a command bar code is shown (the main window opens an image document on the file), with the command it
  // encodes. Until one is set the Build Command Bar Code button is disabled.
  using BarCodeViewer = std::function<void(const QString& bitmapPath, const QString& command)>;
  void SetBarCodeViewer(BarCodeViewer viewer);

  // Set by the main window while the whole application closes.
  void SetApplicationClosing(bool closing) { m_bApplicationClosing = closing; }

  [[nodiscard]] const CommandHistory& History() const { return m_history; }
  // The command box's context menu with each entry's availability; the caller owns it.
  [[nodiscard]] QMenu* CreateContextMenu();

  enum Button { SendCommand, SendNonMenu, SendRaw, DisplayAll, DisplayRanges, DisplayRevision, BuildBarCodeButton };
  [[nodiscard]] QPushButton* ButtonAt(Button button) const { return m_buttons[button]; }

 signals:
  // The window's event: a non-menu (2) or raw (3) command the device link reported as sent.
  void CommandEvent(QObject* sender, int code);
  // The user closed the window; the main window creates a new one next time.
  void CommandCenterClosed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Tells the user that a command could not be sent.
  void SayNotSent();
  void OnSendCommand();
  void OnSendNonMenuCommand();
  void OnSendRawCommand();
  void OnDisplay(const QString& command);
  void OnBuildBarCode();
  void ShowText(const QString& text);
  void RefreshList();
  void ArrangeOptionalButton();
  void ShowContextMenu(const QPoint& at);

  std::array<QPushButton*, 7> m_buttons{};
  QLabel* m_lblEnterCommand = nullptr;
  CommandHistory m_history;
  BarCodeViewer m_barCodeViewer;
  QStringList m_barCodeFiles;  // removed with the window
  bool m_bApplicationClosing = false;
  DeviceLink& m_link;
};
