#include "model/dcf/configuration_file.h"

#include <QFile>

#include "model/dcf/configuration_file_info.h"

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
  if (const auto info = ConfigurationFileInfo::Deserialize(bytes, 0, nullptr, &preview.error)) {
    preview.status = DescriptionPreview::Status::Read;
    preview.description = info->m_strFileDescription;
  }
  return preview;
}

}  // namespace dcf
