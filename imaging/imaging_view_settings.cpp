// frmImagingView: the settings controls, the image-settings files, the compressed-size display and the test cycle.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include "imaging/dib.h"
#include "imaging/image_save_formats.h"
#include "imaging/imaging_view.h"
#include "imaging/test_cycle.h"

namespace {

// Carries values between the settings controls, m_model and m_saveSettings. A user's change goes
// from the control into the model, whose labels and attributes then refresh the texts, the shown
// picture and the size estimate; SyncControls goes the other way with signals blocked, so that
// setting a control does not run its handler again. Files and captures work on m_saveSettings,
// which LoadSaveStructWithValue fills and ApplySettingsToControls spreads out again. The test
// cycle calls RunTestStep with a set of filter bits and changes only what is shown, not the model.
// Controls may be missing, and the helpers accept null.
void SetSlider(QSlider* slider, int value) {
  if (slider == nullptr) return;
  const QSignalBlocker block(slider);
  slider->setValue(value);
}

void SetChecked(QAbstractButton* button, bool checked) {
  if (button == nullptr) return;
  const QSignalBlocker block(button);
  button->setChecked(checked);
}

void SetText(QLabel* label, const QString& text) {
  if (label != nullptr) label->setText(text);
}

// A missing slider reads as 0, and the scroll handlers pass that 0 to the model.
int ValueOf(const QSlider* slider) {
  return slider != nullptr ? slider->value() : 0;
}

bool IsChecked(const QAbstractButton* button) {
  return button != nullptr && button->isChecked();
}

}  // namespace

void frmImagingView::SyncControls() {
  const CImageSettings& s = m_settings;
  const ImagingControls& c = m_model.Controls();
  SetSlider(s.m_pTbrImgQuality, c.quality);
  SetText(s.m_pLblQualityPer, m_model.QualityLabel());
  SetSlider(s.m_pTbrExposure, c.exposure);
  SetText(s.m_pLblExposureSec, CImagingSettingsModel::ExposureLabel(c.exposure));
  SetSlider(s.m_pTbrGain, c.gain);
  SetText(s.m_pLblGain, CImagingSettingsModel::GainLabel(c.gain));
  if (s.m_pCmbImageProfile != nullptr) {
    // Without the block, selecting the index would reach CmbImageProfile_SelectedIndexChanged,
    // which calls SyncControls again.
    const QSignalBlocker block(s.m_pCmbImageProfile);
    s.m_pCmbImageProfile->setCurrentIndex(c.profile);
  }
  if (s.m_pTbrExposure != nullptr) s.m_pTbrExposure->setEnabled(c.exposureGainEnabled);
  if (s.m_pTbrGain != nullptr) s.m_pTbrGain->setEnabled(c.exposureGainEnabled);
  SetChecked(s.m_pChkLedDuringCapture, c.leds);
  // Both buttons are set because a checked radio button in an exclusive group ignores
  // setChecked(false); it goes off when its partner is checked.
  SetChecked(s.m_pOptBlackWhite, c.blackWhite);
  SetChecked(s.m_pOptGrayScale, !c.blackWhite);
  SetChecked(s.m_pChkHistogram, c.histogram);
  SetChecked(s.m_pChkFlipImage, c.flip);
  SetSlider(s.m_pTbrGamma, c.gamma);
  SetText(s.m_pLblGammPer, m_model.GammaLabel());
  SetSlider(s.m_pTbrDocumentFilter, c.documentFilter);
  SetText(s.m_pLblDocFilterPer, m_model.DocumentFilterLabel());
  SetSlider(s.m_pTbrEdgeSharp, c.edgeSharpen);
  SetText(s.m_pLblEdgeSharpPer, m_model.EdgeSharpLabel());
  SetChecked(s.m_pChkHistogramst, c.histogramEnabled);
  SetChecked(s.m_pChkGammCorrection, c.gammaEnabled);
  SetChecked(s.m_pChkDocFilter, c.documentFilterEnabled);
  SetChecked(s.m_pChkEdgeSharp, c.edgeSharpenEnabled);
  SetSlider(s.m_pTbrCycleSpeed, c.cycleSpeed);
  SetText(s.m_pLblCycleSpeed, m_model.CycleSpeedLabel());
  // During a cycle the Play, Pause and Stop handlers own this button: enabling it here would undo
  // what Play has just disabled.
  if (s.m_pBtnPlay != nullptr && !IsTestCycleRunning()) s.m_pBtnPlay->setEnabled(m_model.PlayEnabled());
}

