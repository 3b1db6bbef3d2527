/*
 * Displays one picture under a movable crop rectangle and saves, prints and zooms it. Files and
 * device frames both end in ShowPicture, which keeps the untouched picture in m_pBitmapOriginal;
 * UpdateImage makes a processed copy of it in m_pBitmap, and RefreshPicture turns that copy into
 * the image the picture box paints. Because rendering restarts from the original, changing a
 * setting never stacks on earlier processing. Mouse events travel the other way: the box converts
 * them to picture pixels, and the view's handlers move crop lines or zoom. Stored settings are
 * read by frmImagingView_Load and written back by the destructor.
 */
#include "imaging/imaging_view.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "imaging/dib.h"
#include "imaging/dib_doc.h"
#include "imaging/image_processing.h"
#include "imaging/image_save_formats.h"
#include "imaging/picture_files.h"
#include "imaging/test_cycle.h"
#include "model/device_link.h"
#include "services/application_settings.h"
#include "services/print_options.h"

// The picture box: paints the shown picture at the zoom and the crop rectangle over it, and hands the mouse to the
// view in picture pixels.
class CImagingPicture : public QWidget {
 public:
  explicit CImagingPicture(frmImagingView* view) : QWidget(view), m_view(view) {
    // Without tracking, Qt reports moves only while a button is held, and the cursor could not
    // change as the pointer hovers over a crop line.
    setMouseTracking(true);
    // Qt no longer clears the background before painting, so paintEvent must fill the whole
    // exposed area itself or old pixels would remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  // Picture pixels of a point on the box.
  [[nodiscard]] QPointF ToPicture(QPointF p) const {
    // Dividing undoes the zoom: at a scale of 2, box position 100 is picture pixel 50.
    return {p.x() / m_view->m_zoom.ScaleX(), p.y() / m_view->m_zoom.ScaleY()};
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    const QSize shown = m_view->m_zoom.Displayed();
    if (!m_view->m_shownImage.isNull() && !shown.isEmpty()) {
      // Enlarged pixels keep hard edges instead of being blended with their neighbours.
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      painter.drawImage(QRect(QPoint(0, 0), shown), m_view->m_shownImage);
    }
    const CCropRectangle& crop = m_view->m_crop;
    const double sx = m_view->m_zoom.ScaleX(), sy = m_view->m_zoom.ScaleY();
    // The crop is held in picture pixels and scaled at paint time, so it follows the zoom without
    // being changed by it. The lines run across the whole box, not just between the corners.
    painter.setPen(QPen(Qt::red, 2));
    const double left = crop.Left() * sx, right = crop.Right() * sx;
    const double top = crop.Top() * sy, bottom = crop.Bottom() * sy;
    painter.drawLine(QPointF(left, 0), QPointF(left, height()));
    painter.drawLine(QPointF(1, top), QPointF(width(), top));
    painter.drawLine(QPointF(right, 1), QPointF(right, height()));
    painter.drawLine(QPointF(1, bottom), QPointF(width(), bottom));
  }
  void mousePressEvent(QMouseEvent* event) override {
    m_view->OnPictureMouseDown(ToPicture(event->position()), event->button());
  }
  void mouseMoveEvent(QMouseEvent* event) override { m_view->OnPictureMouseMove(ToPicture(event->position())); }
  void mouseReleaseEvent(QMouseEvent* event) override { m_view->OnPictureMouseUp(ToPicture(event->position())); }
  void leaveEvent(QEvent*) override { m_view->OnPictureMouseLeave(); }

 private:
  frmImagingView* m_view;
};

frmImagingView::frmImagingView(const CImageSettings& settings, QWidget* parent, DeviceLink* link)
    : QWidget(parent), m_settings(settings), m_link(link != nullptr ? *link : FacadeDeviceLink::Instance()) {
  setWindowTitle(QStringLiteral("Imaging - Main"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_pnlImageView = new QScrollArea(this);
  m_pnlImageView->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The box keeps the size RefreshPicture gives it, and the panel scrolls when that is larger than
  // the window.
  m_pnlImageView->setWidgetResizable(false);
  m_pnlImageView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_picImageView = new CImagingPicture(this);
  m_pnlImageView->setWidget(m_picImageView);
  layout->addWidget(m_pnlImageView);
  // The help page F1 opens over the picture and its panel.
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_pnlImageView)}) {
    w->setProperty("helpTopic", QStringLiteral("IMG_Cropping_Window.htm#Cropping_Window"));
  }
  resize(700, 540);

