/*
 * Builds the two panels of the Imaging module in code and links them to the view. The constructor
 * creates both panels without a parent and records their controls in m_holder, which LoadControls
 * then hands out. ForwardTo connects the controls' signals to the view's slots, so values set
 * while building reach no view. A panel placed in a window belongs to that window; one that never
 * was is deleted by the destructor.
 */
#include "imaging/imaging_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "imaging/imaging_view.h"

namespace {

QLabel* FramedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// The slider starts at 0, and a page step moves it by one tick mark. The lower bound of 1 keeps
// paging working when the tick interval is 0.
QSlider* TrackBar(int maximum, int tick, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(0, maximum);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(tick);
  slider->setPageStep(std::max(tick, 1));
  return slider;
}

QPushButton* ActionButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // At least the panel's button size; wider where the font needs it, so no caption is cut.
  button->setMinimumSize(156, 28);
  // Expanding lets the buttons fill the panel's width, so they line up whatever their captions;
  // the height stays at the size hint.
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

QToolButton* ImageButton(QStyle::StandardPixmap icon, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolTip(tip);
  button->setFixedSize(24, 24);
  // Starts disabled, so Play, Pause and Stop cannot be clicked until other code enables them
  // through the holder.
  button->setEnabled(false);
  return button;
}

// The help page a panel or control opens on F1 (read by the program's help viewer).
void SetHelpTopic(QWidget* widget, const char* topic) {
  // Stored as a dynamic property, so any widget can carry a topic without a subclass. The reader
  // must use the same property name. The part after '#' is the place within the page.
  widget->setProperty("helpTopic", QString::fromLatin1(topic));
}

}  // namespace

// The two builders together set every field of the holder, which is why LoadControls and ForwardTo
// use the pointers without null checks. A control added to the holder must be created in one of
// them.
CImagingPanels::CImagingPanels(QObject* parent) : QObject(parent) {
  BuildActionPanel();
  BuildSettingsPanel();
}

CImagingPanels::~CImagingPanels() {
  // Panels not taken into a window go with this object.
  if (m_actionPanel && m_actionPanel->parent() == nullptr) delete m_actionPanel;
  // A panel with a parent is left alone, so it stays in its window after this object is gone.
  if (m_settingsPanel && m_settingsPanel->parent() == nullptr) delete m_settingsPanel;
}

void CImagingPanels::BuildActionPanel() {
  auto* panel = new QFrame;
  m_actionPanel = panel;
  panel->setObjectName(QStringLiteral("ImagingActionPanel"));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->resize(166, 508);
  panel->setMinimumWidth(166);
  // The width follows the size hint and does not stretch with the window. The minimum of 166 holds
  // a 156-pixel button and the two 4-pixel margins; a longer caption makes the panel wider.
  panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(4, 6, 4, 6);
  layout->setSpacing(6);
  // A reference, not a copy: the assignments below have to land in m_holder itself.
  CImageSettings& h = m_holder;
  h.m_pBtnCaptureImage = ActionButton(QStringLiteral("Capture Baseline Image"), panel);
  h.m_pBtnCaptureProcess = ActionButton(QStringLiteral("Capture Processed Image"), panel);
  h.m_pBtnSnapShot = ActionButton(QStringLiteral("Snapshot"), panel);
  h.m_pBtnPreviewMode = ActionButton(QStringLiteral("Preview Mode"), panel);
  h.m_pBtnRestoreDefault = ActionButton(QStringLiteral("Restore All Settings To Default"), panel);
  // The order of this list is the order of the buttons from top to bottom.
  for (QPushButton* b :
       {h.m_pBtnCaptureImage, h.m_pBtnCaptureProcess, h.m_pBtnSnapShot, h.m_pBtnPreviewMode, h.m_pBtnRestoreDefault}) {
    layout->addWidget(b);
  }
  SetHelpTopic(panel, "Img_Imaging_Options.htm#Capture_Baseline_Image");
  SetHelpTopic(h.m_pBtnCaptureProcess, "Img_Imaging_Options.htm#Capture_Processed_Image");
  layout->addSpacing(12);
  h.m_pLblCropRect = new QLabel(QStringLiteral("Crop Rectangle"), panel);
  layout->addWidget(h.m_pLblCropRect);
  // The starting text is the whole of a 640 x 480 image, given by its first and last pixel.
  h.m_pLblCropRectDisplay = FramedLabel(QStringLiteral("(0,0),(639,479)"), panel);
  layout->addWidget(h.m_pLblCropRectDisplay);
  layout->addSpacing(12);
  layout->addWidget(new QLabel(QStringLiteral("Image From File"), panel));
  h.m_pLblImgPath = FramedLabel(QString(), panel);
  h.m_pLblImgPath->setWordWrap(true);
  h.m_pLblImgPath->setMinimumHeight(48);
  // Replaces the centring set by FramedLabel, so it has to follow that call. A path that wraps
  // over several lines then reads from the top left.
  h.m_pLblImgPath->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(h.m_pLblImgPath);
  // Takes up the spare height, so the controls stay together at the top of a tall panel.
  layout->addStretch(1);
}

