// The DeviceRevision window: its fixed frame, its title and the product picture that fills it.
#include "forms/device_revision.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/qtsupport/widget_test_support.h"

namespace {

// Points the settings at files in a temporary directory of its own, so a test neither reads nor
// changes the settings of the machine it runs on. The fixture writes system.ini but only names
// user.ini.
class DeviceRevisionWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    Install(qgetenv("IMVARA_SOURCE_DIR") + "/data");
  }
  // May be called again within a test: opening with WriteOnly empties the file, so the later home
  // replaces the earlier one. It has to run before the window is constructed, because the
  // constructor loads the picture.
  void Install(const QByteArray& home) {
    QFile system(m_dir.filePath("system.ini"));
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    system.write("ApplicationHome=\"" + home + "\"\n");
    system.close();
    qputenv("IMVARA_SYSTEM_SETTINGS", m_dir.filePath("system.ini").toUtf8());
    qputenv("IMVARA_USER_SETTINGS", m_dir.filePath("user.ini").toUtf8());
  }
  QTemporaryDir m_dir;
};

TEST_F(DeviceRevisionWindow, IsAFixedWindowFilledByTheProductPicture) {
  DeviceRevision window;
  EXPECT_EQ(window.windowTitle(), "DeviceRevision");
  EXPECT_EQ(window.size(), QSize(608, 317));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_FALSE(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window.children().isEmpty() || window.findChildren<QWidget*>().isEmpty()) << "no other content";
  ASSERT_FALSE(window.Picture().isNull()) << DeviceRevision::PicturePath().toStdString();

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QImage shown = widgettest::GrabToPng(window, "device_revision").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(608, 317));
  // Covered to its edges, and the picture's middle in the window's middle.
  const QRgb plain = window.palette().color(QPalette::Window).rgb();
  for (const QPoint at : {QPoint(0, 0), QPoint(607, 0), QPoint(0, 316), QPoint(607, 316)})
    EXPECT_NE(shown.pixel(at), plain) << at.x() << "," << at.y();
  // The picture in its own proportions, cut evenly where it does not fit: the same as the picture scaled to cover.
  const QImage covered = window.Picture()
                             .scaled(608, 317, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
  // The same centred cut as in the paint code, taken after scaling instead of before it: a covered
  // width of 800 gives an offset of 96.
  const QImage expected = covered.copy((covered.width() - 608) / 2, (covered.height() - 317) / 2, 608, 317);
  qint64 difference = 0;
  for (int y = 0; y < 317; ++y)
    for (int x = 0; x < 608; ++x) {
      const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
      difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  // The sum runs over three colour channels, so a limit of 12 allows about 4 steps per channel.
  // This leaves room for the two ways of smoothing to differ slightly, while a shifted or
  // stretched picture should exceed it.
  EXPECT_LT(difference / (608 * 317), 12) << "mean difference per pixel";
}

TEST_F(DeviceRevisionWindow, WithoutItsPictureIsPlain) {
  // Replaces the home set in SetUp by the temporary directory, which holds no config/bitmaps
  // folder, so the load fails.
  Install(m_dir.path().toUtf8());
  DeviceRevision window;
  EXPECT_TRUE(window.Picture().isNull());
  const QImage shown = widgettest::GrabToPng(window, "device_revision_plain").convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.pixel(304, 158), window.palette().color(QPalette::Window).rgb());
}

}  // namespace
