/*
 * Shows one picture in a scrolling window and follows the mouse over it. A picture comes in
 * through ChildForm_Load or OpenImageFromDevice, is kept as loaded in m_Bitmap, and passes through
 * SetPicture into m_Img, the 32-bit copy that is painted. The inner picture widget forwards its
 * mouse events: a click zooms, a drag builds a ship command, and a move updates the status panels.
 * The colour readout switches between m_Img and a capture of the painted widget, so whatever
 * changes the picture or zoom must first drop the capture. Closing may ask to save, then ends
 * device captures and removes the window's menu entry.
 */
#include "imaging/child_form.h"

#include <algorithm>

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

#include "imaging/dib.h"
#include "imaging/dib_doc.h"
#include "imaging/image_processing.h"
#include "imaging/image_save_formats.h"
#include "imaging/image_tracker.h"
#include "imaging/image_window_host.h"
#include "imaging/picture_files.h"
#include "imaging/ship_image.h"
#include "model/device_link.h"
#include "services/application_settings.h"

// Shared by the windows and raised once for each successful paste, so pasted pictures get distinct
// names.
int ChildForm::m_ChildWndSequence = 0;

namespace {}  // namespace

// The picture at its zoom, with the rectangle being dragged; hands the mouse to the window.
class CChildPicture : public QWidget {
 public:
  explicit CChildPicture(ChildForm* form) : QWidget(form), m_form(form) {
    // Moves must arrive with no button held too, or the position and colour readout would follow
    // the mouse only during a drag.
    setMouseTracking(true);
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the exposed
    // area itself before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    if (!m_form->m_Img.isNull()) {
      // Without smoothing, enlarged pixels keep their own colours instead of blends with their
      // neighbours, which matters because the readout can be taken from the painted picture.
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      painter.drawImage(QRect(QPoint(0, 0), m_form->m_zoom.Displayed()), m_form->m_Img);
    }
    // A press that has not moved yet has equal points and draws no rectangle.
    if (m_form->m_bDragging && m_form->m_prevPoint != m_form->m_downPoint) {
      // Black dashes over white, so the rectangle shows on any picture.
      const QRect rect = QRect(m_form->m_downPoint, m_form->m_prevPoint).normalized();
      painter.setPen(QPen(Qt::white, 1));
      painter.drawRect(rect);
      painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
      painter.drawRect(rect);
    }
  }
  // The base handler is not called, so the press stays accepted and does not travel on to
  // ChildForm::mousePressEvent, which would zoom a second time.
  void mousePressEvent(QMouseEvent* event) override {
    m_form->OnPictureDown(event->position().toPoint(), event->button());
  }
  void mouseMoveEvent(QMouseEvent* event) override { m_form->OnPictureMove(event->position().toPoint()); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    m_form->OnPictureUp(event->position().toPoint(), event->button());
  }
  void leaveEvent(QEvent*) override { m_form->OnPictureLeave(); }

 private:
  ChildForm* m_form;
};

// Only records the file; reading it waits for ChildForm_Load, so a caller can still set
// m_strFileName before the window is shown.
ChildForm::ChildForm(const QString& path, DOCTYPE type, ImageWindowHost* host, QWidget* parent, DeviceLink* link)
    : ChildForm(host, parent, link) {
  m_strFilePath = path;
  m_docType = type;
  m_bIsImageSaved = true;
}

