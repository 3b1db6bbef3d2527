// For targets whose entry point reads a file: the input is written to a file of its own in a private temporary
// folder, replaced for every input, and the folder is removed when the fuzzer ends.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

inline QString FuzzInputFile(const uint8_t* data, size_t size, const QString& name) {
  static QTemporaryDir dir;
  if (!dir.isValid()) std::abort();
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
    std::abort();
  return path;
}
