// The serial line as the boot-loader flash uses it: raw writes and timed reads, purging, the port's name and rate,
// reopening at the rate the boot loader takes, and the few device-link requests of the probe. The program's port goes
// through the facade and holds its port loan while it lives, so the worker does not read what the boot loader sends.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class BootLoaderPort {
 public:
  virtual ~BootLoaderPort() = default;

  // False when there is no line to use (no communication handler).
  [[nodiscard]] virtual bool IsAvailable() = 0;
  virtual bool Write(const QByteArray& bytes) = 0;
  // Up to `count` bytes, waiting at most `timeoutMs`.
  virtual QByteArray Read(int count, int timeoutMs) = 0;
  virtual void WaitAndPurgeInput(int ms) = 0;
  // The port's name ("" when none) and its rate now.
  [[nodiscard]] virtual QString PortName() = 0;
  [[nodiscard]] virtual int BaudRate() = 0;
  // The rates the device link offers for the port, in its order.
  [[nodiscard]] virtual QList<int> AvailableBaudRates(const QString& port) = 0;
  // Opens the port again with a mode text ("/dev/ttyUSB0:115200,N,8,1"), RTS handshaking on.
  virtual bool Reopen(const QString& modeText) = 0;
  // A menu query through the device link ("rev_kd."); its value, or nullopt when it failed.
  virtual std::optional<QByteArray> QueryMenu(const QByteArray& tag) = 0;
  // Has the device link identify the device again.
  virtual void DetermineDeviceType() = 0;

  // The program's port, through the facade.
  [[nodiscard]] static std::unique_ptr<BootLoaderPort> ForFacade();
};
