// The RS-232 and clone bar-code dialogs: every symbol they show or print is read back with zxing-cpp, from the
// bitmap and from the printed page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "model/device_setting.h"
#include "model/vantor_device_data_file.h"
#include "model/vantor_rf_base_device.h"
#include "platform/zxing_test_decoder.h"
#include "services/print_options.h"
#include "terminal/cloning_bar_code_dlg.h"
#include "terminal/rs232_bar_code_dlg.h"
#include "terminal/terminal_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using terminal_test::PdfPrintOptions;
using terminal_test::RunTool;

// The first page of a PDF as a printer at 300 dots per inch would put it on paper, seen as a scanner aimed at the
// top-left of the page sees it (the jobs print the symbol there; the reader looks for an Aztec symbol's centre
// near the middle of its picture).
QImage RenderPage(const QString& pdf, const QString& name) {
  // The prefix carries no extension; pdftoppm adds .png to it.
  const QString prefix = QDir(widgettest::GrabDir()).filePath(name);
  // With -singlefile no page number is added to the output's name, so the picture is exactly
  // prefix.png, the path loaded next.
  RunTool(u"pdftoppm"_s,
          {u"-png"_s, u"-r"_s, u"300"_s, u"-singlefile"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, prefix});
  const QImage page(prefix + u".png"_s);
  // Half the width and a third of the height: a Letter page of 2550 by 3300 pixels is cut to 1275
  // by 1100. A page that failed to load is a null image, and its copy is null too.
  return page.copy(0, 0, page.width() / 2, page.height() / 3);
}

// The RS-232 dialog with its print job sent to a PDF file, so that a test can read the printed
// page back.
class TestRs232Dialog : public RS232BarCodeDlg {
 public:
  using RS232BarCodeDlg::RS232BarCodeDlg;
  // Read when the print options are created, so a test may set it after constructing the dialog
  // but must do so before pressing the print button.
  QString pdf;

 protected:
  std::unique_ptr<CPrintOptions> CreatePrintOptions() override { return std::make_unique<PdfPrintOptions>(pdf, this); }
};

// The clone dialog with the same replacement: CloningBarCodeDlg::OnPrint calls the virtual
// CreatePrintOptions, so the rest of the print path runs unchanged and only the destination
// differs.
class TestCloneDialog : public CloningBarCodeDlg {
 public:
  using CloningBarCodeDlg::CloningBarCodeDlg;
  QString pdf;

 protected:
  std::unique_ptr<CPrintOptions> CreatePrintOptions() override { return std::make_unique<PdfPrintOptions>(pdf, this); }
};

// Gives each test a folder for symbol files, so that the tests can list what a dialog leaves there
// while it is open and after it closes.
class BarCodeDlgTest : public terminal_test::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    m_temp = HomePath(u"temp"_s);
  }
  // The text to encode is not set here: the dialog comes back unshown with its default text, and a
  // test assigns m_strBarCode before show, which builds the symbol.
  std::unique_ptr<TestCloneDialog> CloneDialog(const QString& device = u"VB7200"_s, const QString& file = {}) {
    return std::make_unique<TestCloneDialog>(m_temp + u"/CloneCode.bmp"_s, m_temp, device, file);
  }
  // Bare names without the folder, which is why they are compared with QFileInfo::fileName and not
  // with the dialog's full path.
  QStringList TempFiles() const { return QDir(m_temp).entryList(QDir::Files); }

  QString m_temp;
};