void CImagingPanels::BuildSettingsPanel() {
  auto* panel = new QWidget;
  m_settingsPanel = panel;
  panel->setObjectName(QStringLiteral("ImagingSettingsPanel"));
  panel->resize(694, 155);
  // With Maximum the size hint is the greatest height, so extra room in the window goes to the
  // neighbouring widgets.
  panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  CImageSettings& h = m_holder;
  h.m_pImageSettings = panel;
  auto* outer = new QVBoxLayout(panel);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* tabs = new QTabWidget(panel);
  tabs->setTabPosition(QTabWidget::South);
  outer->addWidget(tabs);

  // Size/Quality.
  {
    // Created without a parent, like the other pages; addTab below hands it to the tab widget,
    // which deletes it with the panel.
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Image Size Vs Quality (Compression)"), page);
    pageLayout->addWidget(group);
    auto* grid = new QGridLayout(group);
    h.m_pLblImgQuality = new QLabel(QStringLiteral("Image Quality"), group);
    h.m_pBtnDecrease = new QPushButton(QStringLiteral("<-"), group);
    h.m_pBtnIncreament = new QPushButton(QStringLiteral("->"), group);
    h.m_pBtnDecrease->setFixedSize(24, 24);
    h.m_pBtnIncreament->setFixedSize(24, 24);
    h.m_pTbrImgQuality = TrackBar(100, 10, group);
    // Nothing is connected yet, so moving the slider does not update the label. The "50%" below is
    // written by hand and must be changed together with this value.
    h.m_pTbrImgQuality->setValue(50);
    h.m_pLblQualityPer = FramedLabel(QStringLiteral("50%"), group);
    h.m_pLblQualityPer->setMinimumWidth(48);
    h.m_pLblUncompressed = new QLabel(QStringLiteral("Uncompressed Image:"), group);
    h.m_pLblCompressed = new QLabel(QStringLiteral("Compressed:"), group);
    h.m_pLblRatio = new QLabel(QStringLiteral("Ratio"), group);
    grid->addWidget(h.m_pLblImgQuality, 0, 0);
    grid->addWidget(h.m_pBtnDecrease, 0, 1);
    grid->addWidget(h.m_pTbrImgQuality, 0, 2);
    grid->addWidget(h.m_pBtnIncreament, 0, 3);
    grid->addWidget(h.m_pLblQualityPer, 0, 4);
    grid->addWidget(h.m_pLblUncompressed, 1, 0, 1, 3);
    grid->addWidget(h.m_pLblCompressed, 2, 0, 1, 3);
    // Spans rows 1 and 2, beside both size labels, and the two columns right of the slider.
    grid->addWidget(h.m_pLblRatio, 1, 3, 2, 2);
    // Only the slider's column takes extra width; the labels and arrow buttons keep theirs.
    grid->setColumnStretch(2, 1);
    SetHelpTopic(page, "imaging_settings_size_quality.htm#controls_slide_bar");
    tabs->addTab(page, QStringLiteral("Size/Quality"));
  }

  // Capture Settings.
  {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Image Capture Settings"), page);
    pageLayout->addWidget(group);
    auto* grid = new QGridLayout(group);
    h.m_pChkLedDuringCapture = new QCheckBox(QStringLiteral("LEDs During Capture"), group);
    auto* profileLabel = new QLabel(QStringLiteral("Image Profile"), group);
    h.m_pCmbImageProfile = new QComboBox(group);
    // The order matters: ForwardTo treats index 0, Auto Exposure, as the profile that switches the
    // exposure and gain sliders off. A new profile inserted before it would take over that role.
    h.m_pCmbImageProfile->addItems({QStringLiteral("Auto Exposure"), QStringLiteral("Low Light"),
                                    QStringLiteral("Normal Light"), QStringLiteral("Bright Light"),
                                    QStringLiteral("Manual Settings")});
    h.m_pLblExposure = new QLabel(QStringLiteral("Exposure"), group);
    h.m_pTbrExposure = TrackBar(100, 5, group);
    h.m_pLblExposureSec = FramedLabel(QStringLiteral("50 msecs"), group);
    h.m_pLblExposureSec->setMinimumWidth(72);
    auto* gainName = new QLabel(QStringLiteral("Gain"), group);
    // Three positions, 0 to 2, with a tick at each.
    h.m_pTbrGain = TrackBar(2, 1, group);
    h.m_pTbrGain->setPageStep(1);
    h.m_pLblGain = FramedLabel(QStringLiteral("1x"), group);
    h.m_pGrpImageType = new QGroupBox(QStringLiteral("Image Type     "), group);
    auto* typeLayout = new QVBoxLayout(h.m_pGrpImageType);
    h.m_pOptGrayScale = new QRadioButton(QStringLiteral("Gray Scale"), h.m_pGrpImageType);
    // The doubled ampersand shows as one; a single one would mark a shortcut key. The group box in
    // the next page's titles has no such case, but "Brightness && Contrast" below does.
    h.m_pOptBlackWhite = new QRadioButton(QStringLiteral("Black && White"), h.m_pGrpImageType);
    // Radio buttons with the same parent exclude each other, so checking one here means that
    // exactly one is chosen from the start.
    h.m_pOptGrayScale->setChecked(true);
    typeLayout->addWidget(h.m_pOptGrayScale);
    typeLayout->addWidget(h.m_pOptBlackWhite);
    grid->addWidget(h.m_pChkLedDuringCapture, 0, 0, 1, 2);
    grid->addWidget(profileLabel, 1, 0);
    grid->addWidget(h.m_pCmbImageProfile, 1, 1);
    grid->addWidget(h.m_pLblExposure, 0, 2);
    grid->addWidget(h.m_pTbrExposure, 0, 3);
    grid->addWidget(h.m_pLblExposureSec, 0, 4);
    grid->addWidget(gainName, 1, 2);
    grid->addWidget(h.m_pTbrGain, 1, 3);
    grid->addWidget(h.m_pLblGain, 1, 4);
    grid->addWidget(h.m_pGrpImageType, 0, 5, 2, 1);
    grid->setColumnStretch(3, 1);
    SetHelpTopic(page, "imaging_settings_capture.htm#Capture_Baseline_Image");
    tabs->addTab(page, QStringLiteral("Capture Settings"));
  }

  // Processing Enable/Test.
  {
    auto* page = new QWidget;
    // The page itself goes into the holder, so the view can act on the whole tab and not just on
    // its controls.
    h.m_pTbpEnable = page;
    auto* pageLayout = new QVBoxLayout(page);
    h.m_pGrpProcessEnableTest = new QGroupBox(QStringLiteral("Image Processing Enable/Test"), page);
    pageLayout->addWidget(h.m_pGrpProcessEnableTest);
    auto* grid = new QGridLayout(h.m_pGrpProcessEnableTest);
    QWidget* g = h.m_pGrpProcessEnableTest;
    h.m_pChkHistogramst = new QCheckBox(QStringLiteral("Histogram Stretch"), g);
    h.m_pChkGammCorrection = new QCheckBox(QStringLiteral("Gamma Correction"), g);
    h.m_pChkDocFilter = new QCheckBox(QStringLiteral("Document Filter"), g);
    h.m_pChkEdgeSharp = new QCheckBox(QStringLiteral("Edge Sharpening"), g);
    // The "X" in the four marks is there only until LoadControls empties them. Their fixed size
    // below keeps the check boxes from moving when the text comes or goes.
    h.m_pLblHistogramTest = FramedLabel(QStringLiteral("X"), g);
    h.m_pLblGammaTest = FramedLabel(QStringLiteral("X"), g);
    h.m_pLblDocTest = FramedLabel(QStringLiteral("X"), g);
    h.m_pLblEdgeTest = FramedLabel(QStringLiteral("X"), g);
    // The two arrays run in parallel: a mark and its check box must have the same position, or a
    // mark would stand beside the wrong process.
    const QCheckBox* boxes[] = {h.m_pChkHistogramst, h.m_pChkGammCorrection, h.m_pChkDocFilter, h.m_pChkEdgeSharp};
    QLabel* marks[] = {h.m_pLblHistogramTest, h.m_pLblGammaTest, h.m_pLblDocTest, h.m_pLblEdgeTest};
    for (int i = 0; i < 4; ++i) {
      marks[i]->setFixedSize(16, 16);
      // Fills two rows, column pair by column pair. Entries 0 and 1 go to rows 0 and 1 of column
      // 0, entries 2 and 3 to the same rows of column 2, each check box one column to the right of
      // its mark.
      grid->addWidget(marks[i], i % 2, (i / 2) * 2);
      // The array holds pointers to const while addWidget needs a plain one. The check boxes were
      // not created const, so the cast is valid.
      grid->addWidget(const_cast<QCheckBox*>(boxes[i]), i % 2, (i / 2) * 2 + 1);
    }
    auto* cycle = new QLabel(QStringLiteral("Cycle Speed"), g);
    h.m_pTbrCycleSpeed = TrackBar(10, 1, g);
    h.m_pLblCycleSpeed = FramedLabel(QStringLiteral("5 msecs"), g);
    h.m_pLblCycleSpeed->setMinimumWidth(64);
    h.m_pBtnPlay = ImageButton(QStyle::SP_MediaPlay, QStringLiteral("Play"), g);
    h.m_pBtnPause = ImageButton(QStyle::SP_MediaPause, QStringLiteral("Pause"), g);
    h.m_pBtnStop = ImageButton(QStyle::SP_MediaStop, QStringLiteral("Stop"), g);
    grid->addWidget(cycle, 2, 0, 1, 2);
    grid->addWidget(h.m_pTbrCycleSpeed, 2, 2, 1, 2);
    grid->addWidget(h.m_pLblCycleSpeed, 2, 4);
    // Has no parent until addLayout below gives it to the grid; the buttons in it already belong
    // to the group box.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(h.m_pBtnPlay);
    buttons->addWidget(h.m_pBtnPause);
    buttons->addWidget(h.m_pBtnStop);
    grid->addLayout(buttons, 0, 4, 2, 1);
    grid->setColumnStretch(3, 1);
    SetHelpTopic(page, "imaging_settings_processing_enable_test.htm#Capture_Baseline_Image");
    tabs->addTab(page, QStringLiteral("Processing Enable/Test"));
  }

  // Processing Settings.
  {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Image Processing Settings"), page);
    pageLayout->addWidget(group);
    auto* grid = new QGridLayout(group);
    h.m_pChkHistogram = new QCheckBox(QStringLiteral("Histogram Stretch (Brightness && Contrast)"), group);
    h.m_pChkFlipImage = new QCheckBox(QStringLiteral("Flip Image 180"), group);
    // Gamma runs from 0 to 40 and the two sliders below from 0 to 20, all with a tick every 2
    // steps, so equal positions on the bars are not equal values.
    h.m_pTbrGamma = TrackBar(40, 2, group);
    h.m_pTbrDocumentFilter = TrackBar(20, 2, group);
    h.m_pTbrEdgeSharp = TrackBar(20, 2, group);
    h.m_pLblGammPer = FramedLabel(QStringLiteral("0%"), group);
    h.m_pLblDocFilterPer = FramedLabel(QStringLiteral("0%"), group);
    h.m_pLblEdgeSharpPer = FramedLabel(QStringLiteral("0%"), group);
    grid->addWidget(h.m_pChkHistogram, 0, 0, 1, 2);
    grid->addWidget(h.m_pChkFlipImage, 1, 0, 1, 2);
    // The three arrays share one index, which is also the grid row: index 1 puts the "Document
    // Filter" caption, its slider and its value label in row 1. A new setting needs an entry in
    // each array and a higher loop bound.
    const char* names[] = {"Gamma Correction", "Document Filter", "Edge Sharpening"};
    QSlider* sliders[] = {h.m_pTbrGamma, h.m_pTbrDocumentFilter, h.m_pTbrEdgeSharp};
    QLabel* values[] = {h.m_pLblGammPer, h.m_pLblDocFilterPer, h.m_pLblEdgeSharpPer};
    for (int i = 0; i < 3; ++i) {
      grid->addWidget(new QLabel(QString::fromLatin1(names[i]), group), i, 2);
      grid->addWidget(sliders[i], i, 3);
      values[i]->setMinimumWidth(48);
      grid->addWidget(values[i], i, 4);
    }
    grid->setColumnStretch(3, 1);
    SetHelpTopic(page, "imaging_settings_processing.htm#Capture_Baseline_Image");
    tabs->addTab(page, QStringLiteral("Processing Settings"));
  }
  tabs->setCurrentIndex(0);
}

