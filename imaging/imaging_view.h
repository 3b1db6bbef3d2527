// frmImagingView: the document window of the Imaging module. It shows one picture (received from the imager or
// opened from a file) with the red crop rectangle over it, takes pictures from the imager with the capture and
// processing settings of the main window's imaging panels (handed over in a CImageSettings holder), switches the
// device's snapshot and preview modes, reads and writes the imager's configuration items, applies local processing
// to the shown picture, zooms, saves and prints it, keeps the settings in INI files and the settings store, and runs
// the processing test cycle.
//
// Everything runs on the user-interface thread; device requests go through the facade, whose waits keep the events
// flowing through the pump hook. Received images arrive through ShowBaselineImage; while preview mode streams, only
// the newest frame waiting is shown, so the window never falls behind the device.
//
// The operations are spread over imaging_view*.cpp by subject: display, crop and zoom here; capture and device
// settings; the settings controls, files and the test cycle.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>

#include "imaging/crop_rectangle.h"
#include "imaging/image_settings.h"
#include "imaging/image_zoom.h"
#include "imaging/imaging_settings_model.h"
#include "imaging/save_load_settings.h"

class CDib;
class CDibDoc;
class CImagingPicture;
class CPrintOptions;
class CTestCycle;
class DeviceLink;
class QScrollArea;

class frmImagingView : public QWidget {
  Q_OBJECT

 public:
  enum m_ImagingEvents {
    EV_SHOW_PORT_SETTING_WINDOW = 1,
    EV_HIDE_PORT_SETTING_WINDOW = 2,
    EV_OPEN_NEW_WINDOW_BASELINE = 3,
    EV_OPEN_NEW_WINDOW_PROCESSED = 4,
    EV_SHOW_TOOLBAR = 5,
    EV_HIDE_TOOLBAR = 6,
  };
  enum ImageFormat { KIM_FORMAT = 0, JPG_FORMAT = 6, BMP_FORMAT = 8 };
  enum ImageMode { SNAPSHOT_MODE = 0, PREVIEW_MODE = 1 };

  // The controls stay the main window's; the holder must outlive the view. The imager is reached through `link` (the
  // program's link when null), which must outlive the view too.
  explicit frmImagingView(const CImageSettings& settings, QWidget* parent = nullptr, DeviceLink* link = nullptr);
  // Stops the test cycle and writes the settings to the store.
  ~frmImagingView() override;
  frmImagingView(const frmImagingView&) = delete;
  frmImagingView& operator=(const frmImagingView&) = delete;

  // Load: a blank picture, the settings from the store applied to the controls, the last image file shown.
  void frmImagingView_Load();

  // --- capture and device settings (imaging_view_device.cpp) --------------------------------------------------------
  // width and height: the imager's last column and row.
  void btnCaptureImage_Click(int width, int height);
  void btnCaptureProcess_Click(int width, int height);
  void btnSnapShot_Click();
  void btnPreviewMode_Click();
  void CancelSnapshotPreviewMode();
  // True when the device took both items; otherwise the user is told and the controls show what the device holds.
  bool WriteSettingsToDevice();
  // True when both items were read; otherwise the user is told and the controls stay.
  bool ReadSettingsFromDevice();

  // --- display ------------------------------------------------------------------------------------------------------
  // A picture file with the status CImageProcessing::OpenImage gave it; a KIM file (status 2) is shown from the
  // bitmap the opening wrote (convertedBitmap), which is deleted once read.
  void ShowImage(const QString& file, int openStatus, const QString& convertedBitmap = QString());
  // A picture received from the device: its document and the bitmap file written for it.
  void ShowBaselineImage(std::shared_ptr<CDibDoc> document, const QString& bitmapFile);
  // A received picture shown without local processing.
  void ShowProcessedImage(const QString& bitmapFile, const CDib* picture = nullptr);
  // Renders the shown picture again from the picture as received, with the processing given.
  void UpdateImage(const ImageSettingAttribute& attributes);
  // The device image saved by its document in an image format (0..9). False, with the user told, on failure.
  bool SaveImageToDisk(const QString& file, int typeCode);
  // The picture as BMP (8), JPEG (6) or KIM (0), with the local processing chosen but not the JPEG quality preview
  // shown over it. False, with the user told, for any other format or a failure.
  bool SaveImageInBMPAndJPEG(const QString& file, int typeCode);
  // A copy of the shown picture.
  [[nodiscard]] QImage get_CurrentImage() const;
  // The full image size and a full-frame crop; the imager's size, kept for restoring the defaults.
  void SetCropRectangle(int width, int height);
  void SetPanelCursor(bool processing);
  [[nodiscard]] static QString GetStringLiteral(const QString& key);

