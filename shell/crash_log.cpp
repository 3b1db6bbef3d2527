#include "shell/crash_log.h"

#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

#include <cstdio>

#include "services/application_settings.h"

namespace crash_log {
namespace {

QMutex g_mutex;            // one writer at a time: two threads may fail at once
std::FILE* g_diagnostics;  // the last log, where diagnostic messages go from then on
QtMessageHandler g_previousHandler;
bool g_handlerInstalled = false;

void WriteDiagnostic(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  {
    const QMutexLocker lock(&g_mutex);
    if (g_diagnostics != nullptr) {
      const QByteArray line = message.toLocal8Bit();
      std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), g_diagnostics);
      std::fputc('\n', g_diagnostics);
      std::fflush(g_diagnostics);
    }
  }
  if (g_previousHandler != nullptr) g_previousHandler(type, context, message);
}

}  // namespace

QString FileBaseName(const QDateTime& localTime) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QTime time = localTime.time();
  // The 12-hour hour without a leading zero, as the long time form writes it before AM or PM.
  int hour12 = time.hour() % 12;
  if (hour12 == 0) hour12 = 12;
  const QString date = english.toString(localTime.date(), QStringLiteral("MMMM_dd_yyyy"));
  return QStringLiteral("%1_%2_%3%4")
      .arg(date)
      .arg(hour12)
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString Folder() {
  return CApplicationSettings::GetWritableFolder(QStringLiteral("logs"));
}

QString Log(const QString& exceptionText) {
  return Log(exceptionText, QDateTime::currentDateTime());
}

QString Log(const QString& exceptionText, const QDateTime& localTime) {
  const QString folder = Folder();
  if (folder.isEmpty()) return {};
  const QString path = folder + u'/' + FileBaseName(localTime) + QStringLiteral(".log");

  // The whole entry is built first and written with one call under the lock, so two failures never interleave.
  QString entry;
  QTextStream(&entry) << QLocale::system().toString(localTime, QLocale::ShortFormat) << '\n' << exceptionText << '\n';
  const QByteArray bytes = entry.toUtf8();

  const QMutexLocker lock(&g_mutex);
  std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "ae");
  if (file == nullptr) return {};
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file);
  std::fflush(file);
  if (g_diagnostics != nullptr) std::fclose(g_diagnostics);
  g_diagnostics = file;
  if (!g_handlerInstalled) {
    g_previousHandler = qInstallMessageHandler(WriteDiagnostic);
    g_handlerInstalled = true;
  }
  return path;
}

}  // namespace crash_log