void frmImagingView::tbrExposure_Scroll() {
  m_model.OnExposureScroll(ValueOf(m_settings.m_pTbrExposure));
  SetText(m_settings.m_pLblExposureSec, CImagingSettingsModel::ExposureLabel(m_model.Controls().exposure));
}

void frmImagingView::tbrGain_Scroll() {
  m_model.OnGainScroll(ValueOf(m_settings.m_pTbrGain));
  SetText(m_settings.m_pLblGain, CImagingSettingsModel::GainLabel(m_model.Controls().gain));
}

void frmImagingView::tbrGamma_Scroll() {
  // The model answers whether the move calls for a redraw; the label is refreshed either way.
  const bool render = m_model.OnGammaScroll(ValueOf(m_settings.m_pTbrGamma));
  SetText(m_settings.m_pLblGammPer, m_model.GammaLabel());
  if (render) UpdateImage(m_model.Attributes());
}

void frmImagingView::tbrDocumentFilter_Scroll() {
  const bool render = m_model.OnDocumentFilterScroll(ValueOf(m_settings.m_pTbrDocumentFilter));
  SetText(m_settings.m_pLblDocFilterPer, m_model.DocumentFilterLabel());
  if (render) UpdateImage(m_model.Attributes());
}

void frmImagingView::tbrEdgeSharp_Scroll() {
  const bool render = m_model.OnEdgeSharpScroll(ValueOf(m_settings.m_pTbrEdgeSharp));
  SetText(m_settings.m_pLblEdgeSharpPer, m_model.EdgeSharpLabel());
  if (render) UpdateImage(m_model.Attributes());
}

void frmImagingView::tbrCycleSpeed_Scroll() {
  m_model.OnCycleSpeedScroll(ValueOf(m_settings.m_pTbrCycleSpeed));
  SetText(m_settings.m_pLblCycleSpeed, m_model.CycleSpeedLabel());
  if (m_pThreadTestCycle) {
    m_pThreadTestCycle->SetInterval(CTestCycle::StepInterval(m_model.Controls().cycleSpeed, m_cycleUnit));
  }
}

void frmImagingView::tbrImgQuality_Scroll() {
  m_model.OnQualityScroll(ValueOf(m_settings.m_pTbrImgQuality));
  SetText(m_settings.m_pLblQualityPer, m_model.QualityLabel());
  UpdateImage(m_model.Attributes());
  DisplayCompressSize(m_model.Attributes());
}

void frmImagingView::btnDecrease_Click() {
  m_model.OnQualityDecrease();
  // The slider is set with signals blocked; otherwise tbrImgQuality_Scroll would run too and
  // render the picture a second time.
  SetSlider(m_settings.m_pTbrImgQuality, m_model.Controls().quality);
  SetText(m_settings.m_pLblQualityPer, m_model.QualityLabel());
  DisplayCompressSize(m_model.Attributes());
  UpdateImage(m_model.Attributes());
}

void frmImagingView::btnIncreament_Click() {
  m_model.OnQualityIncrease();
  SetSlider(m_settings.m_pTbrImgQuality, m_model.Controls().quality);
  SetText(m_settings.m_pLblQualityPer, m_model.QualityLabel());
  DisplayCompressSize(m_model.Attributes());
  UpdateImage(m_model.Attributes());
}