  // The full size has to be known before loading, because ShowBlankImage takes the dimensions of
  // its white picture from the crop rectangle.
  m_crop.SetCropRectangle(640, 480);
  m_crop.SetLines(0, 0, 0, 0);
  m_zoom.SetFull({640, 480});
}

frmImagingView::~frmImagingView() {
  // The test cycle goes first, while the members it works with still exist.
  m_pThreadTestCycle.reset();
  // A view that was never loaded holds only defaults, and writing those would overwrite the user's
  // stored settings.
  if (!m_bLoaded) return;
  LoadSaveStructWithValue();
  REGISTRY_SETTINGS stored = m_model.StoreRecord(m_crop, m_pStrOpenFileName);
  // StoreRecord sees only the model, the crop and the picture's file name, so the last INI file is
  // carried over by hand.
  stored.pStrLastIniFile = m_regSettings.pStrLastIniFile;
  CSaveLoadSettings::WriteImageSettingsToRegistry(stored);
}

void frmImagingView::frmImagingView_Load() {
  ShowBlankImage();
  m_regSettings = CSaveLoadSettings::ReadImageSettingsFromRegistry();
  m_saveSettings = m_regSettings.controlSettings;
  const QString last = m_regSettings.pStrLastBaselineImage.value_or(QString());
  if (!last.isEmpty()) {
    CImageProcessing processing;
    // For a KIM file the opening leaves a temporary bitmap, which ShowImage reads and then
    // deletes.
    const int status = processing.OpenImage(last, 1);
    ShowImage(last, status, processing.TemporaryBitmapFile());
  }
  // The picture above was rendered before the stored settings reached the model, hence the second
  // rendering at the end. m_bLoaded is set only once the model holds the stored values, since it
  // permits the destructor to write them back.
  m_model.LoadFromStore(m_regSettings, &m_crop);
  m_bLoaded = true;
  SyncControls();
  DisplayCompressSize(m_model.Attributes());
  UpdateImage(m_model.Attributes());
}

QString frmImagingView::GetStringLiteral(const QString& key) {
  return CApplicationSettings::GetStringLiteral(key);
}

QWidget* frmImagingView::PictureBox() const {
  return m_picImageView;
}

// --- display ------------------------------------------------------------------------------------------------------

const CDib* frmImagingView::ShownPicture() const {
  // Falls back on the unprocessed picture when UpdateImage has dropped the processed copy, so
  // saving and copying still have a source.
  return m_pBitmap ? m_pBitmap.get() : m_pBitmapOriginal.get();
}

void frmImagingView::ResetZoom() {
  // A 320 x 240 picture with a step of 2 counts as 640 x 480, which puts it on the same scale as
  // the crop lines.
  const QSize image = m_pBitmapOriginal ? m_pBitmapOriginal->GetDimensions() * m_nPictureStep : QSize(0, 0);
  m_zoom.Reset(image, {m_crop.FullWidth(), m_crop.FullHeight()});
}

void frmImagingView::RefreshPicture() {
  const CDib* shown = m_pBitmap.get();
  // The conversion is done once per rendering, so repaints caused by crop dragging or scrolling
  // can reuse the result.
  m_shownImage =
      shown != nullptr && shown->HasPixels() ? shown->AsImage().convertToFormat(QImage::Format_RGB32) : QImage();
  m_crop.NormalizeForPaint();
  // The picture area reaches one pixel beyond the full image, so lines at the full size show.
  const double sx = m_zoom.ScaleX(), sy = m_zoom.ScaleY();
  const QSize area(static_cast<int>(std::ceil(m_crop.PictureWidth() * sx)),
                   static_cast<int>(std::ceil(m_crop.PictureHeight() * sy)));
  // The box covers both the picture and the crop area, with 2 more pixels for the lines. At scale
  // 1, a 640 x 480 picture with a 641 x 481 area gives 643 x 483.
  m_picImageView->resize(m_zoom.Displayed().expandedTo(area) + QSize(2, 2));
  m_picImageView->update();
}

