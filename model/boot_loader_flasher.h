// Flashing an Intel HEX file through the boot loader of an older-platform device: the probe for the boot-protocol
// revision, the choice of the flash commands and rate, and the record-by-record download with its retries.
#pragma once

#include <QByteArray>
#include <QString>

class BootLoaderPort;
class Device;
class ProgressReporter;

// The waits of the boot-loader dialogue. The defaults are the device's needs; tests make the answer waits short.
struct BootLoaderTiming {
  int recordAnswerMs = 6000;  // for the device to accept a record
  int rateAnswerMs = 100;     // for the device to accept a rate
  int probeAnswerMs = 100;    // for the device to answer the probe, above 600 baud
  int probePurgeMs = 200;
  int enterPurgeMs = 500;
};

class BootLoaderFlasher {
 public:
  static constexpr char kSyn = 0x16;
  static constexpr char kCr = 0x0D;
  static constexpr char kAck = 0x06;
  static constexpr char kNak = 0x15;
  static constexpr char kAlsoAccepted = static_cast<char>(0xFE);
  // The revision the older boot loader reports; it has no rate query and no reset.
  static constexpr quint32 kOlderBootLoader = 0xFEFF;
  static constexpr int kOlderRate = 38400;
  static constexpr int kTriesPerRecord = 3;

  static void SetTiming(const BootLoaderTiming& timing);
  [[nodiscard]] static BootLoaderTiming Timing();

  // The device supplies the end-of-record character, its identity and compatibility rule, and keeps the
  // boot-protocol revision the probe reports.
  BootLoaderFlasher(Device& device, BootLoaderPort& port) : m_device(device), m_port(port) {}

  // Flashes `file`; `resultText` receives "Successfully flashed <file>" or "Failed to flash <file> into device"
  // and the reason. False on every failure, and after the user cancelled a record the device kept refusing. The
  // steps show in `progress` when given, else in a reporter of four steps made for the flash.
  bool WriteMemory(const QString& file, QString& resultText, ProgressReporter* progress = nullptr);
  // The command that starts flashing, the port's mode text for it and the command that ends it (empty for the
  // older boot loader). False when the port has no name or no rate, or no rate is accepted.
  bool GetWriteCommands(QByteArray& enterCommand, QString& portSetting, QByteArray& resetCommand);
  // Probes the boot loader: keeps its revision and, when it answers, checks that the device's identity still
  // matches (then the device link identifies it again).
  bool IsStillConnected();

 private:
  bool fail(const QString& file, const QString& reason, QString& resultText, ProgressReporter* progress);
  // Sends every converted record; false when the user cancelled.
  bool sendRecords(const QByteArray& records, ProgressReporter& progress);

  Device& m_device;
  BootLoaderPort& m_port;
};
