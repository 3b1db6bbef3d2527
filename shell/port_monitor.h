// Serial ports that appear and disappear: a udev monitor on the "tty" subsystem, read on the user-interface
// thread through a socket notifier. Tests feed the same handler with events of their own, since a
// pseudo-terminal makes no udev events.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;
struct udev;
struct udev_monitor;

struct PortEvent {
  enum class Kind { Arrival, Removal, NodesChanged };
  Kind kind = Kind::NodesChanged;
  QString portName;  // a device path (/dev/ttyUSB0) or one of its udev links; empty for NodesChanged
};

class PortMonitor : public QObject {
 public:
  using Handler = std::function<void(const PortEvent&)>;

  explicit PortMonitor(Handler handler, QObject* parent = nullptr);
  ~PortMonitor() override;
  PortMonitor(const PortMonitor&) = delete;
  PortMonitor& operator=(const PortMonitor&) = delete;

  // Starts listening to udev; false (and nothing heard) when udev cannot be reached, as in a container.
  bool Start();
  [[nodiscard]] bool IsListening() const { return m_notifier != nullptr; }

  // Hands an event to the handler exactly as a udev event would be.
  void Feed(const PortEvent& event);

 private:
  void ReadMonitor();

  Handler m_handler;
  udev* m_udev = nullptr;
  udev_monitor* m_monitor = nullptr;
  QSocketNotifier* m_notifier = nullptr;
};