void frmImagingView::CmbImageProfile_SelectedIndexChanged() {
  if (m_settings.m_pCmbImageProfile == nullptr) return;
  m_model.OnProfileSelected(m_settings.m_pCmbImageProfile->currentIndex());
  SyncControls();
}

void frmImagingView::Histogram_CheckedChanged() {
  m_model.OnHistogramChanged(IsChecked(m_settings.m_pChkHistogram), IsChecked(m_settings.m_pChkHistogramst));
  UpdateImage(m_model.Attributes());
  SyncControls();
}

void frmImagingView::chkGammCorrection_CheckedChanged() {
  m_model.OnGammaEnabledChanged(IsChecked(m_settings.m_pChkGammCorrection));
  // Needed for Play, whose enabled state depends on the filter boxes.
  SyncControls();
  UpdateImage(m_model.Attributes());
}

void frmImagingView::chkDocFilter_CheckedChanged() {
  m_model.OnDocumentFilterEnabledChanged(IsChecked(m_settings.m_pChkDocFilter));
  SyncControls();
  UpdateImage(m_model.Attributes());
}

void frmImagingView::chkEdgeSharp_CheckedChanged() {
  m_model.OnEdgeSharpEnabledChanged(IsChecked(m_settings.m_pChkEdgeSharp));
  SyncControls();
  UpdateImage(m_model.Attributes());
}

void frmImagingView::chkFlipImage_CheckedChanged() {
  // The crop is handed over to be mirrored with the picture, so this has to come before the redraw
  // and the size display that use it.
  m_model.OnFlipChanged(IsChecked(m_settings.m_pChkFlipImage), &m_crop);
  UpdateImage(m_model.Attributes());
  DisplayCompressSize(m_model.Attributes());
}

void frmImagingView::LoadSaveStructWithValue() {
  // The LED switch and the image type have no events of their own: they are read here.
  m_model.SetLeds(IsChecked(m_settings.m_pChkLedDuringCapture));
  if (m_settings.m_pOptBlackWhite != nullptr) m_model.SetBlackWhite(m_settings.m_pOptBlackWhite->isChecked());
  const SAVE_LOAD_SETTINGS filled = m_model.FillRecord(m_crop);
  m_saveSettings = filled;
}

// Only source 1 means a settings file; any other value is treated as store or device.
// m_saveSettings must already hold the new values.
void frmImagingView::ApplySettingsToControls(int source) {
  m_model.ApplyRecord(m_saveSettings,
                      source == 1 ? CImagingSettingsModel::FROM_FILE : CImagingSettingsModel::FROM_STORE_OR_DEVICE,
                      &m_crop);
  SyncControls();
  DisplayCompressSize(m_model.Attributes());
  UpdateImage(m_model.Attributes());
}

void frmImagingView::WriteSettingsToINI() {
  const QString title = GetStringLiteral(QStringLiteral("IMG_SAVE_CONF_FILE"));
  const QStringList filters = CImageSaveFormats::NameFilters(GetStringLiteral(QStringLiteral("IMG_SAVE_CONF_FILTER")));
  const QString file = AskFileName(true, title, filters, nullptr);
  if (file.isEmpty()) return;
  LoadSaveStructWithValue();
  QString error;
  if (!CSaveLoadSettings().WriteSettingsToINIFile(file, m_saveSettings, &error)) {
    ShowMessage(GetStringLiteral(QStringLiteral("IMG_INI_LOAD_ERR")), error);
    return;
  }
  // Reached only after a successful write, so a failed save does not replace the remembered file.
  m_regSettings.pStrLastIniFile = file;
}