// The link is held as a reference and used again in closeEvent, so it has to live at least until
// the window has closed.
ChildForm::ChildForm(ImageWindowHost* host, QWidget* parent, DeviceLink* link)
    : QWidget(parent), m_link(link != nullptr ? *link : FacadeDeviceLink::Instance()), m_host(host) {
  setWindowTitle(QStringLiteral("Imaging - Auxiliary"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_picDisplayImg = new CChildPicture(this);
  m_picDisplayImg->resize(80, 48);
  m_scroll->setWidget(m_picDisplayImg);
  layout->addWidget(m_scroll);
  resize(115, 70);
}

ChildForm::~ChildForm() = default;

QWidget* ChildForm::Picture() const {
  return m_picDisplayImg;
}

void ChildForm::SetStatus(int panel, const QString& text) {
  if (m_host != nullptr) m_host->SetStatusText(panel, text);
}

QString ChildForm::ZoomText() const {
  return CApplicationSettings::GetStringLiteral("CMN_ZOOM") + QLatin1Char(':') + QString::number(m_zoom.Percent()) +
         QLatin1Char('%');
}

// m_Img has to be set before ForgetCapture, which points the readout at it. Without resetZoom both
// the zoom and the window size stay as they are, so the caller may pass false only when the new
// image has the size the zoom already works with.
void ChildForm::SetPicture(const QImage& image, bool resetZoom) {
  m_Img = image.convertToFormat(QImage::Format_RGB32);
  ForgetCapture();
  if (resetZoom) {
    m_zoom.Reset(m_Img.size());
    FitWindow();
  }
  m_picDisplayImg->update();
}

void ChildForm::FitWindow() {
  // An empty picture still gets a widget of one pixel.
  m_picDisplayImg->resize(m_zoom.Displayed().expandedTo({1, 1}));
  // A pixel to spare on each side keeps a picture that fits from showing scroll bars.
  QSize wanted = m_zoom.Displayed() + QSize(2, 2);
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    // What the frame adds around this widget, its borders and caption, measured from the current
    // sizes. Before the first showing this can be wrong, which is why showEvent fits the window
    // again.
    const QSize extra = frame->size() - size();
    // Wide enough for the caption and the frame's buttons, whatever the picture's size.
    QSize outer = (wanted + extra).expandedTo(QSize(220, 0));
    // A picture larger than what is left of the document area scrolls inside a window that fits it.
    if (QMdiArea* area = frame->mdiArea()) {
      const QSize room = area->viewport()->size() - QSize(frame->x(), frame->y());
      // The room runs from the frame's top left corner to the edge of the area, but never counts
      // as less than 160 x 120. In a viewport of 800 x 600, a frame at (100, 50) may grow to 700 x
      // 550; at (750, 580) it may still be 160 x 120.
      outer = outer.boundedTo(room.expandedTo(QSize(160, 120)));
    }
    frame->resize(outer);
  } else {
    resize(wanted);
  }
}

// Picks the source in a fixed order: a device image already held, then the file path, then the
// clipboard. On failure m_bLoaded stays false, so a later call tries again; after a success,
// further calls return at once.
bool ChildForm::ChildForm_Load() {
  if (m_bLoaded) return true;
  const QString title = QStringLiteral("Child form");
  if (m_bIsOpenFromDevice && m_Bitmap) {
    // OpenImageFromDevice has shown the picture.
  } else if (!m_strFilePath.isEmpty()) {
    if (m_strFileName.isEmpty()) {
      m_strFileName = m_docType == BARCODE ? m_strFilePath : QFileInfo(m_strFilePath).fileName();
    }
    if (m_docType == KIM) {
      CImageProcessing processing;
      if (processing.OpenKimImage(m_strFilePath)) m_Bitmap = ReadPictureFile(processing.TemporaryBitmapFile());
      // The temporary bitmap is removed whether or not the KIM file could be opened, and only
      // after ReadPictureFile has finished with it.
      if (!processing.TemporaryBitmapFile().isEmpty()) QFile::remove(processing.TemporaryBitmapFile());
    } else {
      m_Bitmap = ReadPictureFile(m_strFilePath);
    }
    if (!m_Bitmap) {
      ShowMessage(CApplicationSettings::GetStringLiteral("IMG_CORRPUT_IMAGE") + QStringLiteral(" ") + m_strFilePath,
                  title);
      return false;
    }
  } else {
    auto pasted = std::make_unique<CDib>();
    if (!pasted->PasteFromClipboard()) {
      ShowMessage(CApplicationSettings::GetStringLiteral("CMN_DATA_UNAVAILABLE"), title);
      return false;
    }
    // Counted only once the paste has worked, so a failed attempt uses up no number.
    ++m_ChildWndSequence;
    m_strFileName = QStringLiteral("Child Form") + QString::number(m_ChildWndSequence) + QString(10, QLatin1Char(' '));
    m_docType = CLIPBOARD;
    m_Bitmap = std::move(pasted);
  }
  m_bLoaded = true;
  if (!m_bIsOpenFromDevice) {
    SetPicture(m_Bitmap->AsImage(), true);
    if (m_docType == BARCODE) MagnifyBarCode();
    setWindowTitle(m_strFileName);
    // The entry is registered under m_strFileName, and Closed removes it by the same name. The
    // name must therefore not change while the window is open; saving changes only the caption.
    if (m_host != nullptr) m_host->AddWindowEntry(this, m_strFileName);
  }
  SetStatus(4, m_zoom.Percent() == 100 ? QStringLiteral("100%") : ZoomText());
  return true;
}

void ChildForm::MagnifyBarCode() {
  // A symbol drawn with a few pixels per module is too small for a scanner held to the screen: it is shown in whole
  // multiples until it is at least this many pixels across.
  constexpr int kReadableSide = 240;
  const QSize image = m_zoom.Image();
  const int side = std::max(image.width(), image.height());
  if (side <= 0 || side >= kReadableSide) return;
  // Rounds the factor up: a side of 50 gives (240 + 49) / 50 = 5 and is shown 250 pixels across,
  // and 60 gives 4 and exactly 240. The window is fitted again only if the zoom accepts the
  // factor.
  if (m_zoom.Magnify((kReadableSide + side - 1) / side)) FitWindow();
}

void ChildForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window marked as coming from the device waits for OpenImageFromDevice. Loading it here with
  // no picture and no path would fall through to the clipboard.
  if (!m_bLoaded && !m_bIsOpenFromDevice) {
    ChildForm_Load();
  } else if (m_bLoaded) {
    // A frame sized before it was first shown did not yet know its own borders.
    FitWindow();
  }
}

