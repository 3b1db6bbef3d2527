// Flashing an Intel HEX file through the boot loader of a simulated device of each generation, over the facade on a
// pseudo-terminal. The memory the device ends up with is compared with what srec_cat makes of the same file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "devicelink/handler/device_handler.h"
#include "devicelink/winutil/win_util.h"
#include "model/boot_loader_flasher.h"
#include "model/boot_loader_port.h"
#include "model/device.h"
#include "model/firmware_prompts.h"
#include "model/intel.h"
#include "model/progress_reporter.h"
#include "tests/devsim/boot_loader.h"
#include "tests/devsim/device_simulator.h"

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

using devsim::BootLoaderDevice;
using Memory = std::map<std::uint32_t, std::uint8_t>;

QString record(int address, int type, const QByteArray& data) {
  QByteArray bytes;
  bytes.append(static_cast<char>(data.size()));
  bytes.append(static_cast<char>(address >> 8));
  bytes.append(static_cast<char>(address & 0xFF));
  bytes.append(static_cast<char>(type));
  bytes.append(data);
  int sum = 0;
  for (const char c : bytes) sum += static_cast<unsigned char>(c);
  bytes.append(static_cast<char>((-sum) & 0xFF));
  return u':' + QString::fromLatin1(bytes.toHex().toUpper());
}

// A firmware file of every record type: data below 64 KiB, a segment base, a linear base, start addresses, the end.
QByteArray firmwareHex() {
  QStringList lines;
  QByteArray data;
  for (int i = 0; i < 16; ++i) data.append(static_cast<char>((i * 37 + 11) & 0xFF));
  for (int a = 0; a < 0x300; a += 16) lines << record(a, 0, data.left(16 - (a / 16) % 5));
  lines << record(0, 2, QByteArray::fromHex("1000")) << record(0x0040, 0, data);
  lines << record(0, 4, QByteArray::fromHex("0002")) << record(0x8000, 0, data) << record(0x8010, 0, data.left(3));
  lines << record(0, 3, QByteArray::fromHex("00001000")) << record(0, 5, QByteArray::fromHex("00020000"));
  lines << record(0, 1, {});
  return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// The memory image srec_cat reads from the file, from its byte-wide Verilog form.
Memory srecCatImage(const QString& hexFile) {
  QProcess p;
  p.start(QStringLiteral("srec_cat"), {hexFile, QStringLiteral("-Intel"), QStringLiteral("-o"), QStringLiteral("-"),
                                       QStringLiteral("-VMem"), QStringLiteral("8")});
  EXPECT_TRUE(p.waitForFinished(30000)) << "srec_cat (package srecord) must be installed";
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  Memory image;
  std::uint32_t address = 0;
  QString text = QString::fromLatin1(p.readAllStandardOutput());
  text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
  for (const QString& token : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    if (token.startsWith(u'@')) {
      address = token.mid(1).toUInt(nullptr, 16);
    } else {
      image[address++] = static_cast<std::uint8_t>(token.toUInt(nullptr, 16));
    }
  }
  return image;
}

class BootLoaderFlash : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearAbortFlag();
    // The device answers every probe, rate and record (a refusal too), so the waits for answers can be generous: a
    // loaded machine may leave the device's thread waiting, and an answer that is in ends the wait.
    BootLoaderTiming timing;
    timing.recordAnswerMs = 5000;
    timing.rateAnswerMs = 5000;
    timing.probeAnswerMs = 5000;
    // The device hears the enter command at the old rate only if it reads it before the port is reopened at the new.
    timing.enterPurgeMs = 500;
    timing.probePurgeMs = 50;
    BootLoaderFlasher::SetTiming(timing);
    h = CDeviceHandler::GetInstance();
    ASSERT_EQ(h->InitializeDeviceSession(), 1);
    ASSERT_EQ(h->OpenReaderSession(nullptr, 0), 1);
    ASSERT_EQ(h->SetResponseTimeout(5000), 1);
    ASSERT_EQ(h->SetByteTimeout(2000), 1);
    ASSERT_EQ(h->CloseReaderSession(), 1);
  }

  void TearDown() override {
    if (h->IsSessionOpen()) {
      EXPECT_EQ(h->CloseReaderSession(), 1);
    }
    CDeviceHandler::CloseInstance();
    FirmwarePrompts::Install({});
  }

  // A linear scanner of the older platform with its boot loader, found and identified through the facade.
  void Connect(BootLoaderDevice::Generation generation, std::set<std::uint32_t> rates = {115200, 57600, 38400}) {
    personality =
        std::make_shared<BootLoaderDevice>(std::make_shared<devsim::LinearScanner>(), generation, std::move(rates));
    sim = std::make_unique<devsim::DeviceSimulator>(personality->Application().DefaultLine());
    sim->SetPersonality(personality);
    // A probe at a wrong rate gets a garbled NAK back, so the rate search moves on once the device has heard it.
    sim->SetNoiseAnswer({0x15});
    const std::u16string port(sim->SlavePath().begin(), sim->SlavePath().end());
    int baud = 0;
    ASSERT_EQ(h->OpenReaderSessionAndIdentifyDevice(true, port.c_str(), 0, "8N1", nullptr, true, true, &baud), 1);
    device = std::make_unique<Device>();
    device->GetDeviceName().SetName(QStringLiteral("KD21204410-012"));
    device->GetDeviceName().SetProdID(QStringLiteral("LS2410"));
    sim->Log().Clear();
  }

  // The file under a name that carries the device's part number (21204410, revision 012).
  QString Write(const QByteArray& contents, const QString& name = QStringLiteral("24410012.hex")) {
    const QString path = m_dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
    return path;
  }

  // A file of that many bytes, as a hole: nothing is written.
  QString Sized(qint64 size, const QString& name) {
    const QString path = m_dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
    return path;
  }

  std::string Received() const { return devsim::ToPrintable(sim->Log().Received()); }

  CDeviceHandler* h = nullptr;
  std::shared_ptr<BootLoaderDevice> personality;
  std::unique_ptr<devsim::DeviceSimulator> sim;
  std::unique_ptr<Device> device;
  QTemporaryDir m_dir;
};

