// ChildForm: an image document window of the main window. It shows one picture (a bitmap or KIM file, a bar-code
// picture of the command window, an image received from the device, or a bitmap pasted from the clipboard), zooms in
// steps, reports the cursor position and the colour under it in the status bar, turns a rectangle dragged on the
// picture into an image-ship command in the command window, saves the picture or the device image, ships the picture
// to the device, and asks to save an unsaved device image before it closes.
//
// Positions on the picture are read in image pixels whatever the zoom. The window works without a host (no status bar,
// menus or command window) as well.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "imaging/image_zoom.h"

class CDib;
class CDibDoc;
class ImageWindowHost;
class QScrollArea;
class CChildPicture;
class DeviceLink;

class ChildForm : public QWidget {
  Q_OBJECT

 public:
  enum DOCTYPE { BARCODE = 0, KIM = 1, BITMAP = 2, CLIPBOARD = 3 };
  using ZOOMTYPE = CChildFormZoom::ZOOMTYPE;

  // A window for a file: a bitmap or KIM file, or a bar-code picture; saved, not from the device. Pictures are
  // shipped and captures ended through `link` (the program's link when null), which must outlive the window.
  ChildForm(const QString& path, DOCTYPE type, ImageWindowHost* host = nullptr, QWidget* parent = nullptr,
            DeviceLink* link = nullptr);
  // A window for a device image or a pasted bitmap; not saved, not from the device.
  explicit ChildForm(ImageWindowHost* host = nullptr, QWidget* parent = nullptr, DeviceLink* link = nullptr);
  ~ChildForm() override;
  ChildForm(const ChildForm&) = delete;
  ChildForm& operator=(const ChildForm&) = delete;

  // Loads the picture (the first showing does it too); false, with the user told, when it cannot be loaded.
  bool ChildForm_Load();
  // Shows an image the device sent: its document and the bitmap file written for it.
  bool OpenImageFromDevice(std::shared_ptr<CDibDoc> document, const QString& bitmapFile);
  // The device image saved by its document in an image format (0..9).
  bool SaveImageToDisk(const QString& file, int format);
  // The picture as BMP (8), JPEG (6) or KIM (0); any other format is refused and nothing is written.
  bool SaveImageInBMPAndJPEG(const QString& file, int format);
  // The window's own save dialog; false when cancelled or not saved.
  bool SaveImageAsFileName();
  // One zoom step.
  void UpdateZoomWindow(ZOOMTYPE type);
  // The main window's image commands, and this window's Window-menu check.
  void EnableOrDisable(bool enable);
  // Ships the picture into a frame buffer of the device; false, with the user told, on failure.
  bool ShipImageToSerialPort(int frameBuffer);
  // A copy of the picture.
  [[nodiscard]] QImage get_CurrentImage() const;
  // The visible command window; and the command put into its command box.
  bool SearchCommandCenter();
  bool SearchForComboCtrlInCommandCenter(const QString& command);
  // Activation by the main window's document area.
  void ChildForm_Activated();
  void ChildForm_Deactivate();

  // Fields other windows read and set. A name set before the window loads is its caption and Window-menu text;
  // otherwise loading names the window after its file.
  QString m_strFilePath;
  QString m_strFileName;
  DOCTYPE m_docType = BITMAP;
  bool m_bIsImageSaved = false;
  bool m_bIsOpenFromDevice = false;
  bool m_bIsOpenFromImaging = false;
  [[nodiscard]] CDibDoc* DibDoc() const { return m_pDibDoc.get(); }
  [[nodiscard]] int ZoomPercent() const { return m_zoom.Percent(); }
  [[nodiscard]] QSize ZoomSize() const { return m_zoom.Displayed(); }
  [[nodiscard]] QWidget* Picture() const;
  // The command the last drag built ("" when none).
  [[nodiscard]] const QString& LastCommand() const { return m_strLastCommand; }
  // The status text of the colour under a picture point (image pixels).
  [[nodiscard]] QString ColorText(QPoint pixel) const;
  // Where the colour readout is taken from: the picture itself, or after a drag or click on it the picture as shown
  // at its zoom (painted pixels).
  [[nodiscard]] const QImage& TrackedPicture() const { return m_tempbitmap; }
  // Clipboard windows made so far.
  static int m_ChildWndSequence;
  // The answers to the save question before an unsaved device image closes.
  enum class Answer { Yes, No, Cancel };

 protected:
  // Stand-ins for the user; tests override them.
  virtual Answer AskSaveBeforeClose();
  virtual QString AskSaveFileName(const QStringList& filters, int* filterIndex);
  virtual void ShowMessage(const QString& text, const QString& title);
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  DeviceLink& m_link;
  friend class CChildPicture;

  void SetPicture(const QImage& image, bool resetZoom);
  void FitWindow();
  void MagnifyBarCode();
  [[nodiscard]] QString ZoomText() const;
  void SetStatus(int panel, const QString& text);
  void OnPictureDown(QPoint pos, Qt::MouseButton button);
  void OnPictureMove(QPoint pos);
  void OnPictureUp(QPoint pos, Qt::MouseButton button);
  void OnPictureLeave();
  // The status text of the colour shown under a painted point.
  [[nodiscard]] QString ReadoutAt(QPoint pos) const;
  // The readout follows the picture itself until the next capture.
  void ForgetCapture();
  void Closed();

  ImageWindowHost* m_host = nullptr;
  QScrollArea* m_scroll = nullptr;
  CChildPicture* m_picDisplayImg = nullptr;
  std::shared_ptr<CDibDoc> m_pDibDoc;
  std::unique_ptr<CDib> m_Bitmap;  // the picture as loaded
  QImage m_Img;                    // what is painted
  QImage m_tempbitmap;             // what the colour readout reads
  bool m_bTempIsShown = false;     // m_tempbitmap is a capture of the painted picture, not m_Img
  CChildFormZoom m_zoom;
  bool m_bLoaded = false;
  bool m_bDragging = false;
  QPoint m_downPoint;  // painted pixels
  QPoint m_prevPoint;
  Qt::MouseButton m_downButton = Qt::NoButton;
  QString m_strLastCommand;
};