// Returns a reference to the member, not a copy, so it must not be used after this object is
// destroyed. Each call empties the marks again, wiping whatever they showed, so it belongs before
// the view starts to set them.
const CImageSettings& CImagingPanels::LoadControls() {
  for (QLabel* mark :
       {m_holder.m_pLblHistogramTest, m_holder.m_pLblGammaTest, m_holder.m_pLblDocTest, m_holder.m_pLblEdgeTest}) {
    mark->setText(QString());
  }
  return m_holder;
}

// Call it once for a view: a second call would connect everything again, and each signal would
// then run its slot twice. The view must exist already, but it may be destroyed first, since Qt
// drops the connections of a deleted receiver.
void CImagingPanels::ForwardTo(frmImagingView* view) {
  const CImageSettings& h = m_holder;
  connect(h.m_pBtnRestoreDefault, &QPushButton::clicked, view, &frmImagingView::btnRestoreDefault_Click);
  // Despite the slot names, valueChanged is also sent when code sets a slider, not only when the
  // user drags it. Setting the value the slider already has sends nothing, which ends any chain of
  // slots setting controls.
  connect(h.m_pTbrExposure, &QSlider::valueChanged, view, &frmImagingView::tbrExposure_Scroll);
  connect(h.m_pTbrGain, &QSlider::valueChanged, view, &frmImagingView::tbrGain_Scroll);
  connect(h.m_pTbrImgQuality, &QSlider::valueChanged, view, &frmImagingView::tbrImgQuality_Scroll);
  connect(h.m_pTbrCycleSpeed, &QSlider::valueChanged, view, &frmImagingView::tbrCycleSpeed_Scroll);
  connect(h.m_pTbrGamma, &QSlider::valueChanged, view, &frmImagingView::tbrGamma_Scroll);
  connect(h.m_pTbrDocumentFilter, &QSlider::valueChanged, view, &frmImagingView::tbrDocumentFilter_Scroll);
  connect(h.m_pTbrEdgeSharp, &QSlider::valueChanged, view, &frmImagingView::tbrEdgeSharp_Scroll);
  connect(h.m_pBtnIncreament, &QPushButton::clicked, view, &frmImagingView::btnIncreament_Click);
  connect(h.m_pBtnDecrease, &QPushButton::clicked, view, &frmImagingView::btnDecrease_Click);
  connect(h.m_pBtnPlay, &QAbstractButton::clicked, view, &frmImagingView::m_pBtnPlay_Click);
  connect(h.m_pBtnPause, &QAbstractButton::clicked, view, &frmImagingView::m_pBtnPause_Click);
  connect(h.m_pBtnStop, &QAbstractButton::clicked, view, &frmImagingView::m_pBtnStop_Click);
  // Both histogram check boxes lead to one slot. Like valueChanged, toggled follows changes made
  // by code too, and stays silent when the state is the same.
  connect(h.m_pChkHistogram, &QCheckBox::toggled, view, &frmImagingView::Histogram_CheckedChanged);
  connect(h.m_pChkHistogramst, &QCheckBox::toggled, view, &frmImagingView::Histogram_CheckedChanged);
  connect(h.m_pChkDocFilter, &QCheckBox::toggled, view, &frmImagingView::chkDocFilter_CheckedChanged);
  connect(h.m_pChkGammCorrection, &QCheckBox::toggled, view, &frmImagingView::chkGammCorrection_CheckedChanged);
  connect(h.m_pChkEdgeSharp, &QCheckBox::toggled, view, &frmImagingView::chkEdgeSharp_CheckedChanged);
  connect(h.m_pChkFlipImage, &QCheckBox::toggled, view, &frmImagingView::chkFlipImage_CheckedChanged);
  QComboBox* profile = h.m_pCmbImageProfile;
  QSlider* exposure = h.m_pTbrExposure;
  QSlider* gain = h.m_pTbrGain;
  // The lambda keeps copies of the pointers, not references to these locals, which are gone when
  // it runs. Naming the view as context ends the connection when the view is destroyed.
  connect(profile, &QComboBox::currentIndexChanged, view, [view, exposure, gain](int index) {
    // Index 0 is Auto Exposure, where both sliders are switched off; the other four profiles
    // switch them on. This happens before the view is told, so whatever the view does to the
    // sliders in its own handler comes last and stands.
    exposure->setEnabled(index != 0);
    gain->setEnabled(index != 0);
    view->CmbImageProfile_SelectedIndexChanged();
  });
}
