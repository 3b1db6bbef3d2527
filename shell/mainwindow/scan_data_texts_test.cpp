/*
 * Checks the text and file-kind rules of the module as plain functions, with no window or
 * application object. Captions are compared blank by blank, since the number of blanks is what
 * lines them up. File kinds run through a table of path, first bytes and expected kind.
 */
#include "shell/mainwindow/scan_data_texts.h"

#include <gtest/gtest.h>

#include <QByteArray>

// The test library finds PrintTo by the argument's namespace, so it has to stand in the one
// QString lives in, which these macros open when Qt was built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using scan_data::OpenKind;

TEST(ScanDataTexts, FunctionKeyCaptionsLineTheStringsUp) {
  EXPECT_EQ(scan_data::StringItemCaption(0, QStringLiteral("232BAD?.")), QStringLiteral("F2    232BAD?."));
  EXPECT_EQ(scan_data::StringItemCaption(8, QStringLiteral("x")), QStringLiteral("F10    x"));
  EXPECT_EQ(scan_data::StringItemCaption(10, QStringLiteral("x")), QStringLiteral("F12   x"));
  // A string shows as it is: no mnemonic, no shortcut column.
  EXPECT_EQ(scan_data::StringItemCaption(1, QStringLiteral("A&B\tC")), QStringLiteral("F3    A&&B C"));
}

TEST(ScanDataTexts, OpenedFilesAreShownByTheirKind) {
  // The length is given because the text holds zero bytes; without it the array would end after
  // the first three.
  const QByteArray bmpHead("BM\x36\x00\x00\x00\x00\x00", 8);
  // Split in two because a hex escape takes in every hex digit that follows: "\x1d01" would be a
  // single escape.
  const QByteArray scanText(
      "0123456789\r\n\x1d"
      "01\x04\r\n");
  struct Row {
    const char* path;
    QByteArray head;
    OpenKind kind;
  } const rows[] = {
      {"/data/scan.txt", scanText, OpenKind::Text},
      {"/data/SCAN.TXT", scanText, OpenKind::Text},
      {"/data/empty.txt", QByteArray(), OpenKind::Text},
      // Text under another name is still text.
      {"/data/scan.log", scanText, OpenKind::Text},
      {"/data/README", scanText, OpenKind::Text},
      {"/data/pic.bmp", bmpHead, OpenKind::Bitmap},
      {"/data/PIC.BMP", bmpHead, OpenKind::Bitmap},
      {"/data/pic.Kim", bmpHead, OpenKind::Kim},
      // A picture under a name of no known kind is refused.
      {"/data/picture.dat", bmpHead, OpenKind::Unknown},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(scan_data::ClassifyOpenFile(QString::fromLatin1(row.path), row.head), row.kind);
  }
}

TEST(ScanDataTexts, ZoomOutPutsABlankBeforeThePercentSignAndZoomInDoesNot) {
  // Zooming in uses a fixed text and ignores the word passed; only zooming out puts it in.
  EXPECT_EQ(scan_data::ZoomStatusText(true, 200, QStringLiteral("Zoom")), QStringLiteral("Zoom 200%"));
  EXPECT_EQ(scan_data::ZoomStatusText(false, 50, QStringLiteral("Zoom")), QStringLiteral("Zoom 50 %"));
  EXPECT_EQ(scan_data::SavedLiveWindowCaption(QStringLiteral("codes.txt")), QStringLiteral("ScanData-(codes.txt)"));
}

}  // namespace