// Takes ownership of the picture and renders it with the current settings. The original and its
// step must be in place before ResetZoom, which multiplies them, and the zoom before UpdateImage,
// whose refresh sizes the box by it. The zoom therefore starts anew with each picture.
void frmImagingView::ShowPicture(std::unique_ptr<CDib> picture, bool grayscale, int step) {
  m_pBitmapOriginal = std::move(picture);
  // A step of 0 would give the picture no size, so it is raised to 1.
  m_nPictureStep = std::clamp(step, 1, 16);
  m_bIs8bitGrayScale = grayscale;
  ResetZoom();
  UpdateImage(m_model.Attributes());
}

void frmImagingView::ShowBlankImage() {
  // One byte per pixel, 255 being white; 640 x 480 takes 307200 bytes. The factors are widened
  // before multiplying so that the product is not computed as an int.
  const std::vector<std::uint8_t> white(
      static_cast<std::size_t>(m_crop.FullWidth()) * static_cast<std::size_t>(m_crop.FullHeight()), 255);
  auto blank = std::make_unique<CDib>();
  blank->CreateBWDibFromImageInMemory(white.data(), m_crop.FullWidth(), m_crop.FullHeight(), nullptr, false);
  m_bIsBlankImageOpen = true;
  ShowPicture(std::move(blank), true);
}

void frmImagingView::UpdateImage(const ImageSettingAttribute& attributes) {
  if (!m_pBitmapOriginal) {
    RefreshPicture();
    return;
  }
  // Processing alters the bitmap in place, so it works on a copy. Pictures not marked as 8-bit
  // grey are shown as they are, and a failed processing drops the copy.
  m_pBitmap = std::make_unique<CDib>(m_pBitmapOriginal.get());
  if (m_bIs8bitGrayScale) {
    CImageProcessing processing;
    if (processing.ApplyImageSettings(m_pBitmap.get(), attributes) == nullptr) m_pBitmap.reset();
  }
  RefreshPicture();
}

// The state of the previous picture is cleared first, so a file that cannot be opened leaves no
// name behind for the destructor to store. Any status other than the three handled here ends in
// the blank picture.
void frmImagingView::ShowImage(const QString& file, int openStatus, const QString& convertedBitmap) {
  m_bIsTakenFromDevice = false;
  m_bIs8bitGrayScale = false;
  m_pStrOpenFileName.clear();
  std::unique_ptr<CDib> picture;
  if (openStatus == CImageProcessing::IMAGE_OPEN_KIM) {
    picture = ReadPictureFile(convertedBitmap);
    // The temporary bitmap is removed whether or not it could be read.
    if (!convertedBitmap.isEmpty()) QFile::remove(convertedBitmap);
  } else if (openStatus == CImageProcessing::IMAGE_8BIT_BMP_OPEN ||
             openStatus == CImageProcessing::IMAGE_OPEN_SUCCESSFULLY) {
    picture = ReadPictureFile(file);
  }
  if (!picture) {
    ShowBlankImage();
    if (m_settings.m_pLblImgPath != nullptr) m_settings.m_pLblImgPath->setText(QStringLiteral(" "));
    setWindowTitle(GetStringLiteral(QStringLiteral("IMG_IMG_BASELINE")));
  } else {
    if (m_settings.m_pLblImgPath != nullptr) m_settings.m_pLblImgPath->setText(file);
    setWindowTitle(file);
    m_bIsBlankImageOpen = false;
    m_bIsImageSaved = true;
    m_pStrOpenFileName = file;
    // Only the 8-bit status marks the picture as grey, so local processing is skipped for the
    // others, including a converted KIM file.
    ShowPicture(std::move(picture), openStatus == CImageProcessing::IMAGE_8BIT_BMP_OPEN);
  }
  DisplayCompressSize(m_model.Attributes());
}

