// A device link for tests of the device model and of the windows over it: answers come from a function of the
// command, everything asked is recorded. No device, no port, no waiting.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <optional>

#include "model/boot_loader_port.h"
#include "model/device_link.h"

class ScriptedDeviceLink : public DeviceLink {
 public:
  // Fixed answers by command ("?." -> bytes); a command without one is met by silence (not ok, nothing).
  std::map<QByteArray, QByteArray> answers;
  // Consulted before `answers` when set; nullopt falls through to them.
  std::function<std::optional<Answer>(const QByteArray& command)> onCommand;
  // Values of QueryMenu by tag as given ("CURTBL."); a tag without one fails.
  std::map<QByteArray, QByteArray> queries;

  bool connected = true;
  bool opens = true;
  int foundBaud = 115200;

  // The windows' work: what the link answers.
  bool sends = true;                      // SendCommand
  CCommunicationHandler* port = nullptr;  // Port
  int rtsResult = 1;                      // SetRts
  QList<int> baudRates;                   // AvailableBaudRates
  bool applicationWritten = true;         // WriteApplication, with its account
  QString applicationResult;
  bool sessionOpen = true;                         // IsSessionOpen
  bool imager = true;                              // IsImager, AskIsImager
  bool snapshotArmed = false;                      // IsSnapshotArmed (Snapshot arms, CancelSnapshot disarms)
  bool previewOn = false;                          // IsPreviewOn (SetPreview sets)
  QSize sensor;                                    // SensorSize
  StreamResult streamResult = StreamResult::Sent;  // SendImageStream
  QByteArray streamHeader;                         // what the last SendImageStream was given
  QByteArray streamData;
  std::optional<FirmwareRevision> firmware;  // ReadFirmwareRevision
  // OpenBootLoaderPort's port when set; else one that is not available.
  std::function<std::unique_ptr<BootLoaderPort>()> bootLoaderPort;

  // What was asked for, in order: "menu:<command>", "query:<tag>", "purge:<ms>", "open:<port>|<baud>|<framing>",
  // "close-session", "close-device", "probe", "sensor", "pause:<ms>"; "send-menu:", "send-nonmenu:", "send-raw:"
  // with the command, "names:<0|1>", "rts:<0|1>", "application:<bytes>|<flash 0|1>", "stream:<header>|<bytes>",
  // "snapshot", "cancel-snapshot", "preview:<0|1>", "firmware".
  QStringList log;
  // The menu commands alone.
  QList<QByteArray> Commands() const {
    QList<QByteArray> out;
    for (const QString& line : log)
      if (line.startsWith(QLatin1String("menu:"))) out.append(line.mid(5).toLatin1());
    return out;
  }

  bool OpenAndIdentify(const QString& port, int baud, const QByteArray& framing, int* baudOut) override {
    log.append(QStringLiteral("open:%1|%2|%3").arg(port).arg(baud).arg(QString::fromLatin1(framing)));
    if (opens && baudOut != nullptr) *baudOut = foundBaud;
    return opens;
  }
  void CloseReaderSession() override { log.append(QStringLiteral("close-session")); }
  void CloseDevice() override { log.append(QStringLiteral("close-device")); }
  bool IsDeviceConnected() override {
    log.append(QStringLiteral("probe"));
    return connected;
  }
  std::optional<QByteArray> QueryMenu(const QByteArray& tag) override {
    log.append(QStringLiteral("query:") + QString::fromLatin1(tag));
    const auto it = queries.find(tag);
    if (it == queries.end()) return std::nullopt;
    return it->second;
  }
  Answer SendMenuCommand(const QByteArray& command, bool, bool) override {
    log.append(QStringLiteral("menu:") + QString::fromLatin1(command));
    if (onCommand) {
      if (auto answer = onCommand(command)) return *answer;
    }
    const auto it = answers.find(command);
    if (it == answers.end()) return Answer{};
    return Answer{true, it->second, false};
  }
  void WaitAndPurgeInput(int ms) override { log.append(QStringLiteral("purge:%1").arg(ms)); }
  void RequestImageSensorSize() override { log.append(QStringLiteral("sensor")); }
  void Pause(int ms) override { log.append(QStringLiteral("pause:%1").arg(ms)); }

  bool SendCommand(CommandKind kind, const QByteArray& command) override {
    const char* name = kind == CommandKind::Menu      ? "send-menu:"
                       : kind == CommandKind::NonMenu ? "send-nonmenu:"
                                                      : "send-raw:";
    log.append(QLatin1String(name) + QString::fromLatin1(command));
    return sends;
  }
  void ShowControlCharacterNames(bool on) override { log.append(QStringLiteral("names:%1").arg(on ? 1 : 0)); }
  CCommunicationHandler* Port() override { return port; }
  int SetRts(bool raised) override {
    log.append(QStringLiteral("rts:%1").arg(raised ? 1 : 0));
    return rtsResult;
  }
  QList<int> AvailableBaudRates() override { return baudRates; }
  bool WriteApplication(const QByteArray& image, bool, bool toFlash, QString* result) override {
    log.append(QStringLiteral("application:%1|%2").arg(image.size()).arg(toFlash ? 1 : 0));
    if (result != nullptr) *result = applicationResult;
    return applicationWritten;
  }
  bool IsSessionOpen() override { return sessionOpen; }
  bool IsImager() override { return imager; }
  bool AskIsImager() override { return imager; }  // the same answer, asked again
  bool Snapshot(int, int, int, int, int, int, bool) override {
    log.append(QStringLiteral("snapshot"));
    snapshotArmed = true;
    return true;
  }
  bool IsSnapshotArmed() override { return snapshotArmed; }
  void CancelSnapshot() override {
    log.append(QStringLiteral("cancel-snapshot"));
    snapshotArmed = false;
  }
  bool SetPreview(bool on, int, int, int) override {
    log.append(QStringLiteral("preview:%1").arg(on ? 1 : 0));
    previewOn = on;
    return true;
  }
  bool IsPreviewOn() override { return previewOn; }
  QSize SensorSize(bool) override { return sensor; }
  std::unique_ptr<BootLoaderPort> OpenBootLoaderPort() override {
    return bootLoaderPort ? bootLoaderPort() : DeviceLink::OpenBootLoaderPort();
  }
  StreamResult SendImageStream(const QByteArray& header, const QByteArray& data) override {
    log.append(QStringLiteral("stream:%1|%2").arg(header.size()).arg(data.size()));
    streamHeader = header;
    streamData = data;
    return streamResult;
  }
  std::optional<FirmwareRevision> ReadFirmwareRevision() override {
    log.append(QStringLiteral("firmware"));
    return firmware;
  }
};