void frmImagingView::LoadSettingsFromINIFile() {
  const QString title = GetStringLiteral(QStringLiteral("IMG_OPEN_CONF_FILE"));
  const QStringList filters = CImageSaveFormats::NameFilters(GetStringLiteral(QStringLiteral("IMG_SAVE_CONF_FILTER")));
  const QString file = AskFileName(false, title, filters, nullptr);
  if (file.isEmpty()) return;
  // The record is replaced first because ApplySettingsToControls takes its values from
  // m_saveSettings; the 1 there marks them as coming from a file.
  m_saveSettings = CSaveLoadSettings().ReadSettingsFromINIFile(file, m_saveSettings);
  m_regSettings.pStrLastIniFile = file;
  ApplySettingsToControls(1);
}

void frmImagingView::btnRestoreDefault_Click() {
  CancelSnapshotPreviewMode();
  m_model.RestoreDefaults();
  // The whole imager: a default crop smaller than the sensor would cut every later capture.
  SetCropRectangle(m_nImagerWidth, m_nImagerHeight);
  ResetZoom();
  SyncControls();
  UpdateImage(m_model.Attributes());
  DisplayCompressSize(m_model.Attributes());
}

void frmImagingView::DisplayCompressSize(const ImageSettingAttribute& attributes) {
  const CImageSettings& s = m_settings;
  // This changes m_crop itself, and has to precede the text and byte count taken from it.
  m_crop.NormalizeForPaint();
  SetText(s.m_pLblCropRectDisplay, m_crop.DisplayText());
  const long long n = m_crop.UncompressedBytes();
  const QString bytes = GetStringLiteral(QStringLiteral("CMN_BYTES"));
  SetText(s.m_pLblUncompressed, GetStringLiteral(QStringLiteral("IMG_UNCOMPRESS_SIZE")) + QString::number(n) + bytes);
  // No estimate for a picture that is not 8-bit grey: the labels do not keep the last picture's.
  int c = 0;
  if (m_bIs8bitGrayScale && m_pBitmapOriginal) {
    // Room for one and a half bytes per pixel of the full frame: 640 x 480 gives 307200 * 3 / 2 =
    // 460800. The cast to long long comes first so that the product is formed in 64 bits.
    const long long capacity = static_cast<long long>(m_crop.FullWidth()) * m_crop.FullHeight() * 3 / 2;
    // The crop in the picture's own pixels.
    const QSize crop = (m_crop.CompressSize() / m_nPictureStep).expandedTo({1, 1});
    CImageProcessing processing;
    c = processing.GetNumberOfCompressByte(m_pBitmapOriginal.get(), static_cast<int>(capacity),
                                           crop.boundedTo(m_pBitmapOriginal->GetDimensions()),
                                           attributes.nJpegQualFactor);
  }
  SetText(s.m_pLblCompressed,
          GetStringLiteral(QStringLiteral("IMG_COMPRESS_SIZE")) + (c > 0 ? QString::number(c) + bytes : QString()));
  // Whole-number division: 307200 bytes against 50000 shows 6:1. The test for c > 0 also guards
  // against dividing by zero.
  SetText(s.m_pLblRatio, GetStringLiteral(QStringLiteral("IMG_RATIO")) + (c > 0 ? QString::number(n / c) + ":1" : ""));
}

// --- the test cycle --------------------------------------------------------------------------------------------------

bool frmImagingView::IsTestCycleRunning() const {
  return m_pThreadTestCycle && m_pThreadTestCycle->GetState() != CTestCycle::State::Idle;
}

// Does not reach a cycle already playing; the unit is used at the next Play or speed change.
void frmImagingView::SetCycleStepUnit(std::chrono::milliseconds unit) {
  m_cycleUnit = unit;
}

// The argument tells whether a cycle runs, so true disables the four filter boxes and false
// enables them.
void frmImagingView::SetControlsEnabled(bool cycleRunning) {
  for (QAbstractButton* box : {static_cast<QAbstractButton*>(m_settings.m_pChkHistogramst),
                               static_cast<QAbstractButton*>(m_settings.m_pChkGammCorrection),
                               static_cast<QAbstractButton*>(m_settings.m_pChkDocFilter),
                               static_cast<QAbstractButton*>(m_settings.m_pChkEdgeSharp)}) {
    if (box != nullptr) box->setEnabled(!cycleRunning);
  }
}

