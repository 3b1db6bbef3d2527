// A fresh pair of settings files and an installation folder per test: the machine-wide file is the program's own
// data/settings.ini with ApplicationHome pointing at a temporary copy of the installation's data.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <initializer_list>

class SettingsSandbox {
 public:
  // Copies the named folders of data/ (such as "config") into the sandbox's installation folder.
  explicit SettingsSandbox(std::initializer_list<const char*> dataFolders = {"config"}) {
    const QString source = SourceDir() + QStringLiteral("/data");
    QDir().mkpath(Home());
    for (const char* folder : dataFolders)
      CopyTree(source + u'/' + QLatin1String(folder), Home() + u'/' + QLatin1String(folder));
    QFile in(source + QStringLiteral("/settings.ini"));
    QByteArray system;
    if (in.open(QIODevice::ReadOnly)) system = in.readAll();
    system.replace("ApplicationHome=\".\"", "ApplicationHome=\"" + Home().toUtf8() + "\"");
    QDir().mkpath(m_dir.filePath(QStringLiteral("system")));
    WriteFile(SystemPath(), system);
    QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
    setenv("IMVARA_SYSTEM_SETTINGS", qPrintable(SystemPath()), 1);
    setenv("IMVARA_USER_SETTINGS", qPrintable(UserPath()), 1);
    setenv("TMPDIR", qPrintable(m_dir.filePath(QStringLiteral("tmp"))), 1);
    setenv("XDG_STATE_HOME", qPrintable(m_dir.filePath(QStringLiteral("state"))), 1);
  }
  ~SettingsSandbox() {
    for (const char* name : {"IMVARA_SYSTEM_SETTINGS", "IMVARA_USER_SETTINGS", "TMPDIR", "XDG_STATE_HOME"}) {
      unsetenv(name);
    }
  }
  SettingsSandbox(const SettingsSandbox&) = delete;
  SettingsSandbox& operator=(const SettingsSandbox&) = delete;

  [[nodiscard]] QString Home() const { return m_dir.filePath(QStringLiteral("home")); }
  [[nodiscard]] QString SystemPath() const { return m_dir.filePath(QStringLiteral("system/settings.ini")); }
  [[nodiscard]] QString UserPath() const { return m_dir.filePath(QStringLiteral("user/settings.ini")); }
  [[nodiscard]] QString Path(const QString& relative) const { return m_dir.filePath(relative); }
  // Below the per-user state folder, where the program writes its logs, temporary files and string sets.
  [[nodiscard]] QString StatePath(const QString& relative) const {
    return m_dir.filePath(QStringLiteral("state/imvara/") + relative);
  }

  static bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
  }
  static QByteArray ReadFile(const QString& path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }
  static QString SourceDir() {
    const char* dir = std::getenv("IMVARA_SOURCE_DIR");
    return dir != nullptr ? QString::fromLocal8Bit(dir) : QStringLiteral(".");
  }

 private:
  static void CopyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      const QString target = to + file.mid(from.size());
      QDir().mkpath(QFileInfo(target).absolutePath());
      QFile::copy(file, target);
    }
  }

  QTemporaryDir m_dir;
};
