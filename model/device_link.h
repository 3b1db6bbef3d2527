// What the device model asks of the device link: open and identify, close, probe, menu exchanges and waiting for
// stale input to pass. The program's link (FacadeDeviceLink) goes through the facade CDeviceHandler; tests can give
// a scripted link. Every answer is handed over whole: no reply room cuts it.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class DeviceLink {
 public:
  // A menu exchange's outcome. ok: the device ended its answer (with any status byte). bytes: everything that came,
  // also when not ok. cut: the answer was longer than the link could take and `bytes` holds its beginning only.
  struct Answer {
    bool ok = false;
    QByteArray bytes;
    bool cut = false;
  };

  virtual ~DeviceLink() = default;

  // Opens a threaded reader session on `port` at `baud` (0: the fastest rate, then a search) with the framing
  // ("8N1"), identifies the device and tries the other rates. The rate the device answered at goes to *baudOut.
  virtual bool OpenAndIdentify(const QString& port, int baud, const QByteArray& framing, int* baudOut) = 0;
  virtual void CloseReaderSession() = 0;
  virtual void CloseDevice() = 0;
  // Probes the device on the open port.
  virtual bool IsDeviceConnected() = 0;
  // A six-character tag, or seven ending in a terminator ("CURTBL."), sent as a query; the value without echo,
  // status byte and terminator. nullopt when the exchange failed.
  virtual std::optional<QByteArray> QueryMenu(const QByteArray& tag) = 0;
  // A menu command and its whole answer. sliding: the whole-table wait that grows while data arrives. repeatable:
  // the command only asks, so the link may send it again to take a long answer whole.
  virtual Answer SendMenuCommand(const QByteArray& command, bool sliding, bool repeatable) = 0;
  // Waits `ms` milliseconds and discards what arrived meanwhile.
  virtual void WaitAndPurgeInput(int ms) = 0;
  // Asks the device for its image sensor size (the engine keeps it).
  virtual void RequestImageSensorSize() = 0;
  // Waits `ms` milliseconds without talking to the device (the line settings of a device settle).
  virtual void Pause(int ms) = 0;
};

// The device link of the program: the process-wide facade.
class FacadeDeviceLink final : public DeviceLink {
 public:
  // Largest answer taken whole; beyond it an answer counts as cut.
  static constexpr int kMaxAnswer = 16 * 1024 * 1024;

  static FacadeDeviceLink& Instance();

  bool OpenAndIdentify(const QString& port, int baud, const QByteArray& framing, int* baudOut) override;
  void CloseReaderSession() override;
  void CloseDevice() override;
  bool IsDeviceConnected() override;
  std::optional<QByteArray> QueryMenu(const QByteArray& tag) override;
  Answer SendMenuCommand(const QByteArray& command, bool sliding, bool repeatable) override;
  void WaitAndPurgeInput(int ms) override;
  void RequestImageSensorSize() override;
  void Pause(int ms) override;

 private:
  FacadeDeviceLink() = default;
  QByteArray m_room;  // reply room reused between exchanges, grown when an answer did not fit
};
