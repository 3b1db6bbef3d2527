/*
 * Checks the unit conversions, text and printer measurements, file prompt and cursor limit against
 * real Qt objects. The geometry tests compare results with Qt's own font metrics or with worked
 * numbers. The prompt tests redirect the settings to a temporary folder and operate each dialog
 * from a timer callback, because the call under test blocks until the dialog closes. The cursor
 * test sends its mouse events itself and is skipped where the platform does not move the cursor.
 */
#include "services/window_utilities.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

#include "services/application_settings.h"

namespace {

TEST(DialogUnits, FollowTheFontsBaseUnits) {
  const QFont font(QStringLiteral("Arial"), 9);
  const QSize base = DialogBaseUnits(font);
  const QFontMetricsF metrics(font);
  EXPECT_EQ(base.height(), qRound(metrics.height()));

  // Each edge is mapped and rounded on its own: a quarter of the width across, an eighth of the height down.
  const QSize b(7, 15);
  // Across, 27 x 7 / 4 = 47.25 gives 47 and 159 x 7 / 4 = 278.25 gives 278, so the width is 231.
  // Down, the edges fall on exactly 15 and 45.
  EXPECT_EQ(MapDialogRect(QRect(27, 8, 132, 16), b), QRect(47, 15, 231, 30));
  EXPECT_EQ(MapDialogRect(QRect(1, 1, 1, 1), b), QRect(2, 2, 2, 2));  // 1.75 -> 2; 3.5 -> 4 (both edges rounded)

  QSize pixels;
  const QSize hundred(100, 100);
  DialogUnitsToPixels(&pixels, &hundred, 9, QStringLiteral("Arial"));
  // A rectangle that starts at 0 has its far edges at 100 units, so its size equals the scale the
  // conversion works with.
  EXPECT_EQ(pixels, MapDialogRect(QRect(0, 0, 100, 100), base).size());
  QSize back;
  PixelsToDialogUnits(&back, &pixels, 9, QStringLiteral("Arial"));
  EXPECT_EQ(back, hundred);

  // A text's extent in dialog units comes back to its width in pixels.
  const QString text = QStringLiteral("Sending Image Data");
  QSize extent;
  GetTextExtentInDialogUnits(&extent, &text, 9, QStringLiteral("Arial"));
  QSize extentPixels;
  DialogUnitsToPixels(&extentPixels, &extent, 9, QStringLiteral("Arial"));
  // Going to units drops less than one unit, about a quarter of the base width in pixels, and
  // coming back drops less than one pixel. The tolerance leaves room for a second unit, as the
  // scale itself is rounded.
  EXPECT_NEAR(extentPixels.width(), metrics.horizontalAdvance(text), 2 * base.width() / 4.0 + 1);
  const QString empty;
  GetTextExtentInDialogUnits(&extent, &empty, 9, QStringLiteral("Arial"));
  EXPECT_EQ(extent.width(), 0);
}

TEST(TextAndPrinterGeometry, ScaleToTheTarget) {
  const QFont font(QStringLiteral("Arial"), 10);
  QImage target(10, 10, QImage::Format_RGB32);
  const double screenDpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
  // An inch is 0.0254 m, so this gives the image twice the screen's dots per inch.
  target.setDotsPerMeterX(qRound(2 * screenDpi / 0.0254));
  target.setDotsPerMeterY(qRound(2 * screenDpi / 0.0254));
  QSize onScreen, onTarget;
  GetTextSizeForDevice(&onScreen, font, QStringLiteral("Product"), nullptr);
  GetTextSizeForDevice(&onTarget, font, QStringLiteral("Product"), &target);
  EXPECT_GT(onScreen.width(), 0);
  EXPECT_EQ(onTarget.width(), onScreen.width());  // measured on the screen
  // Each height is rounded by itself, so doubling the rounded screen height can miss by one pixel.
  EXPECT_NEAR(onTarget.height(), 2 * onScreen.height(), 1);
  GetTextSizeForDevice(&onTarget, font, QString(), &target);
  EXPECT_EQ(onTarget, QSize(0, 0));

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  QPoint dpi;
  GetPrinterResolution(&dpi, &printer);
  // Qt's high-resolution mode gives a PDF printer 1200 dots per inch, which the page sizes below
  // build on.
  EXPECT_EQ(dpi, QPoint(1200, 1200));
  QSize page;
  GetPrinterPageSize(&page, &printer);
  EXPECT_NEAR(page.width(), 8.5 * 1200, 2);
  EXPECT_NEAR(page.height(), 11 * 1200, 2);

  // The fallbacks can be checked only where no default printer exists; elsewhere this part is
  // passed over.
  if (QPrinterInfo::defaultPrinter().isNull()) {  // this machine: no printer
    GetPrinterResolution(&dpi, nullptr);
    EXPECT_EQ(dpi.y(), qRound(screenDpi));
    GetPrinterPageSize(&page, nullptr);
    EXPECT_EQ(page, QSize(0, 0));
  }
}

// Gives each test its own empty settings: the folder is a member, so it is created anew for every
// test and removed after TearDown.
class PromptFileNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    // The final 1 overwrites a value already in the environment, so a developer's own settings are
    // not touched.
    setenv("IMVARA_SYSTEM_SETTINGS", qPrintable(m_dir.filePath(QStringLiteral("system.ini"))), 1);
    setenv("IMVARA_USER_SETTINGS", qPrintable(m_dir.filePath(QStringLiteral("user.ini"))), 1);
    QDir(m_dir.path()).mkpath(QStringLiteral("images"));
  }
  void TearDown() override {
    // Later tests in this process must not be pointed at a folder that no longer exists.
    unsetenv("IMVARA_SYSTEM_SETTINGS");
    unsetenv("IMVARA_USER_SETTINGS");
  }
  QTemporaryDir m_dir;
};