  // --- menus of the module ------------------------------------------------------------------------------------------
  void MnuImgPortSettingsWindow_Click();
  bool PrintImage();
  void mnuImgPrintPreview_Click();

  // --- settings controls, files and the test cycle (imaging_view_settings.cpp) -------------------------------------
  void tbrExposure_Scroll();
  void tbrGain_Scroll();
  void tbrGamma_Scroll();
  void tbrDocumentFilter_Scroll();
  void tbrEdgeSharp_Scroll();
  void tbrCycleSpeed_Scroll();
  void tbrImgQuality_Scroll();
  void btnDecrease_Click();
  void btnIncreament_Click();
  void CmbImageProfile_SelectedIndexChanged();
  void Histogram_CheckedChanged();
  void chkGammCorrection_CheckedChanged();
  void chkDocFilter_CheckedChanged();
  void chkEdgeSharp_CheckedChanged();
  void chkFlipImage_CheckedChanged();
  // The record from the controls.
  void LoadSaveStructWithValue();
  // The record to the controls; source 1 a file, 0 the settings store or the device.
  void ApplySettingsToControls(int source);
  void WriteSettingsToINI();
  void LoadSettingsFromINIFile();
  void btnRestoreDefault_Click();
  void DisplayCompressSize(const ImageSettingAttribute& attributes);
  void ImageZoomIn();
  void ImageZoomOut();
  void m_pBtnPlay_Click();
  void m_pBtnPause_Click();
  void m_pBtnStop_Click();
  // The time a cycle-speed step stands for (a quarter second); tests make it short.
  void SetCycleStepUnit(std::chrono::milliseconds unit);

  // --- state --------------------------------------------------------------------------------------------------------
  [[nodiscard]] const CImagingSettingsModel& Settings() const { return m_model; }
  [[nodiscard]] const SAVE_LOAD_SETTINGS& SaveSettings() const { return m_saveSettings; }
  [[nodiscard]] const CCropRectangle& Crop() const { return m_crop; }
  [[nodiscard]] QSize DisplayedSize() const { return m_zoom.Displayed(); }
  [[nodiscard]] CDibDoc* DibDoc() const { return m_pDibDoc.get(); }
  [[nodiscard]] const QString& OpenFileName() const { return m_pStrOpenFileName; }
  [[nodiscard]] bool IsImageSaved() const { return m_bIsImageSaved; }
  void SetImageSaved(bool saved) { m_bIsImageSaved = saved; }
  [[nodiscard]] bool IsBlankImageOpen() const { return m_bIsBlankImageOpen; }
  [[nodiscard]] bool IsTakenFromDevice() const { return m_bIsTakenFromDevice; }
  [[nodiscard]] bool Is8bitGrayScale() const { return m_bIs8bitGrayScale; }
  [[nodiscard]] bool IsSnapShot() const { return m_bIsSnapShot; }
  [[nodiscard]] bool IsPreviewModeOn() const { return m_bIsPreviewModeOn; }
  void SetImageProcessingOn(bool on) { m_bIsImageProcessingOn = on; }
  void SetMainFormClosing(bool closing) { m_bIsMainFormClosing = closing; }
  [[nodiscard]] bool IsTestCycleRunning() const;
  // Preview frames received and frames shown since the view was made.
  [[nodiscard]] std::uint64_t FramesReceived() const { return m_nFramesReceived; }
  [[nodiscard]] std::uint64_t FramesShown() const { return m_nFramesShown; }
  // The picture box, for mouse work on the crop rectangle.
  [[nodiscard]] QWidget* PictureBox() const;
  [[nodiscard]] QScrollArea* PicturePanel() const { return m_pnlImageView; }