void frmImagingView::ShowBaselineImage(std::shared_ptr<CDibDoc> document, const QString& bitmapFile) {
  if (!document || document->GetDib() == nullptr) return;
  ++m_nFramesReceived;
  if (m_bIsPreviewModeOn) {
    // Frames stream in: keep only the newest and show it when the window is free.
    m_pendingFrame = std::move(document);
    // At most one rendering is queued at a time. If three frames arrive before it runs, the first
    // queues it, the other two just replace the pending frame, and the counters read 3 received
    // and 1 shown.
    if (!m_bFrameScheduled) {
      m_bFrameScheduled = true;
      QMetaObject::invokeMethod(this, &frmImagingView::RenderPendingFrame, Qt::QueuedConnection);
    }
    return;
  }
  // Outside preview the picture is shown at once. A rendering still queued from preview then finds
  // no pending frame and returns.
  m_pendingFrame = std::move(document);
  RenderPendingFrame();
  Q_UNUSED(bitmapFile);
}

void frmImagingView::RenderPendingFrame() {
  // Cleared before the work starts, so a frame arriving during the rendering can queue the next
  // one.
  m_bFrameScheduled = false;
  // Moving leaves m_pendingFrame empty, which keeps the same frame from being shown twice.
  std::shared_ptr<CDibDoc> document = std::move(m_pendingFrame);
  if (!document) return;
  ++m_nFramesShown;
  m_pDibDoc = document;
  m_bIsTakenFromDevice = true;
  if (m_settings.m_pLblImgPath != nullptr) m_settings.m_pLblImgPath->clear();
  // A baseline capture is shown as grey with local processing and its subsampling step; a
  // snapshot, or any picture when the baseline flag is off, is shown as received.
  if (m_bIsBaseline && !m_bIsSnapShot) {
    m_bIsBlankImageOpen = false;
    m_bIsSnapShot = false;
    ShowPicture(std::make_unique<CDib>(document->GetDib()), true, document->m_nSubsample);
  } else {
    ShowProcessedImage(QString(), document->GetDib());
    m_bIs8bitGrayScale = false;
  }
  // Set after the display calls, so a new device picture counts as unsaved on either path.
  m_bIsImageSaved = false;
  DisplayCompressSize(m_model.Attributes());
}

void frmImagingView::ShowProcessedImage(const QString& bitmapFile, const CDib* picture) {
  // A picture passed in takes precedence over the file. If neither yields one, the user is told
  // and the picture on display stays.
  std::unique_ptr<CDib> copy = picture != nullptr ? std::make_unique<CDib>(picture) : ReadPictureFile(bitmapFile);
  if (!copy) {
    ShowMessage(GetStringLiteral(QStringLiteral("IMG_CORRPUT_IMAGE")),
                GetStringLiteral(QStringLiteral("CMN_MSG_TITLE")));
    return;
  }
  m_bIsBlankImageOpen = false;
  // The picture received becomes the one every later rendering starts from.
  ShowPicture(std::move(copy), false);
  // The arrival of the picture ends snapshot mode, so the button gets its original text back.
  if (m_bIsSnapShot) {
    m_bIsSnapShot = false;
    if (m_settings.m_pBtnSnapShot != nullptr) m_settings.m_pBtnSnapShot->setText(QStringLiteral("Snapshot"));
  }
  setFocus();
  raise();
}

QImage frmImagingView::get_CurrentImage() const {
  const CDib* shown = ShownPicture();
  if (shown == nullptr || !shown->HasPixels()) return {};
  // The deep copy stays valid after the next rendering replaces the bitmap it came from.
  return shown->AsImage().copy();
}