// Takes the pixels from the document if it has them and reads the bitmap file otherwise, so the
// document may be null. The members change only after a picture has been obtained; on failure the
// window keeps its earlier picture, document and flags.
bool ChildForm::OpenImageFromDevice(std::shared_ptr<CDibDoc> document, const QString& bitmapFile) {
  std::unique_ptr<CDib> picture;
  if (document && document->GetDib() != nullptr && document->GetDib()->HasPixels()) {
    picture = std::make_unique<CDib>(document->GetDib());
  } else {
    picture = ReadPictureFile(bitmapFile);
  }
  if (!picture) {
    ShowMessage(CApplicationSettings::GetStringLiteral("CMN_CHILDFORM_DEVICE_FAIL"), QString());
    return false;
  }
  m_pDibDoc = std::move(document);
  m_Bitmap = std::move(picture);
  // A preview stream keeps the window's size and zoom.
  const bool preview = m_host != nullptr && m_host->IsPreviewModeActive();
  // During a preview the zoom survives only while the frame size stays the same. Going from 640 x
  // 480 to 1280 x 800 resets it, because the zoom's sizes would no longer match the picture.
  SetPicture(m_Bitmap->AsImage(), !preview || m_zoom.Image() != m_Bitmap->GetDimensions());
  m_bIsOpenFromDevice = true;
  // Makes closeEvent ask about saving; each newly received image sets it again, even if the one
  // before was saved.
  m_bIsImageSaved = false;
  m_bLoaded = true;
  SetStatus(4, ZoomText());
  return true;
}

// Needs the device document, which does the writing and supplies the error text; a result of 1
// means success. Only then is the image marked as saved, so a failed attempt still leads to the
// question on closing.
bool ChildForm::SaveImageToDisk(const QString& file, int format) {
  if (!m_pDibDoc || m_pDibDoc->SaveImageIn(file, format) != 1) {
    ShowMessage(
        m_pDibDoc ? m_pDibDoc->ErrorText() : CApplicationSettings::GetStringLiteral("IMG_INVALID_FILE_FOR_SAVE"),
        CApplicationSettings::GetStringLiteral("CMN_MSG_TITLE"));
    return false;
  }
  m_bIsImageSaved = true;
  setWindowTitle(file);
  return true;
}

