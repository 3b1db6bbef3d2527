// CImagingModule: the Imaging module of the main window. It docks the action panel (right) and the image-settings
// panel (bottom), hands their controls to the Imaging view and forwards their events, gates the capture buttons on
// the device, carries out the module's File, View and Device commands (open, save, save as, print, preview, image
// settings from and to INI files and the device, zoom, shipping an image), and is the imaging side of received
// images: it decodes them on the worker thread and shows them in the view or in image windows, and creates those
// windows on the user-interface thread for the callback object.
//
// The image windows of the Scan Data module are made here too (the current one, m_frmChild); that module's own
// commands reach them through the public operations. The module keeps the imaging state the callback object reads on
// the worker thread: the capture mode, preview mode and the wait before a received image is decoded.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "imaging/child_form.h"
#include "imaging/form_image_aux.h"
#include "imaging/image_window_host.h"
#include "imaging/imaging_panels.h"
#include "imaging/imaging_view.h"
#include "shell/application_event_sink.h"

class CPrintOptions;
class DeviceLink;
class FormConfigureProgressBar;
class ModuleCommands;
class QAction;
class QDockWidget;
class QMdiSubWindow;
class DeviceConnection;
class ModuleWindow;

class CImagingModule : public QObject, public DeviceImageSink, public ImageWindowHost {
 public:
  // The module's commands are registered in `commands`; `printing` is the window's printing service, which may be
  // replaced. The capture gates ask the device through `link`; none: the program's link.
  CImagingModule(ModuleWindow& window, DeviceConnection& connection, ModuleCommands& commands, CPrintOptions*& printing,
                 DeviceLink* link = nullptr);
  ~CImagingModule() override;
  CImagingModule(const CImagingModule&) = delete;
  CImagingModule& operator=(const CImagingModule&) = delete;

  // Showing the module: the view made the first time, its crop set to the imager's full size; its frame.
  QMdiSubWindow* ShowView();
  // After every change of module: panels, the auxiliary window, the commands the module serves, and a preview or
  // snapshot still running ended.
  void OnModuleChanged(int module);
  // Closing step of the main window: the view may close; an unsaved device image in the module is offered for saving.
  void OnMainWindowClosing();

  // --- the module's operations --------------------------------------------------------------------------------------
  // The four capture buttons and File > Read/Write Settings from and to the device.
  void EnableImagingOptions(bool enable);
  // The same, enabled exactly when the device is an imager.
  void ShowImageButtons();
  bool CaptureGate();
  void CaptureBaseline();
  void CaptureProcessed();
  void Snapshot();
  void PreviewMode();
  void OpenImageToShow();
  void SaveUnsaveImage();
  bool SaveImageAsFileName();
  [[nodiscard]] static QStringList SetFilterOptionsForSaveDialog(bool fromDevice);
  // Asks to save the image of a window (the view or an image window) before it is replaced; true when it may go on.
  bool PromptUserToSaveImage(QWidget* window);
  [[nodiscard]] bool CheckIfFileAlreadyOpen(const QString&) const { return false; }
  void Print(bool preview);
  void Zoom(bool in);
  void ToggleImageSettings();
  void ShipImage();
  void SetFrameBuffer(int buffer);
  [[nodiscard]] int FrameBuffer() const { return m_iFrameBuffer; }
  void ChangeCursorToWait();
  void ChangeMouseCursorToDefault();
  // The ship-image progress dialog (events 0 start, 2 progress, 1 end).
  void ShipImageProgress(int eventType, int totalTransmitted, int totalToBeSent);
  // A bar-code picture of the command window, or an image file, in an image window of its own.
  // `name`, when given, captions the window in place of its file's name.
  ChildForm* OpenImageWindow(const QString& path, ChildForm::DOCTYPE type, const QString& name = QString());

  [[nodiscard]] frmImagingView* View() const { return m_ImagingView; }
  [[nodiscard]] ChildForm* ProcessedWindow() const { return m_pFrmChildInImg; }
  [[nodiscard]] ChildForm* ScanImageWindow() const { return m_frmChild; }
  // An image file opened in the Scan Data module becomes its current image window.
  void SetScanImageWindow(ChildForm* window) { m_frmChild = window; }
  [[nodiscard]] const CImageSettings& Controls() const { return m_controls; }
  [[nodiscard]] QDockWidget* ActionDock() const { return m_actionDock; }
  [[nodiscard]] QDockWidget* SettingsDock() const { return m_settingsDock; }

