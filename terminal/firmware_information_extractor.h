// The firmware information of a firmware file, from its companion text file: the file's name up to its last "."
// followed by ".DOC" in the same folder ("app.bin" has "app.DOC").
#pragma once

#include <QString>

#include <optional>

class CFirmWareInformationExtractor {
 public:
  explicit CFirmWareInformationExtractor(QString companionFile) : m_filename(std::move(companionFile)) {}

  // The companion of a firmware file.
  [[nodiscard]] static QString CompanionFile(const QString& firmwareFile);

  [[nodiscard]] std::optional<QString> GetDescription() const {
    return GetField(QStringLiteral("GENERAL DESCRIPTION:"));
  }
  [[nodiscard]] std::optional<QString> GetProduct() const { return GetField(QStringLiteral("PRODUCT NAME:")); }
  [[nodiscard]] std::optional<QString> GetRevision() const { return GetField(QStringLiteral("SW REV:")); }
  [[nodiscard]] std::optional<QString> GetDate() const { return GetField(QStringLiteral("DATE:")); }

  // The rest of the first line whose beginning, in upper case, equals `title`, trimmed; nullopt when the file cannot
  // be read or no line has the title. Read as UTF-8 unless a byte-order mark says otherwise.
  [[nodiscard]] std::optional<QString> GetField(const QString& title) const;

  // Companion files are a few lines; nothing past this is read.
  static constexpr qint64 kMaxBytes = 1024 * 1024;

 private:
  QString m_filename;
};