bool ChildForm::SaveImageInBMPAndJPEG(const QString& file, int format) {
  QString error;
  if (!m_Bitmap || !SavePictureFile(*m_Bitmap, file, format, &error)) {
    ShowMessage(error.isEmpty() ? CApplicationSettings::GetStringLiteral("IMG_INVALID_FILE_FOR_SAVE") : error,
                CApplicationSettings::GetStringLiteral("CMN_MSG_TITLE"));
    ShowMessage(QStringLiteral("Error Occurred while saving the file"),
                CApplicationSettings::GetStringLiteral("CMN_MSG_TITLE"));
    return false;
  }
  m_bIsImageSaved = true;
  setWindowTitle(file);
  return true;
}

bool ChildForm::SaveImageAsFileName() {
  // A device image that came only from its bitmap file has no document, so it gets the filters and
  // the save path of an ordinary picture. The same flag must be used for the filters and for
  // Choose, since the index refers to that list.
  const bool fromDevice = m_bIsOpenFromDevice && m_pDibDoc;
  const QStringList filters = CImageSaveFormats::Filters(CImageSaveFormats::Dialog::ImageWindow, fromDevice);
  int index = 0;
  const QString name = AskSaveFileName(filters, &index);
  if (name.isEmpty()) return false;
  const auto choice = CImageSaveFormats::Choose(CImageSaveFormats::Dialog::ImageWindow, fromDevice, index, name);
  if (!choice) {
    ShowMessage(CApplicationSettings::GetStringLiteral("IMG_FILE_FORMAT_NOT_SUPPORTED"),
                CApplicationSettings::GetStringLiteral("CMN_MSG_TITLE"));
    return false;
  }
  return fromDevice ? SaveImageToDisk(choice->path, choice->format)
                    : SaveImageInBMPAndJPEG(choice->path, choice->format);
}

void ChildForm::UpdateZoomWindow(ZOOMTYPE type) {
  m_zoom.Update(type);
  // A capture at the old zoom no longer shows what is under the cursor.
  ForgetCapture();
  FitWindow();
  SetStatus(4, ZoomText());
  m_picDisplayImg->repaint();
}

void ChildForm::mousePressEvent(QMouseEvent* event) {
  // Beside the picture: left zooms in, right zooms out.
  if (event->button() == Qt::LeftButton) UpdateZoomWindow(CChildFormZoom::ZOOMIN);
  if (event->button() == Qt::RightButton) UpdateZoomWindow(CChildFormZoom::ZOOMOUT);
}

// Distinguishes no picture, a point outside it, and a real pixel. m_Img has no alpha of its own,
// so A reads 255: pure red gives "Color [A=255, R=255, G=0, B=0]".
QString ChildForm::ColorText(QPoint pixel) const {
  if (m_Img.isNull()) return CApplicationSettings::GetStringLiteral("CMN_DATA_UNAVAILABLE");
  if (!m_Img.rect().contains(pixel)) return QStringLiteral("Color [White]");
  const QColor c = m_Img.pixelColor(pixel);
  return QStringLiteral("Color [A=%1, R=%2, G=%3, B=%4]").arg(c.alpha()).arg(c.red()).arg(c.green()).arg(c.blue());
}

void ChildForm::OnPictureDown(QPoint pos, Qt::MouseButton button) {
  m_downPoint = m_prevPoint = pos;
  m_downButton = button;
  m_bDragging = true;
  m_picDisplayImg->update();
}

void ChildForm::OnPictureMove(QPoint pos) {
  SetStatus(4, ZoomText());
  const bool inside = QRect(QPoint(0, 0), m_zoom.Displayed()).contains(pos);
  const QPoint pixel = m_zoom.ToImagePixel(pos);
  SetStatus(2, QStringLiteral("( %1,%2 )").arg(pixel.x()).arg(pixel.y()));
  // The point (-1, -1) lies outside the image by design, which selects the fixed text for
  // positions beside the picture.
  SetStatus(3, inside ? ReadoutAt(pos) : ColorText(QPoint(-1, -1)));
  m_prevPoint = pos;
  if (m_bDragging) m_picDisplayImg->update();
}

