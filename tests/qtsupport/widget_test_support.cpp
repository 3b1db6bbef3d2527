/*
 * Registers a global test environment that owns the QApplication, and gives tests helpers to
 * picture and click widgets. GrabToPng passes its image to SaveToPng, which asks GrabDir for the
 * folder on each save.
 */
#include "tests/qtsupport/widget_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace {

// QApplication keeps referring to argc and argv, so they must outlive it and cannot be locals of
// SetUp.
int g_argc = 1;
char g_arg0[] = "imvara_widget_test";
char* g_argv[] = {g_arg0, nullptr};

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { m_app = std::make_unique<QApplication>(g_argc, g_argv); }
  void TearDown() override { m_app.reset(); }

 private:
  std::unique_ptr<QApplication> m_app;
};

// An object library: this registration is linked into every test program that uses the support.
[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

namespace widgettest {

QString GrabDir() {
  QString dir = qEnvironmentVariable("IMVARA_GRAB_DIR");
  // A variable set to an empty string counts as unset.
  if (dir.isEmpty()) dir = QStringLiteral(IMVARA_GRAB_DEFAULT_DIR);
  QDir().mkpath(dir);
  return dir;
}

void SaveToPng(const QImage& image, const QString& name) {
  const QString path = QDir(GrabDir()).filePath(name + QStringLiteral(".png"));
  EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

QImage GrabToPng(QWidget& widget, const QString& name) {
  const QImage image = widget.grab().toImage();
  SaveToPng(image, name);
  return image;
}

void ClickEnabled(QPushButton* button) {
  // A failed ASSERT leaves only this function; the calling test runs on.
  ASSERT_TRUE(button);
  ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
  button->click();
  QApplication::processEvents();
}

}  // namespace widgettest
