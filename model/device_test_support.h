// What the device model's unit tests share: settings files of their own, the data set, and answers built the way a
// device builds them.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "model/device.h"
#include "model/device_name.h"
#include "model/vantor_device_data_file.h"

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace device_test {

inline QString SourceDir() {
  return qEnvironmentVariable("IMVARA_SOURCE_DIR");
}

inline QString DataSetFolder() {
  return SourceDir() + QStringLiteral("/data/config/dat files");
}

// The program's settings files in a folder of the test's own; the port preference names `port`.
class SettingsSandbox {
 public:
  explicit SettingsSandbox(const QString& port = QStringLiteral("/dev/ttyTEST")) {
    const QString system = m_dir.filePath(QStringLiteral("system.ini"));
    QFile file(system);
    if (file.open(QIODevice::WriteOnly)) {
      file.write("ApplicationHome=\"" + SourceDir().toUtf8() + "/data\"\n[Preferences]\nCommPort=\"" + port.toUtf8() +
                 "\"\n");
    }
    qputenv("IMVARA_SYSTEM_SETTINGS", system.toUtf8());
    qputenv("IMVARA_USER_SETTINGS", m_dir.filePath(QStringLiteral("user.ini")).toUtf8());
  }

 private:
  QTemporaryDir m_dir;
};

// The data set's device list, loaded as the program loads it.
inline void UseDataSetDeviceList() {
  ASSERT_TRUE(DeviceName::SetDeviceFile(DataSetFolder() + QStringLiteral("/kddevfil.dat")));
}

inline VantorDeviceDataFile TabFile(const QString& productId) {
  VantorDeviceDataFile file(DataSetFolder() + u'/' + productId + QStringLiteral(".dat"),
                            VantorDeviceDataFile::TabFileTitles(), QStringLiteral(","));
  EXPECT_EQ(file.LoadData(), VantorDeviceDataFile::LOAD_OK) << productId.toStdString();
  return file;
}

// A device's answer to a write message: every entry echoed with ACK, or with the status `statusOf` gives it.
template <typename StatusOf>
QByteArray Answered(const QByteArray& message, StatusOf statusOf) {
  QByteArray body = message;
  const char terminator = body.back();
  body.chop(1);
  QByteArray out;
  for (const QByteArray& entry : body.split(';')) {
    if (!out.isEmpty()) out += ';';
    out += entry + statusOf(entry.left(6));
  }
  return out + terminator;
}

inline QByteArray Acked(const QByteArray& message) {
  return Answered(message, [](const QByteArray&) { return '\x06'; });
}

}  // namespace device_test
