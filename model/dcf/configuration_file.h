// Configuration files (".dcf"): two binary serialization streams, the description and then the device object.
#pragma once

#include <QString>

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

}  // namespace dcf