void ChildForm::OnPictureUp(QPoint pos, Qt::MouseButton button) {
  // Worked out before m_bDragging is cleared. Releasing on the very point of the press counts as a
  // click, however far the mouse went in between.
  const bool dragged = m_bDragging && pos != m_downPoint;
  m_bDragging = false;
  m_picDisplayImg->update();
  // Afterwards the readout reads the picture as shown, without the drag rectangle.
  const auto capture = qScopeGuard([this] {
    const QSize shown = m_picDisplayImg->size();
    m_tempbitmap = CImageTracker::CaptureScreen(m_picDisplayImg, shown.width(), shown.height());
    m_bTempIsShown = !m_tempbitmap.isNull();
    if (!m_bTempIsShown) ForgetCapture();
  });
  if (!dragged) {
    if (button == Qt::LeftButton) UpdateZoomWindow(CChildFormZoom::ZOOMIN);
    if (button == Qt::RightButton) UpdateZoomWindow(CChildFormZoom::ZOOMOUT);
    return;
  }
  // The corners in the image's own pixels, in the order they were dragged.
  const QPoint from = m_zoom.ToImagePixel(m_downPoint);
  const QPoint to = m_zoom.ToImagePixel(pos);
  // Dragging from image pixel (10, 20) to (100, 80) gives "IMGSHP10L20T100R80B1S". The command is
  // kept for LastCommand even when no command window is there to receive it.
  m_strLastCommand = QStringLiteral("IMGSHP%1L%2T%3R%4B1S").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y());
  if (!m_bIsOpenFromImaging && SearchCommandCenter()) SearchForComboCtrlInCommandCenter(m_strLastCommand);
}

void ChildForm::ForgetCapture() {
  // QImage shares its pixels until one side changes, so this assignment does not duplicate the
  // picture.
  m_tempbitmap = m_Img;
  m_bTempIsShown = false;
}

QString ChildForm::ReadoutAt(QPoint pos) const {
  // The two sources use different coordinates: m_Img needs the point converted back through the
  // zoom, while the capture has the widget's size and takes it unchanged.
  if (!m_bTempIsShown) return ColorText(m_zoom.ToImagePixel(pos));
  if (!m_tempbitmap.rect().contains(pos)) return QStringLiteral("Color [White]");
  const QColor c = m_tempbitmap.pixelColor(pos);
  return QStringLiteral("Color [A=%1, R=%2, G=%3, B=%4]").arg(c.alpha()).arg(c.red()).arg(c.green()).arg(c.blue());
}

void ChildForm::OnPictureLeave() {
  SetStatus(2, QStringLiteral(" "));
  SetStatus(3, QStringLiteral(" "));
}

bool ChildForm::SearchCommandCenter() {
  return m_host != nullptr && m_host->VisibleCommandCenter() != nullptr;
}

// True means that a combo box was found. A box that is not editable can only switch to an entry it
// already has, whereas an editable one takes the text as it is.
bool ChildForm::SearchForComboCtrlInCommandCenter(const QString& command) {
  QWidget* center = m_host != nullptr ? m_host->VisibleCommandCenter() : nullptr;
  auto* box = center != nullptr ? center->findChild<QComboBox*>() : nullptr;
  if (box == nullptr) return false;
  if (box->isEditable()) {
    box->setEditText(command);
  } else {
    box->setCurrentText(command);
  }
  return true;
}

// Keeps the main window's commands, the status panels and this window's menu check in step. Panels
// 1 to 3 are blanked either way, and panel 4 shows the zoom only while enabled.
void ChildForm::EnableOrDisable(bool enable) {
  if (m_host != nullptr) m_host->EnableImageCommands(enable);
  for (int panel = 1; panel <= 3; ++panel) SetStatus(panel, QStringLiteral(" "));
  SetStatus(4, enable ? ZoomText() : QString());
  if (m_host != nullptr) m_host->CheckWindowEntry(this, enable);
}

void ChildForm::ChildForm_Activated() {
  EnableOrDisable(true);
  SetStatus(4, ZoomText());
}