TEST_F(BarCodeDlgTest, TheShippedRs232BarCodeReadsAsTheSerialCommandAndPrints) {
  const QString source = qEnvironmentVariable("IMVARA_SOURCE_DIR") + u"/data/config/bitmaps/RS232BarCode.bmp"_s;
  // QFile::copy creates no folders, so the target folder has to exist first. The copy itself comes
  // before the dialog, whose constructor already looks for the bitmap.
  QDir().mkpath(HomePath(u"config/bitmaps"_s));
  ASSERT_TRUE(QFile::copy(source, HomePath(u"config/bitmaps/RS232BarCode.bmp"_s)));

  TestRs232Dialog dialog;
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(dialog.windowTitle(), "RS232 Configuration Barcode");
  EXPECT_EQ(dialog.size(), QSize(292, 269));
  const auto decoded = zxing_test::Decode(dialog.Bitmap());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->format, "Code128");
  EXPECT_EQ(decoded->bytes, "PAP232.");
  EXPECT_TRUE(decoded->readerInit) << "a programming symbol, not data";
  dialog.show();
  const QImage shown = widgettest::GrabToPng(dialog, u"rs232_bar_code_dlg"_s);
  // What the dialog shows reads too.
  ASSERT_TRUE(zxing_test::Decode(shown).has_value());

  dialog.pdf = HomePath(u"rs232.pdf"_s);
  dialog.findChild<QPushButton*>(u"printButton"_s)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(RunTool(u"pdftotext"_s, {dialog.pdf, u"-"_s}).contains(u"RS-232 Configuration Barcode"_s));
  // Reads the symbol from the rendered page, which also covers the scaling and placing done by the
  // print job, not just the bitmap that went into it.
  const auto printed = zxing_test::Decode(RenderPage(dialog.pdf, u"rs232_bar_code_printed"_s));
  ASSERT_TRUE(printed.has_value());
  EXPECT_EQ(printed->bytes, "PAP232.");
}

TEST_F(BarCodeDlgTest, AMissingRs232BitmapIsReportedAndTheDialogAborts) {
  TestRs232Dialog dialog;
  // The message is there as soon as the constructor returns; exec then only delivers the abort
  // result.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, u"Failed to find file "_s + RS232BarCodeDlg::BitmapPath());
  EXPECT_EQ(dialog.exec(), RS232BarCodeDlg::kAbort);
}

TEST_F(BarCodeDlgTest, TheCloneSymbolFollowsTheModuleSizeInItsOwnFile) {
  // Empty names make the constructor put in its own texts for a missing device and a missing file,
  // checked below.
  auto dialog = CloneDialog(QString(), QString());
  EXPECT_EQ(dialog->windowTitle(), "Print Clone Bar Code");
  EXPECT_EQ(dialog->size(), QSize(506, 535));
  EXPECT_EQ(dialog->m_strDeviceName, "No Device");
  EXPECT_EQ(dialog->m_strFileName, "No File Saved");
  EXPECT_EQ(dialog->TrackBar()->value(), 6);
  EXPECT_EQ(dialog->TrackBar()->minimum(), 1);
  EXPECT_EQ(dialog->TrackBar()->maximum(), 10);
  // Must come before show: the first showEvent encodes whatever text the dialog holds at that
  // moment.
  dialog->m_strBarCode = u"232BAD5;BEPLVL2;TRGMOD3."_s;
  dialog->show();
  ASSERT_FALSE(dialog->m_bmImage.isNull());
  const auto decoded = zxing_test::Decode(dialog->m_bmImage);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bytes, "232BAD5;BEPLVL2;TRGMOD3.");
  // The symbol's width in modules, quiet zone included. A symbol 31 modules wide would be 186
  // pixels at size 6 and 310 at size 10, so the width has to divide by 6 without remainder.
  const int modulesAt6 = dialog->m_bmImage.width() / 6;
  EXPECT_EQ(dialog->m_bmImage.width() % 6, 0);
  widgettest::GrabToPng(*dialog, u"cloning_bar_code_dlg"_s);

  // Another dialog at the same time writes a file of its own.
  auto other = CloneDialog();
  EXPECT_NE(other->m_strBitmapFileName, dialog->m_strBitmapFileName);
  // Destroying the second dialog removes its file, although it was never shown or closed;
  // otherwise the listing below would find two.
  other.reset();

  const QString file = dialog->m_strBitmapFileName;
  EXPECT_TRUE(file.startsWith(m_temp + u"/CloneCode-"_s));
  // The slider's signal reaches the dialog directly, so the new symbol is ready when setValue
  // returns.
  dialog->TrackBar()->setValue(10);
  EXPECT_EQ(dialog->m_bmImage.width(), modulesAt6 * 10);
  // Going back to the first size shows that the file is rewritten under the same name and that the
  // symbol is built anew at the size asked for.
  dialog->TrackBar()->setValue(6);
  EXPECT_EQ(dialog->m_bmImage.width(), modulesAt6 * 6);
  EXPECT_EQ(TempFiles(), QStringList({QFileInfo(file).fileName()})) << "one file while the dialog is open";
  EXPECT_EQ(zxing_test::Decode(dialog->m_bmImage)->bytes, "232BAD5;BEPLVL2;TRGMOD3.");

  dialog->findChild<QPushButton*>(u"cancelButton"_s)->click();
  EXPECT_TRUE(TempFiles().isEmpty()) << "the file goes with the dialog";
  EXPECT_TRUE(messages.empty());
}

