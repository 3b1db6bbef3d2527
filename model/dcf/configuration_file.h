// Configuration files (".dcf"): two binary serialization streams, the description and then the device object.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "model/dcf/configuration_file_info.h"

class Device;
class DeviceLink;

namespace dcf {

// Larger files are refused before they are read; a configuration of every setting of nine tables is far smaller.
inline constexpr qint64 kMaxFileSize = 64LL * 1024 * 1024;

// What the open dialog shows of a file before it is opened: the description alone, from the first stream.
struct DescriptionPreview {
  enum class Status {
    Read,               // `description` holds the text
    CannotOpen,         // the file could not be read; `error` holds the system's reason
    NotAConfiguration,  // the first stream is not a description object
  };
  Status status = Status::NotAConfiguration;
  QString description;
  QString error;
};

[[nodiscard]] DescriptionPreview PreviewDescription(const QString& path);

// Writes the description and then the device object. The file is written aside and renamed over the old one, so a
// failed save leaves the old file as it was. False with the system's reason in `error`.
bool SaveConfiguration(const QString& path, const ConfigurationFileInfo& info, const Device& device,
                       QString* error = nullptr);

struct LoadedConfiguration {
  ConfigurationFileInfo info;
  std::unique_ptr<Device> device;
};

// Reads both streams. nullopt when either cannot be read (`error` says why); nothing of the program's state changes
// then. On success every table's prefix/suffix and format lists (shared by all device objects) are rebuilt from the
// block settings read, as the new device object is the one the program goes on with.
[[nodiscard]] std::optional<LoadedConfiguration> LoadConfiguration(const QString& path, QString* error = nullptr,
                                                                   DeviceLink* link = nullptr);

}  // namespace dcf
