// The description object of a configuration file: the first of its two streams.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class ConfigurationFileInfo {
 public:
  ConfigurationFileInfo() = default;
  explicit ConfigurationFileInfo(QString description) : m_strFileDescription(std::move(description)) {}

  // The stream that holds this object: one class record with the single String member "m_strFileDescription".
  [[nodiscard]] QByteArray Serialize() const;
  // Reads the stream that starts at `offset`; `end` receives the offset after it. nullopt when the stream cannot
  // be read or its root is not a description object (`error` says why). A null description reads as "".
  [[nodiscard]] static std::optional<ConfigurationFileInfo> Deserialize(QByteArrayView bytes, qsizetype offset = 0,
                                                                        qsizetype* end = nullptr,
                                                                        QString* error = nullptr);

  QString m_strFileDescription;  // free text, may hold line breaks; "" for a new configuration
};