bool frmImagingView::SaveImageToDisk(const QString& file, int typeCode) {
  // Without a device document, the picture came from a file or is the blank one, and it is saved
  // from the view's own bitmaps.
  if (!m_pDibDoc) return SaveImageInBMPAndJPEG(file, typeCode);
  if (m_pDibDoc->SaveImageIn(file, typeCode) != 1) {
    ShowMessage(m_pDibDoc->ErrorText(), GetStringLiteral(QStringLiteral("CMN_MSG_TITLE")));
    return false;
  }
  m_bIsImageSaved = true;
  if (m_settings.m_pLblImgPath != nullptr) m_settings.m_pLblImgPath->setText(file);
  setWindowTitle(file);
  return true;
}

bool frmImagingView::SaveImageInBMPAndJPEG(const QString& file, int typeCode) {
  QString error;
  // The picture with the processing chosen, but without the JPEG quality preview shown over it: saving that would
  // lose the picture's own grey levels.
  std::unique_ptr<CDib> kept;
  if (m_bIs8bitGrayScale && m_pBitmapOriginal) {
    kept = std::make_unique<CDib>(m_pBitmapOriginal.get());
    CImageProcessing processing;
    if (processing.ApplyImageSettings(kept.get(), m_model.Attributes(), false) == nullptr) kept.reset();
  }
  // If the processing fails, or the picture is not grey, the bitmap on display is saved instead.
  const CDib* shown = kept ? kept.get() : ShownPicture();
  if (shown == nullptr || !SavePictureFile(*shown, file, typeCode, &error)) {
    // The error text is still empty when there was no picture, because SavePictureFile is then not
    // called; the general message takes its place.
    ShowMessage(error.isEmpty() ? GetStringLiteral(QStringLiteral("IMG_NO_IMG_TO_PRINT")) : error,
                GetStringLiteral(QStringLiteral("CMN_MSG_TITLE")));
    return false;
  }
  m_bIsImageSaved = true;
  if (m_settings.m_pLblImgPath != nullptr) m_settings.m_pLblImgPath->setText(file);
  return true;
}

void frmImagingView::SetCropRectangle(int width, int height) {
  // Sizes of zero or less become 1, and the crop and the zoom get the same limited size so that
  // they agree on the full image.
  m_nImagerWidth = std::max(width, 1);
  m_nImagerHeight = std::max(height, 1);
  m_crop.SetCropRectangle(m_nImagerWidth, m_nImagerHeight);
  m_zoom.SetFull({m_nImagerWidth, m_nImagerHeight});
  RefreshPicture();
  DisplayCompressSize(m_model.Attributes());
}

void frmImagingView::SetPanelCursor(bool processing) {
  const QCursor cursor(processing ? Qt::WaitCursor : Qt::ArrowCursor);
  setCursor(cursor);
  m_pnlImageView->setCursor(cursor);
  // The box has a cursor of its own once the pointer has hovered over it, so setting the view's
  // cursor alone would not show there.
  m_picImageView->setCursor(cursor);
}

// --- crop editing and zoom -----------------------------------------------------------------------------------------

namespace {

Qt::CursorShape CursorShape(CCropRectangle::MouseCursor cursor) {
  switch (cursor) {
    case CCropRectangle::WE:
      return Qt::SizeHorCursor;
    case CCropRectangle::NS:
      return Qt::SizeVerCursor;
    case CCropRectangle::NWSE:
      return Qt::SizeFDiagCursor;
    case CCropRectangle::NESW:
      return Qt::SizeBDiagCursor;
    case CCropRectangle::Normal:
      break;
  }
  return Qt::ArrowCursor;
}

}  // namespace

void frmImagingView::OnPictureMouseDown(QPointF position, Qt::MouseButton button) {
  m_MouseButton = button;
  // The line under the pointer now, not the one last hovered: while a capture is awaited the hover is not followed,
  // and a press on a line must still not zoom.
  const CCropRectangle::Hit hit =
      m_crop.HitTest(position.x(), position.y(), CCropRectangle::kGrip / std::max(m_zoom.ScaleX(), 0.01));
  // Recorded before the early return, because OnPictureMouseUp relies on it even when dragging is
  // blocked.
  m_bPressedOnLine = hit.canMove != CCropRectangle::None;
  if (m_bIsPreviewModeOn || m_bIsImageProcessingOn) return;
  m_hover = hit;
  m_crop.BeginDrag(m_hover);
}

