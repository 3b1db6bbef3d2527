/*
 * Turns udev's reports about tty devices into PortEvents for one handler. Start() opens the
 * monitor and ties its descriptor to a socket notifier, so the event loop calls ReadMonitor() when
 * a report is waiting. That passes what it read to Feed(), the same way in that events made by
 * hand take.
 */
#include "shell/port_monitor.h"

#include <libudev.h>

#include <QSocketNotifier>

#include <cstring>

PortMonitor::PortMonitor(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler)) {}

PortMonitor::~PortMonitor() {
  // The notifier goes first, because releasing the monitor closes the descriptor it watches.
  delete m_notifier;
  if (m_monitor != nullptr) udev_monitor_unref(m_monitor);
  if (m_udev != nullptr) udev_unref(m_udev);
}

bool PortMonitor::Start() {
  if (m_notifier != nullptr) return true;
  m_udev = udev_new();
  if (m_udev == nullptr) return false;
  m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
  if (m_monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr) < 0 ||
      udev_monitor_enable_receiving(m_monitor) < 0) {
    // Both pointers go back to null, so that a later Start() begins afresh and the destructor does
    // not release them again.
    if (m_monitor != nullptr) udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    udev_unref(m_udev);
    m_udev = nullptr;
    return false;
  }
  m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, [this] { ReadMonitor(); });
  return true;
}

void PortMonitor::Feed(const PortEvent& event) {
  if (m_handler) m_handler(event);
}

void PortMonitor::ReadMonitor() {
  udev_device* device = udev_monitor_receive_device(m_monitor);
  if (device == nullptr) return;
  const char* action = udev_device_get_action(device);
  const char* node = udev_device_get_devnode(device);
  // Actions other than add and remove, such as change, produce only the NodesChanged at the end.
  PortEvent::Kind kind = PortEvent::Kind::NodesChanged;
  bool known = true;
  if (action != nullptr && std::strcmp(action, "add") == 0) {
    kind = PortEvent::Kind::Arrival;
  } else if (action != nullptr && std::strcmp(action, "remove") == 0) {
    kind = PortEvent::Kind::Removal;
  } else {
    known = false;
  }
  if (known && node != nullptr) {
    // The port may have been chosen by one of its udev links (/dev/serial/by-id/...): name each of them too.
    Feed(PortEvent{kind, QString::fromLocal8Bit(node)});
    for (udev_list_entry* link = udev_device_get_devlinks_list_entry(device); link != nullptr;
         link = udev_list_entry_get_next(link)) {
      Feed(PortEvent{kind, QString::fromLocal8Bit(udev_list_entry_get_name(link))});
    }
  }
  udev_device_unref(device);
  // Sent last for every device read: adding a port with two links gives three Arrivals, then one
  // NodesChanged.
  Feed(PortEvent{PortEvent::Kind::NodesChanged, {}});
}
