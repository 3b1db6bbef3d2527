// CImageSettings: the controls of the Imaging module's two panels that the Imaging view works with. The main window
// creates the controls and hands them over in this holder; the view reads and sets them and owns none.
#pragma once

// Forward declarations are enough because the struct holds only pointers; code that calls a
// control's methods must include that control's own header.
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QWidget;

// Plain pointers that start null and are filled while CImagingPanels builds its panels. A copy of
// the struct points to the same controls, and the pointers dangle once the panels are deleted.
struct CImageSettings {
  QSlider* m_pTbrImgQuality = nullptr;
  QLabel* m_pLblQualityPer = nullptr;
  QLabel* m_pLblRatio = nullptr;
  QLabel* m_pLblImgQuality = nullptr;
  QLabel* m_pLblCompressed = nullptr;
  QLabel* m_pLblUncompressed = nullptr;
  QPushButton* m_pBtnDecrease = nullptr;
  QPushButton* m_pBtnIncreament = nullptr;
  QSlider* m_pTbrExposure = nullptr;
  QLabel* m_pLblExposureSec = nullptr;
  QSlider* m_pTbrGain = nullptr;
  QLabel* m_pLblGain = nullptr;
  // Item 0 switches the exposure and gain sliders off, so the order of the items matters.
  QComboBox* m_pCmbImageProfile = nullptr;
  QCheckBox* m_pChkLedDuringCapture = nullptr;
  QLabel* m_pLblExposure = nullptr;
  QGroupBox* m_pGrpImageType = nullptr;
  QRadioButton* m_pOptBlackWhite = nullptr;
  QRadioButton* m_pOptGrayScale = nullptr;
  // On the processing settings page; m_pChkHistogramst is its counterpart on the enable/test page,
  // and both are connected to the same slot of the view.
  QCheckBox* m_pChkHistogram = nullptr;
  QCheckBox* m_pChkFlipImage = nullptr;
  QSlider* m_pTbrGamma = nullptr;
  QLabel* m_pLblGammPer = nullptr;
  QSlider* m_pTbrDocumentFilter = nullptr;
  QLabel* m_pLblDocFilterPer = nullptr;
  QSlider* m_pTbrEdgeSharp = nullptr;
  QLabel* m_pLblEdgeSharpPer = nullptr;
  QWidget* m_pTbpEnable = nullptr;
  QGroupBox* m_pGrpProcessEnableTest = nullptr;
  QCheckBox* m_pChkHistogramst = nullptr;
  QCheckBox* m_pChkGammCorrection = nullptr;
  QCheckBox* m_pChkDocFilter = nullptr;
  QCheckBox* m_pChkEdgeSharp = nullptr;
  // This and the next three are small marks beside the check boxes of the enable/test page,
  // emptied by LoadControls.
  QLabel* m_pLblHistogramTest = nullptr;
  QLabel* m_pLblGammaTest = nullptr;
  QLabel* m_pLblDocTest = nullptr;
  QLabel* m_pLblEdgeTest = nullptr;
  QSlider* m_pTbrCycleSpeed = nullptr;
  QLabel* m_pLblCycleSpeed = nullptr;
  // The base class type lets these three be tool buttons while the other buttons are push buttons.
  QAbstractButton* m_pBtnPlay = nullptr;
  QAbstractButton* m_pBtnPause = nullptr;
  QAbstractButton* m_pBtnStop = nullptr;
  QPushButton* m_pBtnCaptureImage = nullptr;
  QPushButton* m_pBtnCaptureProcess = nullptr;
  QPushButton* m_pBtnSnapShot = nullptr;
  QPushButton* m_pBtnPreviewMode = nullptr;
  QPushButton* m_pBtnRestoreDefault = nullptr;
  QLabel* m_pLblCropRect = nullptr;
  QLabel* m_pLblCropRectDisplay = nullptr;
  QLabel* m_pLblImgPath = nullptr;
  QWidget* m_pImageSettings = nullptr;  // the settings panel
};