void frmImagingView::OnPictureMouseMove(QPointF position) {
  if (m_bIsPreviewModeOn || m_bIsImageProcessingOn) return;
  if (m_crop.IsDragging()) {
    // Crop lines lie on whole pixels, so the position is rounded: 10.6 becomes 11.
    m_crop.MoveSelectedLines(static_cast<int>(std::lround(position.x())), static_cast<int>(std::lround(position.y())));
    m_picImageView->update();
    // The size display is renewed during the drag as the crop changes.
    DisplayCompressSize(m_model.Attributes());
    return;
  }
  m_hover = m_crop.HitTest(position.x(), position.y(), CCropRectangle::kGrip / std::max(m_zoom.ScaleX(), 0.01));
  m_picImageView->setCursor(CursorShape(m_hover.cursor));
}

void frmImagingView::OnPictureMouseUp(QPointF /*position*/) {
  // The drag ends before any zoom, and the pressed flag is cleared last, since it decides between
  // the two.
  m_crop.EndDrag();
  // A click away from the crop lines zooms: in with the left button, out with the right.
  if (!m_bPressedOnLine) {
    if (m_MouseButton == Qt::LeftButton) ZoomInZoomOut(true);
    if (m_MouseButton == Qt::RightButton) ZoomInZoomOut(false);
  }
  m_bPressedOnLine = false;
}

void frmImagingView::OnPictureMouseLeave() {
  m_crop.EndDrag();
}

void frmImagingView::ImageZoomIn() {
  m_MouseButton = Qt::LeftButton;
  ZoomInZoomOut(true);
}

void frmImagingView::ImageZoomOut() {
  m_MouseButton = Qt::RightButton;
  ZoomInZoomOut(false);
}

void frmImagingView::ZoomInZoomOut(bool in) {
  if (m_bIsPreviewModeOn) return;
  // The box is resized and redrawn only when the zoom accepts the step.
  if (in ? m_zoom.ZoomIn() : m_zoom.ZoomOut()) RefreshPicture();
}

// --- menus ---------------------------------------------------------------------------------------------------------

void frmImagingView::MnuImgPortSettingsWindow_Click() {
  m_bPortSettingsChecked = !m_bPortSettingsChecked;
  emit m_pEventHandler(this, m_bPortSettingsChecked ? EV_SHOW_PORT_SETTING_WINDOW : EV_HIDE_PORT_SETTING_WINDOW);
}

bool frmImagingView::PrintImage() {
  // Made on first use and shared with the print preview, so both work with the same options
  // object.
  if (!m_pPrintOptions) m_pPrintOptions = std::make_unique<CPrintOptions>(this);
  return RunPrint(*m_pPrintOptions, get_CurrentImage(), false);
}

void frmImagingView::mnuImgPrintPreview_Click() {
  if (!m_pPrintOptions) m_pPrintOptions = std::make_unique<CPrintOptions>(this);
  RunPrint(*m_pPrintOptions, get_CurrentImage(), true);
}

bool frmImagingView::RunPrint(CPrintOptions& printer, const QImage& picture, bool preview) {
  printer.m_bFromConfigure = false;
  if (preview) {
    printer.ImagePreview(picture);
    // A preview reports true without regard to whether anything was printed; only the print path
    // returns the printer's result.
    return true;
  }
  return printer.PrintImage(picture);
}

QString frmImagingView::AskFileName(bool save, const QString& title, const QStringList& filters, int* filterIndex) {
  return PromptImageFile(this, save, title, filters, filterIndex);
}

void frmImagingView::ShowMessage(const QString& text, const QString& title) {
  QMessageBox::information(this, title, text);
}

void frmImagingView::closeEvent(QCloseEvent* event) {
  // The view lives as long as the main window; the module only hides it.
  if (m_bIsMainFormClosing) {
    event->accept();
  } else {
    event->ignore();
  }
}
