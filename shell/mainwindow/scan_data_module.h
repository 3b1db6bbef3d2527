// The Scan Data module of the main window: the live scan-data window (what the scanner sends) and the command window
// beside it, the module's windows stowed while another module is shown and restored when it returns, the visibility
// of both windows in the View menu and the settings store, the ten string sets sent by F2..F12 and View > Strings,
// Escape that stops the reader, and the module's File, Edit and zoom commands on its text and image windows.
//
// It sees the main window through ModuleWindow; the main window shows its own view of the module whenever the live
// window is not shown (LiveWindowShown).
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <vector>

#include "terminal/string_set_file.h"

class CImagingModule;
class CPrintOptions;
class ChildForm;
class CommandCenter;
class DeviceLink;
class ModuleCommands;
class ModuleWindow;
class QAction;
class QDialog;
class QMdiSubWindow;
class ScanDataForm;

class ScanDataModule : public QObject {
  Q_OBJECT

 public:
  // The module's commands are registered in `commands`; image windows are the Imaging module's; `printing` is the
  // window's printing service, which may be replaced. Escape reaches the device's port through `link`; none: the
  // program's link.
  ScanDataModule(ModuleWindow& window, ModuleCommands& commands, CImagingModule& imaging, CPrintOptions*& printing,
                 DeviceLink* link = nullptr);
  ~ScanDataModule() override;
  ScanDataModule(const ScanDataModule&) = delete;
  ScanDataModule& operator=(const ScanDataModule&) = delete;

  // --- windows ------------------------------------------------------------------------------------------------------
  // The module is shown: the live window and the command window made the first time (the command window when
  // "LayoutSettings\ScanData\CommandWindowVisible" asks for it), the stowed windows back as they were, and the live
  // window shown when "LayoutSettings\ScanData\ScanDataWindowVisible" asks for it.
  void ShowModule();
  // Another module is shown: the module's text and image windows are stowed and the command window hidden (once:
  // told again while they are stowed, nothing changes).
  void HideModule();
  [[nodiscard]] CommandCenter* CommandWindow() const;
  // The live scan-data window and its frame, once the module has been shown.
  [[nodiscard]] ScanDataForm* LiveWindow() const;
  [[nodiscard]] QMdiSubWindow* LiveFrame() const;
  // Whether the live window is to be shown (View > Scan Data Window).
  [[nodiscard]] bool IsLiveWindowWanted() const { return m_bLiveWindowWanted; }
  // Text the scanner sent, into the live window; false when it was never made (the text is dropped).
  bool AppendScanData(const QString& text);
  // View > Restore Default Layout in this module.
  void SetScanDataDefaultSettings();
  // View > Scan Data Window and View > Serial Command Window.
  void ToggleScanDataWindow();
  void ToggleCommandWindow();
  // The last text window opened from a file.
  [[nodiscard]] ScanDataForm* LastTextWindow() const;
  // Closing step of the main window: the live window really closes, the command window keeps its place and history.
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

 signals:
  // The live window was shown (true) or hidden (false) in the module; hidden, the main window shows its own view of
  // the module in its place.
  void LiveWindowShown(bool shown);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Stowed {
    QPointer<QMdiSubWindow> frame;
    QRect geometry;
    bool minimized = false;
  };

  void WireCommands(ModuleCommands& commands);
  void GetCommandCenter();
  void CreateLiveWindow();
  // Shows the live window when it is wanted, else hides it.
  void ShowScanDataView();
  void UpLoadStatusScan();
  void DownLoadStatusScan();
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

  ModuleWindow& m_window;
  CImagingModule& m_imaging;
  CPrintOptions*& m_printing;
  DeviceLink& m_link;
  QPointer<ScanDataForm> m_liveWindow;
  QPointer<QMdiSubWindow> m_liveFrame;
  bool m_bLiveWindowWanted = false;     // View > Scan Data Window
  bool m_bCommandWindowShown = false;   // View > Serial Command Window
  bool m_bCommandWindowClosed = false;  // closed by the user: made again when asked for
  bool m_bStowed = false;               // the module's windows are stowed while another module is shown
  QPointer<CommandCenter> m_CmdForm;
  QPointer<ScanDataForm> m_frmScan;
  StringSetFile m_sets;
  int m_nSCNStringClickFlag = 0;
  std::vector<Stowed> m_stowed;
  QPointer<QMdiSubWindow> m_stowedActive;
  std::function<int(QDialog&)> m_runDialog;
  bool m_bUpdateQueued = false;
};