 signals:
  // An m_ImagingEvents code.
  void m_pEventHandler(QObject* sender, int event);
  // A step of the test cycle has been shown: its labels set and the picture processed with its filters.
  void TestStepShown(int step);

 protected:
  // Stand-ins for the user; tests override them. A file name ("" for Cancel) with the filter index chosen (1-based).
  virtual QString AskFileName(bool save, const QString& title, const QStringList& filters, int* filterIndex);
  virtual void ShowMessage(const QString& text, const QString& title);
  // The printing service's print and preview of a picture; true when printed.
  virtual bool RunPrint(CPrintOptions& printer, const QImage& picture, bool preview);
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class CImagingPicture;

  // Display.
  void ShowPicture(std::unique_ptr<CDib> picture, bool grayscale, int step = 1);
  void ShowBlankImage();
  void RenderPendingFrame();
  void RefreshPicture();
  void ResetZoom();
  [[nodiscard]] const CDib* ShownPicture() const;

  // Crop editing on the picture (picture-pixel positions).
  void OnPictureMouseDown(QPointF position, Qt::MouseButton button);
  void OnPictureMouseMove(QPointF position);
  void OnPictureMouseUp(QPointF position);
  void OnPictureMouseLeave();
  void ZoomInZoomOut(bool in);

  // Controls.
  void SyncControls();
  void SetControlsEnabled(bool cycleRunning);
  void SetTestLabels(int step);
  void ShowCaptureButtonTexts();
  void RunTestStep(int step);

  // Device settings.
  bool ReadConfigItems(SAVE_LOAD_SETTINGS* record);
  void SensorSize(int* width, int* height) const;

  CImageSettings m_settings;
  DeviceLink& m_link;
  QScrollArea* m_pnlImageView = nullptr;
  CImagingPicture* m_picImageView = nullptr;

  CImagingSettingsModel m_model;
  CCropRectangle m_crop;
  CImagingViewZoom m_zoom;
  REGISTRY_SETTINGS m_regSettings;
  SAVE_LOAD_SETTINGS m_saveSettings;
  int m_nImagerWidth = 640;
  int m_nImagerHeight = 480;
  // Sensor pixels per picture pixel: a picture the imager subsampled is shown at the sensor's scale, so the crop
  // lines (in sensor pixels) stand over the part of the picture they cut.
  int m_nPictureStep = 1;

  std::unique_ptr<CDib> m_pBitmapOriginal;  // as received or opened
  std::unique_ptr<CDib> m_pBitmap;          // the last processed copy, shown
  std::shared_ptr<CDibDoc> m_pDibDoc;       // the last picture received from the device
  QImage m_shownImage;                      // what is painted (a copy of the shown picture)
  QString m_pStrOpenFileName;

  bool m_bIsImageSaved = false;
  bool m_bIsBlankImageOpen = true;
  bool m_bIsTakenFromDevice = false;
  bool m_bIs8bitGrayScale = false;
  bool m_bIsBaseline = true;
  bool m_bIsSnapShot = false;
  bool m_bIsPreviewModeOn = false;
  bool m_bIsImageProcessingOn = false;
  bool m_bIsMainFormClosing = false;
  bool m_bPortSettingsChecked = false;
  bool m_bLoaded = false;

  // Preview frames: the newest waiting to be shown replaces an older one.
  std::shared_ptr<CDibDoc> m_pendingFrame;
  bool m_bFrameScheduled = false;
  std::uint64_t m_nFramesReceived = 0;
  std::uint64_t m_nFramesShown = 0;

  // Crop editing.
  CCropRectangle::Hit m_hover;
  Qt::MouseButton m_MouseButton = Qt::LeftButton;
  bool m_bPressedOnLine = false;

  std::unique_ptr<CTestCycle> m_pThreadTestCycle;
  std::chrono::milliseconds m_cycleUnit{250};
  std::unique_ptr<CPrintOptions> m_pPrintOptions;
};