// The order matters: the remembered number is the position counted from 1, so the bitmap filter is
// 1 and the KIM filter 2.
const QStringList kFilters = {QStringLiteral("Bitmap Files (*.bmp)"), QStringLiteral("KIM Files (*.kim *.KIM)")};

TEST_F(PromptFileNameTest, RemembersTheFolderAndFilterAndCompletesTheExtension) {
  const QString images = m_dir.filePath(QStringLiteral("images"));
  QFileDialog dialog;
  // Qt's own dialog is needed here, since the test sets and accepts it from code instead of
  // through a system window.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Queued before the prompt opens, this runs inside the dialog's own event loop, after
  // PromptFileName has set the dialog up.
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_EQ(dialog.nameFilters(), kFilters + QStringList{AllFilesFilter()});
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.windowTitle(), "Save Image");
    dialog.setDirectory(images);
    dialog.selectNameFilter(kFilters[1]);
    dialog.selectFile(QStringLiteral("capture"));
    // QFileDialog makes accept protected while QDialog has it public; the call is virtual, so the
    // file dialog's version still runs.
    static_cast<QDialog&>(dialog).accept();
  });
  QString name;
  ASSERT_TRUE(PromptFileName(&name, QStringLiteral("Save Image"), {}, false, kFilters, &dialog));
  // "capture" has no extension, so it takes "kim", the first pattern of the selected filter.
  EXPECT_EQ(name, QDir(images).filePath(QStringLiteral("capture.kim")));
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("Settings\\InitDir"), QString()), images);
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("Settings\\LastExt"), QString()), "2");

  // The next prompt starts there, with that filter; Cancel changes nothing.
  QFile(QDir(images).filePath(QStringLiteral("old.bmp"))).open(QIODevice::WriteOnly);
  QFileDialog next;
  next.setOption(QFileDialog::DontUseNativeDialog);
  QTimer::singleShot(0, &next, [&] {
    EXPECT_EQ(QDir(next.directory()).absolutePath(), images);
    EXPECT_EQ(next.selectedNameFilter(), kFilters[1]);
    next.reject();
  });
  QString unchanged = QStringLiteral("keep");
  EXPECT_FALSE(PromptFileName(&unchanged, QStringLiteral("Open Image"), {}, true, kFilters, &next));
  EXPECT_EQ(unchanged, "keep");

  // Opening a file with the extension of the first filter remembers that one.
  QFileDialog open;
  open.setOption(QFileDialog::DontUseNativeDialog);
  QTimer::singleShot(0, &open, [&] {
    EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
    open.selectFile(QDir(images).filePath(QStringLiteral("old.bmp")));
    static_cast<QDialog&>(open).accept();
  });
  ASSERT_TRUE(PromptFileName(&name, QStringLiteral("Open Image"), {}, true, kFilters, &open));
  EXPECT_EQ(name, QDir(images).filePath(QStringLiteral("old.bmp")));
  // The remembered filter was number 2, so a 1 here shows that the chosen file's extension
  // decides, not the filter the dialog started with.
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("Settings\\LastExt"), QString()), "1");
}

TEST(ClipCursorToClient, KeepsTheCursorInsideTheWindowUntilReleased) {
  QLineEdit window;
  window.setGeometry(100, 100, 200, 80);
  window.show();
  const QRect client(window.mapToGlobal(QPoint(0, 0)), window.size());
  // Moves the cursor and then sends the matching event directly, so the application's event filter
  // has run before the position is read back.
  const auto move = [&](QPoint to) {
    QCursor::setPos(to);
    QMouseEvent moved(QEvent::MouseMove, QPointF(window.mapFromGlobal(to)), QPointF(to), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&window, &moved);
    return QCursor::pos();
  };
  // This point lies outside the window, so reaching it also shows that nothing confines the cursor
  // yet.
  if (move(QPoint(5, 5)) != QPoint(5, 5)) GTEST_SKIP() << "this platform does not move the cursor";
  ClipCursorToClient(&window);
  EXPECT_TRUE(client.contains(QCursor::pos()));  // brought in at once
  EXPECT_EQ(move(client.center()), client.center());
  // Only the coordinate that is out of range is pulled back; the height stays as asked.
  EXPECT_EQ(move(QPoint(client.right() + 50, client.center().y())), QPoint(client.right(), client.center().y()));
  EXPECT_EQ(move(QPoint(0, 0)), client.topLeft());
  ClipCursorToClient(nullptr);
  EXPECT_EQ(move(QPoint(5, 5)), QPoint(5, 5));
}

}  // namespace
