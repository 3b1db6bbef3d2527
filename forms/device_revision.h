// DeviceRevision: a fixed window titled "DeviceRevision" that shows the program's product picture and nothing else.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class DeviceRevision : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 608;
  static constexpr int kHeight = 317;

  explicit DeviceRevision(QWidget* parent = nullptr);

  // The picture behind the window: the product picture below ApplicationHome.
  [[nodiscard]] static QString PicturePath();
  // The picture as loaded; null when the file is missing, and the window is then plain.
  [[nodiscard]] const QImage& Picture() const { return m_picture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_picture;
};