void ChildForm::ChildForm_Deactivate() {
  // The commands are switched off only while the host reports the scan module as active; the
  // panels are blanked regardless, so no stale position or colour remains.
  if (m_host != nullptr && m_host->IsScanModuleActive()) EnableOrDisable(false);
  for (int panel = 1; panel <= 4; ++panel) SetStatus(panel, QStringLiteral(" "));
}

bool ChildForm::ShipImageToSerialPort(int frameBuffer) {
  if (!m_Bitmap) {
    ShowMessage(CApplicationSettings::GetStringLiteral("SCN_CHILDFORM_SHIPIMAGE"), QString());
    return false;
  }
  CDib picture(m_Bitmap.get());
  CShipImage shipper(&m_link);
  const QSize size = picture.GetDimensions();
  // Ships the whole loaded picture from m_Bitmap, so neither the zoom nor a dragged rectangle
  // affects what the device receives.
  if (shipper.SendImageData(&picture, QRect(QPoint(0, 0), size), 1, frameBuffer) != 1) {
    ShowMessage(CApplicationSettings::GetStringLiteral("SCN_CHILDFORM_SHIPIMAGE"), QString());
    return false;
  }
  ShowMessage(shipper.ResultText(), CShipImage::SuccessTitle());
  return true;
}

QImage ChildForm::get_CurrentImage() const {
  // The deep copy gives the caller pixels of its own, which stay valid when the next device image
  // replaces m_Bitmap. Before anything is loaded the result is a null image.
  return m_Bitmap ? m_Bitmap->AsImage().copy() : m_Img;
}

ChildForm::Answer ChildForm::AskSaveBeforeClose() {
  const auto answer = QMessageBox::question(this, CApplicationSettings::GetStringLiteral("CMN_MSG_TITLE"),
                                            CApplicationSettings::GetStringLiteral("IMG_SAVE_MESSAGE"),
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) return Answer::Yes;
  if (answer == QMessageBox::No) return Answer::No;
  return Answer::Cancel;
}

QString ChildForm::AskSaveFileName(const QStringList& filters, int* filterIndex) {
  return PromptImageFile(this, true, QString(), filters, filterIndex);
}

void ChildForm::ShowMessage(const QString& text, const QString& title) {
  if (m_host != nullptr) {
    m_host->ShowMessage(this, text, title);
    return;
  }
  QMessageBox::information(this, title, text);
}

void ChildForm::closeEvent(QCloseEvent* event) {
  if (m_bIsOpenFromDevice && !m_bIsImageSaved) {
    // Brings a minimised or maximised frame back to its normal state, so the picture in question
    // can be seen behind the dialog.
    if (QWidget* frame = parentWidget()) frame->showNormal();
    raise();
    const Answer answer = AskSaveBeforeClose();
    // Cancel, or a save that did not happen, keeps the window and its picture.
    if (answer == Answer::Cancel || (answer == Answer::Yes && !SaveImageAsFileName())) {
      event->ignore();
      return;
    }
  }
  // Set after the answer No as well, so that closing the same window again does not repeat the
  // question.
  m_bIsImageSaved = true;
  // The device is asked about captures only within an open session. An armed snapshot and a
  // running preview are ended separately, because this window is going away. A cancelled close
  // returns earlier and leaves both running.
  if (m_link.IsSessionOpen()) {
    if (m_link.IsSnapshotArmed()) m_link.CancelSnapshot();
    if (m_link.IsPreviewOn()) m_link.SetPreview(false, 0, 0, 0);
  }
  event->accept();
  Closed();
}

void ChildForm::Closed() {
  if (m_host != nullptr) m_host->RemoveWindowEntry(m_strFileName);
  SetStatus(1, QStringLiteral(" "));
  SetStatus(3, QStringLiteral(" "));
  // A bar-code picture in a temporary file goes with its window; a user's own file never does.
  const QString path = m_strFilePath.trimmed();
  // All three conditions must hold before the file is deleted: a bar-code window, a path ending in
  // "tmp", and a file that still exists. A bar-code picture opened from a path ending in "bmp"
  // stays on disk.
  if (m_docType == BARCODE && path.endsWith(QLatin1String("tmp")) && QFileInfo::exists(path)) {
    m_Bitmap.reset();
    QFile::remove(path);
  }
}