// The step is a bit set, so several labels can be marked at once and 0 clears all four.
void frmImagingView::SetTestLabels(int step) {
  const auto mark = [step](int bit) { return (step & bit) != 0 ? QStringLiteral("X") : QStringLiteral(" "); };
  SetText(m_settings.m_pLblHistogramTest, mark(CTestCycle::TEST_HISTOGRAM));
  SetText(m_settings.m_pLblGammaTest, mark(CTestCycle::TEST_GAMMA));
  SetText(m_settings.m_pLblDocTest, mark(CTestCycle::TEST_DOCUMENT_FILTER));
  SetText(m_settings.m_pLblEdgeTest, mark(CTestCycle::TEST_EDGE_SHARPEN));
}

// Step attributes are derived afresh from the model each time, so a slider moved during the cycle
// shows in the next step. The signal comes last, when the labels already show this step.
void frmImagingView::RunTestStep(int step) {
  SetTestLabels(step);
  UpdateImage(CTestCycle::StepAttributes(m_model.Attributes(), step));
  emit TestStepShown(step);
}

void frmImagingView::m_pBtnPlay_Click() {
  if (m_pThreadTestCycle && m_pThreadTestCycle->GetState() == CTestCycle::State::Paused) {
    // Resuming keeps the existing cycle and passes 0, as no tests are collected anew.
    m_pThreadTestCycle->Play(0);
  } else {
    // A filter can be enabled and still not count as a test, such as edge sharpening at 0 %.
    const int tests = CTestCycle::CollectTests(m_model.Attributes());
    if (tests == 0) {
      ShowMessage(GetStringLiteral(QStringLiteral("IMG_DISABLE_TEST")),
                  GetStringLiteral(QStringLiteral("CMN_MSG_TITLE")));
      return;
    }
    // The callback keeps a pointer to the view, which owns the cycle and so has to outlive it. The
    // interval is set before Play so that the first step already uses it.
    m_pThreadTestCycle = std::make_unique<CTestCycle>(this, [this](int step) { RunTestStep(step); });
    m_pThreadTestCycle->SetInterval(CTestCycle::StepInterval(m_model.Controls().cycleSpeed, m_cycleUnit));
    m_pThreadTestCycle->Play(tests);
  }
  SetControlsEnabled(true);
  if (m_settings.m_pBtnStop != nullptr) m_settings.m_pBtnStop->setEnabled(true);
  if (m_settings.m_pBtnPause != nullptr) m_settings.m_pBtnPause->setEnabled(true);
  if (m_settings.m_pBtnPlay != nullptr) m_settings.m_pBtnPlay->setEnabled(false);
}

void frmImagingView::m_pBtnPause_Click() {
  // The filter boxes stay disabled, since a paused cycle can be resumed with the same tests.
  if (m_pThreadTestCycle) m_pThreadTestCycle->Pause();
  if (m_settings.m_pBtnPlay != nullptr) m_settings.m_pBtnPlay->setEnabled(true);
  if (m_settings.m_pBtnPause != nullptr) m_settings.m_pBtnPause->setEnabled(false);
}

void frmImagingView::m_pBtnStop_Click() {
  if (m_settings.m_pBtnStop != nullptr) m_settings.m_pBtnStop->setEnabled(false);
  if (m_settings.m_pBtnPause != nullptr) m_settings.m_pBtnPause->setEnabled(false);
  // The cycle goes first, so that no further step marks the labels or redraws after they are reset
  // below.
  m_pThreadTestCycle.reset();
  if (m_settings.m_pBtnPlay != nullptr) m_settings.m_pBtnPlay->setEnabled(m_model.PlayEnabled());
  SetControlsEnabled(false);
  SetTestLabels(0);
  UpdateImage(m_model.Attributes());
}
