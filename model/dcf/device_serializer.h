// The device object of a configuration file: the second of its two streams, holding the whole device model (identity,
// settings with options, defaults and per-table values, auxiliary-port formatter entries, symbology and terminal
// lists) under the class name of the model's platform.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class Device;
class DeviceLink;

class DeviceSerializer {
 public:
  // The stream of `device`: Device and ImageDevice with 17 members, VantorDevice with "m_FirmWareFileSize" first,
  // VantorRFBaseDevice with "VantorDevice+m_FirmWareFileSize" last.
  // With referRepeatedStrings false every string is written in full where it occurs.
  [[nodiscard]] static QByteArray Serialize(const Device& device, bool referRepeatedStrings = true);

  // Reads the stream that starts at `offset` into a new device object of the class it names (`end` receives the
  // offset after it). nullptr when the stream cannot be read, its root is no device class, a member has the wrong
  // type, or the tables are outside the nine a device can hold (`error` says why). Nothing is created, and so no
  // shared state of the device model changes, unless the whole object could be read. The caller rebuilds the
  // per-table formatter lists once it takes the object (Device::RebuildTableFormatterLists).
  [[nodiscard]] static std::unique_ptr<Device> Deserialize(QByteArrayView bytes, qsizetype offset, qsizetype* end,
                                                           QString* error, DeviceLink* link = nullptr);
};