TEST_F(BarCodeDlgTest, ThePrintOutNamesProductFileAndA24HourTime) {
  // An afternoon hour, since 14 tells a 24-hour clock from a 12-hour one, and one-digit day,
  // minute and second values to show the leading zeros.
  const QDateTime afternoon(QDate(2004, 3, 5), QTime(14, 7, 9));
  struct Row {
    // The row's own source line, put in the trace so that a failure names the row it came from.
    int line;
    QString file;
    QString fileLine;
  };
  // The expected spacing follows from the caption's field of 28 characters for the file:
  // scanner.dcf has 11, leaving 17 spaces before it, and No File Saved has 13, leaving 15.
  const Row rows[] = {
      {__LINE__, u"scanner.dcf"_s, u"File:                 scanner.dcf"_s},
      {__LINE__, u"Untitled"_s, u"File:               No File Saved"_s},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const QStringList lines = CloningBarCodeDlg::PrintCaption(u"VB7200"_s, row.file, afternoon).split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], u"Product:            VB7200"_s);
    EXPECT_EQ(lines[1], row.fileLine);
    EXPECT_EQ(lines[2], u"Date Built:    05-Mar-2004  14:07:09"_s);
  }

  auto dialog = CloneDialog(u"VX5600"_s, u"/home/tech/line3.dcf"_s);
  // The clock captures afternoon by reference; afternoon is declared before the dialog and so
  // outlives it.
  dialog->m_now = [&] { return afternoon; };
  dialog->m_strBarCode = u"DEFALT;BEPLVL2."_s;
  dialog->pdf = HomePath(u"clone.pdf"_s);
  dialog->show();
  dialog->findChild<QPushButton*>(u"printButton"_s)->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  const QString text = RunTool(u"pdftotext"_s, {u"-layout"_s, dialog->pdf, u"-"_s});
  EXPECT_TRUE(text.contains(u"VX5600"_s));
  // The caption has two spaces between date and time, but pdftotext lays out by position and may
  // give one, so both forms pass.
  EXPECT_TRUE(text.contains(u"05-Mar-2004 14:07:09"_s) || text.contains(u"05-Mar-2004  14:07:09"_s))
      << text.toStdString();
  const auto printed = zxing_test::Decode(RenderPage(dialog->pdf, u"cloning_bar_code_printed"_s));
  ASSERT_TRUE(printed.has_value());
  EXPECT_EQ(printed->bytes, "DEFALT;BEPLVL2.");
}

