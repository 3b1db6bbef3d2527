// The Scan Data module of the main window: the command window beside the live scan-data window, the module's
// windows stowed while another module is shown and restored when it returns, the visibility of both windows in the
// View menu and the settings store, the ten string sets sent by F2..F12 and View > Strings, Escape that stops the
// reader, and the module's File, Edit and zoom commands on its text and image windows.
//
// The live scan-data window itself is made and shown by the main window; this module stows it with the others.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <vector>

#include "terminal/string_set_file.h"

class ChildForm;
class CommandCenter;
class DeviceLink;
class MainWindowModules;
class QAction;
class QDialog;
class QMdiSubWindow;
class ScanDataForm;
class ModuleHost;

class ScanDataModule : public QObject {
 public:
  // Escape reaches the device's port through `link`; none: the program's link.
  ScanDataModule(ModuleHost& window, MainWindowModules& modules, DeviceLink* link = nullptr);
  ~ScanDataModule() override;
  ScanDataModule(const ScanDataModule&) = delete;
  ScanDataModule& operator=(const ScanDataModule&) = delete;

  // --- windows ------------------------------------------------------------------------------------------------------
  // The command window made (and shown) when "LayoutSettings\ScanData\CommandWindowVisible" asks for it; the first
  // time the module is shown.
  void GetCommandCenter();
  [[nodiscard]] CommandCenter* CommandWindow() const;
  // Stows the module's text and image windows (and hides the command window) when another module is shown.
  void UpLoadStatusScan();
  // Shows the stowed windows again as they were when the module is entered.
  void DownLoadStatusScan();
  // View > Restore Default Layout in this module.
  void SetScanDataDefaultSettings();
  // View > Scan Data Window and View > Serial Command Window.
  void ToggleScanDataWindow();
  void ToggleCommandWindow();
  // The last text window opened from a file.
  [[nodiscard]] ScanDataForm* LastTextWindow() const;
  // Closing step of the main window: the command window keeps its place and history.
  void OnMainWindowClosing();
  // After every change of module, once the menus are set for it.
  void OnModuleChanged(int module);

  // --- string sets --------------------------------------------------------------------------------------------------
  // Loads the ten sets from their file and selects the first.
  void GetIntialSettings();
  void SelectStringSet(int set);
  // Edit > Modify String Set: the editor, then the sets as it left them.
  void ModifyStringSet();
  [[nodiscard]] int SelectedSet() const { return m_nSCNStringClickFlag; }
  [[nodiscard]] const StringSet& Set(int set) const { return m_sets.sets.at(static_cast<std::size_t>(set)); }
  // F2 + k and View > Strings > F2 + k: string k of the selected set through the command window, when there is one.
  void SendString(int k);
  // Escape: the single byte ESC written straight to the port, outside the request queue.
  void OnStopReader();
  // How the editor runs (a test shows it without a modal loop); exec() by default.
  void SetDialogRunner(std::function<int(QDialog&)> runner) { m_runDialog = std::move(runner); }

  // --- files, edit, print and zoom on the active window ----------------------------------------------------------
  void OpenFile();
  // Opens a file as File > Open does after its dialog.
  void OpenPath(const QString& path);
  bool Save();
  bool SaveAs();
  void Print(bool preview);
  void Cut();
  void Copy();
  void Paste();
  void ClearAllData();
  void Zoom(bool in);
  // Whether a text or image window shows that file already.
  [[nodiscard]] bool IsFileAlreadyOpen(const QString& path) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Stowed {
    QPointer<QMdiSubWindow> frame;
    QRect geometry;
    bool minimized = false;
  };

  void WireCommands();
  // The module's commands enabled by the kind of the active window; queued behind the windows' own reactions.
  void QueueUpdate();
  void UpdateCommands();
  void ShowStringCaptions();
  void CheckStringSet(int set);
  void CreateCommandCenter();
  void ShowCommandWindowBeside();
  [[nodiscard]] QMdiSubWindow* ActiveFrame() const;
  [[nodiscard]] ScanDataForm* ActiveTextWindow() const;
  [[nodiscard]] ChildForm* ActiveImageWindow() const;
  ScanDataForm* GetScanDataWindow(const QString& path);
  bool SaveText(ScanDataForm* form, const QString& path);
  void SaveImageAs(ChildForm* form);
  void ShowFailure(const QString& text);
  int RunDialog(QDialog& dialog);

  ModuleHost& m_window;
  MainWindowModules& m_modules;
  DeviceLink& m_link;
  QPointer<CommandCenter> m_CmdForm;
  QPointer<ScanDataForm> m_frmScan;
  StringSetFile m_sets;
  int m_nSCNStringClickFlag = 0;
  std::vector<Stowed> m_stowed;
  QPointer<QMdiSubWindow> m_stowedActive;
  std::function<int(QDialog&)> m_runDialog;
  bool m_bUpdateQueued = false;
};
