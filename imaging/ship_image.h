// CShipImage: sends a picture to the imager. The device is told with the menu command "imgput" + frame buffer + "N."
// and, once it has accepted it, receives the 36-character image-transfer header and the grey KIM stream of the
// rectangle, one byte per write, each write waiting until its byte has left and reported as progress (transfer type
// 38). The writes go straight to the port on the calling thread while the worker is kept off it.
#pragma once

#include <QRect>
#include <QString>

class CDib;
class CKim;
class DeviceLink;

class CShipImage {
 public:
  // Ships through `link` (the program's link when null), which must outlive the object.
  explicit CShipImage(DeviceLink* link = nullptr);

  // Ships a KIM image as it is, any other bitmap as a KIM image of its grey picture. The rectangle's right and bottom
  // are the edges just past it. 1 when the device accepted the announcement and every byte was written; 0 otherwise
  // (nothing after a refused announcement, nothing after the first failed write).
  int SendImageData(CDib* image, QRect rectangle, int step, int bufferNumber);
  int ShipKim(CKim* image, int left, int top, int right, int bottom, int step, int bufferNumber);

  // After a success, the text to show the user (IMG_SHIP_IMAGE_SUCCESS); after a failure, what went wrong, for the
  // log (the window shows its own message).
  [[nodiscard]] const QString& ResultText() const { return m_strResult; }
  // The title of the box that shows the success text (IMG_SHIP_IMAGE_TITLE).
  [[nodiscard]] static QString SuccessTitle();

 private:
  int Fail(const char* why);

  DeviceLink& m_link;
  QString m_strResult;
};
