/*
 * Saves, loads and previews configuration files, which hold two streams back to back: the file
 * information, then the device. SaveConfiguration writes them in that order, and LoadConfiguration
 * uses the end of the first to find the start of the second. PreviewDescription stops after the
 * first, so it needs no device.
 */
#include "model/dcf/configuration_file.h"

#include <QFile>

#include "model/dcf/configuration_file_info.h"
#include "model/dcf/device_serializer.h"
#include "model/device.h"
#include "platform/atomic_file.h"

namespace dcf {

DescriptionPreview PreviewDescription(const QString& path) {
  DescriptionPreview preview;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    preview.status = DescriptionPreview::Status::CannotOpen;
    preview.error = file.errorString();
    return preview;
  }
  // Only the first stream is wanted; it is read from at most the size any configuration file may have.
  const QByteArray bytes = file.read(kMaxFileSize);
  // On failure the status stays as constructed and the reader gets the error field for its reason.
  if (const auto info = ConfigurationFileInfo::Deserialize(bytes, 0, nullptr, &preview.error)) {
    preview.status = DescriptionPreview::Status::Read;
    preview.description = info->m_strFileDescription;
  }
  return preview;
}

bool SaveConfiguration(const QString& path, const ConfigurationFileInfo& info, const Device& device, QString* error) {
  // Both streams are complete in memory before the file is written.
  const QByteArray bytes = info.Serialize() + DeviceSerializer::Serialize(device);
  std::string reason;
  if (!platform::WriteFileAtomically(QFile::encodeName(path).toStdString(),
                                     std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &reason)) {
    if (error) *error = QString::fromLocal8Bit(reason);
    return false;
  }
  return true;
}

std::optional<LoadedConfiguration> LoadConfiguration(const QString& path, QString* error, DeviceLink* link) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return std::nullopt;
  }
  // Tested before reading, so an oversized file is not loaded into memory; one of exactly the
  // maximum size is accepted.
  if (file.size() > kMaxFileSize) {
    if (error) *error = QStringLiteral("the file is larger than any configuration");
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  LoadedConfiguration loaded;
  qsizetype end = 0;
  auto info = ConfigurationFileInfo::Deserialize(bytes, 0, &end, error);
  if (!info) return std::nullopt;
  loaded.info = std::move(*info);
  // Starts at the offset the information reader stored in end.
  loaded.device = DeviceSerializer::Deserialize(bytes, end, nullptr, error, link);
  if (!loaded.device) return std::nullopt;
  loaded.device->RebuildTableFormatterLists();
  return loaded;
}

}  // namespace dcf
