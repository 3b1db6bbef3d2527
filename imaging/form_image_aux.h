// FormImageAux: the Imaging module's second, simpler image window: a picture stretched in a scrolling panel, zoomed
// by 1.25 or 0.8 a step, saved as the device image or as the picture.
#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

class CDib;
class CDibDoc;
class QLabel;
class QScrollArea;

class FormImageAux : public QWidget {
 public:
  enum MouseButton { LeftButton = 0, MiddleButton = 1, RightButton = 2 };

  explicit FormImageAux(QWidget* parent = nullptr);
  ~FormImageAux() override;

  // A picture file; status 2 (a KIM file) shows the bitmap the opening wrote (convertedBitmap), deleted once read.
  bool ShowImage(const QString& file, int status, const QString& convertedBitmap = QString());
  [[nodiscard]] QImage get_CurrentImage() const;
  void ImageZoomIn();
  void ImageZoomOut();
  // As the image window's; failures are the caller's to tell (the text in *error).
  bool SaveImageToDisk(const QString& file, int format, QString* error);
  bool SaveImageInBMPAndJPEG(const QString& file, int format, QString* error);
  [[nodiscard]] QSize PictureSize() const;

  bool m_bIsImageSaved = false;
  bool m_bIsOpenFromDevice = false;
  std::shared_ptr<CDibDoc> m_pDibDoc;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Zoom();

  QScrollArea* m_panel = nullptr;
  QLabel* m_picture = nullptr;
  std::unique_ptr<CDib> m_dib;
  MouseButton m_MouseButton = LeftButton;
};