// Every writable setting of the largest product with its value, as a clone bar code carries a full configuration.
QString FullConfigurationOfTheLargestProduct() {
  const QString home = qEnvironmentVariable("IMVARA_SOURCE_DIR") + u"/data"_s;
  VantorDeviceDataFile tab(VantorDeviceDataFile::TabFilePath(home, u"VB7200"_s), VantorDeviceDataFile::TabFileTitles(),
                           u","_s);
  // The empty text then fails the length check at the start of the test that uses it.
  if (tab.LoadData() != VantorDeviceDataFile::LOAD_OK) return {};
  VantorRFBaseDevice device;
  device.CreateSettingsFromFile(tab);
  QString clone = device.GetRequiredHeaderCommandsToPrint();
  for (const DeviceSetting& setting : device.m_ObArraySettings) {
    const QString value = setting.GetCurrentValue(device);
    // A setting that cannot be written, or whose value is blank, has no place in the chain of
    // commands.
    if (setting.IsReadOnly() || value.trimmed().isEmpty()) continue;
    // A command BEPLVL with the value 2 adds "BEPLVL2;".
    clone += setting.m_strCmd + value + u';';
  }
  QStringList formatter;
  device.FormPrefixSuffixCommands(formatter);
  device.FormDataFormatterCommands(formatter);
  Device::FilterPSDFCommandsForPrint(formatter);
  // The loop takes a copy of each command because replace changes it in place. Full stops become
  // semicolons so that the chain runs on to the trailer.
  for (QString command : formatter) clone += command.replace(u'.', u';');
  clone += device.GetRequiredTrailerCommandsToPrint();
  // The whole text ends in one full stop, as in "DEFALT;BEPLVL2."; a trailer ending in anything
  // but a semicolon is left as it is.
  if (clone.endsWith(u';')) clone.back() = u'.';
  return clone;
}

TEST_F(BarCodeDlgTest, AFullConfigurationIsOfferedAsTheLargestSymbolAndReadsBackWhole) {
  const QString clone = FullConfigurationOfTheLargestProduct();
  // Guards the test's premise: with a short text the question about the largest symbol would not
  // come up and the checks below would mean nothing.
  ASSERT_GT(clone.size(), 2000);

  // Declined: no symbol, nothing to print.
  auto dialog = CloneDialog();
  dialog->m_strBarCode = clone;
  // The reply given to the question that show brings up.
  answers = {QMessageBox::No};
  dialog->show();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.contains(u"too long for a bar code with the usual error correction"_s));
  EXPECT_EQ(messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_TRUE(dialog->m_bmImage.isNull());
  dialog->findChild<QPushButton*>(u"printButton"_s)->click();
  EXPECT_FALSE(QFile::exists(dialog->pdf));
  dialog.reset();

  // Accepted: the largest symbol, read back byte for byte, also after a change of module size.
  messages.clear();
  dialog = CloneDialog();
  dialog->m_strBarCode = clone;
  dialog->show();
  ASSERT_EQ(messages.size(), 1u);
  ASSERT_FALSE(dialog->m_bmImage.isNull());
  auto decoded = zxing_test::Decode(dialog->m_bmImage);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bytes, clone.toLatin1());
  // A new module size encodes again from the start. The dialog now asks for the largest symbol at
  // once, so the count of messages stays at one.
  dialog->TrackBar()->setValue(3);
  EXPECT_EQ(messages.size(), 1u) << "the choice holds for the dialog";
  decoded = zxing_test::Decode(dialog->m_bmImage);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bytes, clone.toLatin1());
  widgettest::GrabToPng(*dialog, u"cloning_bar_code_dlg_largest"_s);
}

TEST_F(BarCodeDlgTest, TextNoSymbolHoldsIsRefusedWithItsLength) {
  auto dialog = CloneDialog();
  // 5000 letters and the full stop make the 5001 characters named in the message. The single
  // message also shows that the largest symbol is not offered for such a text.
  dialog->m_strBarCode = QString(5000, u'A') + u"."_s;
  dialog->show();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "The text is too long for any bar code (5001 characters).");
  EXPECT_TRUE(dialog->m_bmImage.isNull());
}

}  // namespace