  // --- imaging state, read on any thread --------------------------------------------------------------------------
  // The capture mode: 1 baseline, 2 processed, 3 preview, 4 snapshot.
  [[nodiscard]] int CurrentImageMode() const { return m_imageMode.load(); }
  void SetPreviewModeActive(bool active) { m_previewActive = active; }
  // How long to wait before decoding a received image ("Imaging\ImageDelayActive", "Imaging\ImageDelaymsecs");
  // 0 for no wait.
  [[nodiscard]] int ImageDelayMs() const { return m_imageDelayOn.load() ? m_imageDelayMs.load() : 0; }

  // --- DeviceImageSink ----------------------------------------------------------------------------------------------
  std::shared_ptr<DecodedDeviceImage> Decode(const QByteArray& message, const QString& tempName) override;
  bool ScanImageWindowExists() override;
  void ShowInScanImageWindow(std::shared_ptr<DecodedDeviceImage> image, const QString& tempName) override;
  bool ImagingViewNeedsSavePrompt() override;
  void PromptToSaveImagingView() override;
  void SetImagingViewCaption(const QString& caption) override;
  void ShowBaselineImage(std::shared_ptr<DecodedDeviceImage> image, const QString& tempName) override;
  bool ProcessedWindowExists() override;
  void SetProcessedWindowCaption(const QString& caption) override;
  bool ProcessedWindowNeedsSavePrompt() override;
  void PromptToSaveProcessedWindow() override;
  void ShowInProcessedWindow(std::shared_ptr<DecodedDeviceImage> image, const QString& tempName) override;
  void CreateFormOnSameThread() override;
  void RegisterTemporaryFile(const QString& path) override;

  // --- ImageWindowHost ----------------------------------------------------------------------------------------------
  void SetStatusText(int panel, const QString& text) override;
  void EnableImageCommands(bool enable) override;
  void AddWindowEntry(ChildForm* window, const QString& caption) override;
  void CheckWindowEntry(ChildForm* window, bool checked) override;
  void RemoveWindowEntry(const QString& caption) override;
  [[nodiscard]] bool IsScanModuleActive() const override;
  [[nodiscard]] bool IsPreviewModeActive() const override;
  [[nodiscard]] QWidget* VisibleCommandCenter() const override;
  void ShowMessage(QWidget* window, const QString& text, const QString& title) override;

 private:
  // The document window whose image a command works on: the view (in this module), an image window or the
  // auxiliary window; null when none.
  [[nodiscard]] QWidget* ActiveImageWindow() const;
  ChildForm* NewImageWindow();
  QString AskFile(bool save, const QString& title, const QStringList& filters, int* filterIndex);
  // Saves the image of a window under a name chosen in the save dialog; false when cancelled or not saved.
  bool SaveWindowImage(QWidget* window);
  void RemoveTemporaryFile(const QString& path);
  // Registers the module's menu items and toolbar buttons.
  void WireCommands(ModuleCommands& commands);
  // View > Zoom In/Out and the toolbar's zoom buttons, enabled while the module is shown.
  void EnableZoom();

  ModuleWindow& m_window;
  DeviceConnection& m_connection;
  CPrintOptions*& m_printing;
  DeviceLink& m_link;
  std::atomic<int> m_imageMode{1};
  std::atomic<bool> m_previewActive{false};
  std::atomic<bool> m_imageDelayOn{false};
  std::atomic<int> m_imageDelayMs{0};
  std::unique_ptr<CImagingPanels> m_panels;
  CImageSettings m_controls;
  QPointer<frmImagingView> m_ImagingView;
  QPointer<QMdiSubWindow> m_viewFrame;
  QPointer<ChildForm> m_pFrmChildInImg;  // the processed-image window
  QPointer<ChildForm> m_frmChild;        // the Scan Data module's current image window
  QPointer<FormImageAux> m_pImageAux;
  QPointer<ChildForm> m_activeForm;  // the image window the document area activated last
  QDockWidget* m_actionDock = nullptr;
  QDockWidget* m_settingsDock = nullptr;
  std::map<ChildForm*, QAction*> m_windowEntries;
  std::vector<QString> m_pTempFileCollection;
  std::unique_ptr<FormConfigureProgressBar> m_pShipProgressBar;
  int m_iFrameBuffer = 0;
};