TEST_F(BootLoaderFlash, OlderBootLoaderTakesTheFileAt38400WithoutReset) {
  for (const std::uint8_t accept : {std::uint8_t{0x06}, std::uint8_t{0xFE}}) {
    SCOPED_TRACE(accept);
    Connect(BootLoaderDevice::Generation::Older);
    personality->SetAcceptByte(accept);
    const QString file = Write(firmwareHex());
    QString result;
    RecordingProgressReporter reporter(4);
    {
      const auto port = BootLoaderPort::ForFacade();
      ASSERT_TRUE(BootLoaderFlasher(*device, *port).WriteMemory(file, result, &reporter)) << result.toStdString();
    }
    EXPECT_EQ(result, "Successfully flashed " + file);
    EXPECT_EQ(device->m_nSynSpecRev, 0xFEFFu);

    const auto memory = personality->Snapshot();
    EXPECT_TRUE(memory.endRecord);
    EXPECT_EQ(memory.flashRate, 38400u);
    EXPECT_FALSE(memory.reset);
    EXPECT_EQ(memory.bytes, srecCatImage(file));
    EXPECT_NE(Received().find("<16>A<0D>"), std::string::npos) << Received();
    EXPECT_EQ(Received().find("<16>I<0D>"), std::string::npos);
    EXPECT_EQ(reporter.Title(), "Downloading firmware...");
    EXPECT_EQ(reporter.Highlights(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(reporter.Positions().last(), reporter.Maximum()) << "the bar ends full";
    EXPECT_TRUE(reporter.IsClosed());
    EXPECT_EQ(h->CloseReaderSession(), 1);
  }
}

TEST_F(BootLoaderFlash, NewerBootLoaderNegotiatesTheRateAndIsResetAfterTheLastRecord) {
  Connect(BootLoaderDevice::Generation::Newer, {57600});
  QByteArray enter, reset;
  QString setting;
  ASSERT_TRUE(device->GetWriteCommands(enter, setting, reset));
  EXPECT_EQ(enter, "E57600\r");
  EXPECT_EQ(setting, QString::fromStdString(sim->SlavePath()) + ":57600,N,8,1");
  EXPECT_EQ(reset, "\x16I\r");
  // Every faster rate was asked for first and refused.
  EXPECT_NE(Received().find("<16>G115200<0D>"), std::string::npos) << Received();
  EXPECT_LT(Received().find("<16>G115200<0D>"), Received().find("<16>G57600<0D>"));

  const QString file = Write(firmwareHex());
  QString result;
  ASSERT_TRUE(device->FlashFirmWareFile(result, file, 6, true, true)) << result.toStdString();
  // The reset is the last thing sent; the device acts on it once it arrives.
  EXPECT_TRUE(sim->WaitUntil([&] { return personality->Snapshot().reset; }, std::chrono::seconds(5)));
  const auto memory = personality->Snapshot();
  EXPECT_EQ(memory.flashRate, 57600u);
  EXPECT_TRUE(memory.reset);
  EXPECT_FALSE(personality->Flashing());
  EXPECT_EQ(memory.bytes, srecCatImage(file));
  EXPECT_EQ(device->m_nSynSpecRev, 0x0102u);
}

TEST_F(BootLoaderFlash, ARecordRefusedThreeTimesAsksRetryOrCancel) {
  for (const bool retry : {true, false}) {
    SCOPED_TRACE(retry);
    Connect(BootLoaderDevice::Generation::Older);
    personality->RefuseRecord(3, 3);
    QStringList asked;
    FirmwarePrompts prompts;
    prompts.askRetry = [&](const QString& text, const QString& title) {
      asked << title + u'|' + text;
      return retry;
    };
    FirmwarePrompts::Install(prompts);
    const QString file = Write(firmwareHex());
    QString result;
    EXPECT_EQ(device->FlashFirmWareFile(result, file, 6, false, false), retry) << result.toStdString();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(" |Communication error occurred during flash operation."));
    EXPECT_TRUE(asked[0].contains("inoperable state"));
    const auto memory = personality->Snapshot();
    EXPECT_EQ(memory.recordsRefused, 3);
    if (retry) {
      EXPECT_EQ(memory.bytes, srecCatImage(file));
      EXPECT_EQ(result, "Successfully flashed " + file);
    } else {
      // Records already sent stay; nothing after the refused one was sent.
      EXPECT_EQ(memory.recordsAccepted, 3);
      EXPECT_FALSE(memory.endRecord);
      EXPECT_EQ(result, "Failed to flash " + file + " into device\r\nError communicating with device");
    }
    EXPECT_EQ(h->CloseReaderSession(), 1);
  }
}

TEST_F(BootLoaderFlash, RefusesAFileBeforeAnythingIsSent) {
  Connect(BootLoaderDevice::Generation::Older);
  struct Case {
    const char* name;
    QString file;
    QString reason;
  };
  const QByteArray good = firmwareHex();
  const qsizetype secondLine = good.indexOf('\n') + 1;
  QByteArray notHex = good;
  notHex[secondLine + 5] = 'G';
  QByteArray badSum = good;
  badSum[9] = badSum[9] == '0' ? '1' : '0';
  const Case cases[] = {
      {"no end record", Write(good.left(good.lastIndexOf(":00000001FF")), "24410012.noend.hex"),
       "The selected file is corrupt\r\nThe file has no end record. Nothing was sent."},
      {"a character that is no hex digit", Write(notHex, "24410012.nothex.hex"),
       "The selected file is corrupt\r\nLine 2 of the file holds a character that is not a hexadecimal digit. Nothing "
       "was sent."},
      {"a wrong checksum", Write(badSum, "24410012.sum.hex"), "The selected file is corrupt"},
      {"a file larger than any firmware", Sized(Intel::kMaxFileSize + 1, "24410012.big.hex"),
       "The selected file is too large: a firmware file holds at most 64 MiB. Nothing was sent."},
      {"another device's file", Write(good, "31234005.hex"),
       "The selected file is incompatible with the connected device"},
  };
  for (const Case& c : cases) {
    QString result;
    EXPECT_FALSE(device->FlashFirmWareFile(result, c.file, 6, false, false)) << c.name;
    EXPECT_EQ(result, "Failed to flash " + c.file + " into device\r\n" + c.reason) << c.name;
  }
  EXPECT_EQ(Received(), "") << "nothing reached the device";
  EXPECT_EQ(personality->Snapshot().recordsAccepted, 0);
}

}  // namespace
