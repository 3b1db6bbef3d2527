// A device link for tests of the device model and of the windows over it: answers come from a function of the
// command, everything asked is recorded. No device, no port, no waiting.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <optional>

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

  // What the model asked for, in order: "menu:<command>", "query:<tag>", "purge:<ms>", "open:<port>|<baud>|<framing>",
  // "close-session", "close-device", "probe", "sensor", "pause:<ms>".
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
};
