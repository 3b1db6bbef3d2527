// What the device callback object needs from the main window: the module shown and the imaging state (read on the
// worker thread), and the window operations it has the user-interface thread carry out.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The bar and step lines of the connection progress dialog, as the auto-baud search moves them.
class ConnectionProgressAccess {
 public:
  virtual ~ConnectionProgressAccess() = default;
  virtual bool HasBar() const = 0;
  virtual int Minimum() const = 0;
  virtual int Maximum() const = 0;
  virtual int Step() const = 0;
  virtual int Value() const = 0;
  virtual void SetRange(int minimum, int maximum) = 0;
  virtual void SetStep(int step) = 0;
  virtual void SetValue(int value) = 0;
  virtual void PerformStep() = 0;
  virtual int StepLineCount() const = 0;
  virtual void SetStepText(int line, const QString& text) = 0;
  virtual void HighlightStep(int line) = 0;
  // What the search is doing now (the port and the rate tried), for the window's status bar.
  virtual void SetActivity(const QString& text) = 0;
  // The user has cancelled the connection: no further rate is tried.
  virtual bool IsCancelled() const = 0;
};

// An image the device sent, once decoded (on the worker thread) by the imaging side.
class DecodedDeviceImage {
 public:
  virtual ~DecodedDeviceImage() = default;
};

// The imaging side of received images: decoding runs on the worker, everything else on the user-interface thread.
class DeviceImageSink {
 public:
  virtual ~DeviceImageSink() = default;
  // Worker thread: decodes an image message and writes it as a bitmap file named `tempName`. Null when the bytes
  // hold no image; an exception for a failure the user is to be told of.
  virtual std::shared_ptr<DecodedDeviceImage> Decode(const QByteArray& message, const QString& tempName) = 0;

  // Scan Data module: the image window (m_frmChild).
  virtual bool ScanImageWindowExists() = 0;
  virtual void ShowInScanImageWindow(std::shared_ptr<DecodedDeviceImage> image, const QString& tempName) = 0;

  // Imaging module, modes other than processed: the Imaging view.
  virtual bool ImagingViewNeedsSavePrompt() = 0;  // its image is not saved and is not the blank image
  virtual void PromptToSaveImagingView() = 0;
  virtual void SetImagingViewCaption(const QString& caption) = 0;
  virtual void ShowBaselineImage(std::shared_ptr<DecodedDeviceImage> image, const QString& tempName) = 0;

  // Imaging module, processed mode: the processed-image window (m_pFrmChildInImg).
  virtual bool ProcessedWindowExists() = 0;
  virtual void SetProcessedWindowCaption(const QString& caption) = 0;
  virtual bool ProcessedWindowNeedsSavePrompt() = 0;  // not saved and came from the device
  virtual void PromptToSaveProcessedWindow() = 0;
  virtual void ShowInProcessedWindow(std::shared_ptr<DecodedDeviceImage> image, const QString& tempName) = 0;

  // Both: create or bring up the image window of the current module (CreateFormOnSameThread).
  virtual void CreateFormOnSameThread() = 0;
  // A temporary file deleted when the main window goes.
  virtual void RegisterTemporaryFile(const QString& path) = 0;
};

class ApplicationEventSink {
 public:
  virtual ~ApplicationEventSink() = default;

  // --- any thread ---
  // The module shown (CurrentSelection: 1 Scan Data, 2 Configure, 3 Imaging, 4 Download).
  virtual int CurrentModule() const = 0;
  // The imaging mode (1 baseline, 2 processed, 3 preview, 4 snapshot) and whether preview mode is on.
  virtual int CurrentImageMode() const = 0;
  virtual bool IsPreviewModeActive() const = 0;
  // How long to wait before decoding a received image; 0 for no wait.
  virtual int ImageDelayMs() const = 0;

  // --- user-interface thread ---
  // The connection progress dialog while a connection runs; null otherwise.
  virtual ConnectionProgressAccess* ConnectionProgress() = 0;
  virtual QString DevicePortName() = 0;
  // The ship-image progress dialog (events 0 start, 2 progress, 1 end).
  virtual void ShipImageProgress(int eventType, int totalTransmitted, int totalToBeSent) = 0;
  // The Download window's answer to an application-download report; nullopt when the window does not exist.
  virtual std::optional<int> DownloadReportProgress(int transferType, int eventType, int bytesSinceLastUpdate,
                                                    int totalTransmitted, int totalToBeSent) = 0;
  // Appends received text to the scan-data window; false (the text is dropped) when the window is not built.
  virtual bool AppendScanData(const QString& text) = 0;
  virtual void ChangeCursorToWait() = 0;
  virtual void ChangeMouseCursorToDefault() = 0;
  virtual void SetCTSStatus() = 0;
  // The failure messages of the callback object.
  virtual void ShowCallbackFailure(const QString& message) = 0;
  // The imaging side; null while no imaging windows exist (received images are then dropped).
  virtual DeviceImageSink* Images() = 0;
  // A new temporary file name for a received image ("" when none can be made).
  virtual QString NewTemporaryFileName() = 0;
};
