/*
 * Gives terminal tests a private environment and a live session on a simulated device. SetUp
 * points the settings and temporary paths into the fixture's own folder and installs a responder
 * that records messages; TearDown takes both away again. SimulatedSession registers itself with
 * the process-wide device handler, so one session at a time can own it, and passes received text
 * on to textSink on the user-interface thread.
 */
#include "terminal/terminal_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QPrinter>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <cstring>

#include "devicelink/handler/device_handler.h"
#include "devicelink/winutil/win_util.h"

namespace terminal_test {

bool PdfPrintOptions::ExecPrintDialog(QPrinter& printer) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  return true;
}

QString RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  // The wait also fails when the program could not be started. ADD_FAILURE does not end the test,
  // so callers go on with an empty string.
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}
void TerminalTest::SetUp() {
  ASSERT_TRUE(m_dir.isValid());
  QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
  setenv("IMVARA_SYSTEM_SETTINGS", qPrintable(m_dir.filePath(QStringLiteral("system.ini"))), 1);
  setenv("IMVARA_USER_SETTINGS", qPrintable(m_dir.filePath(QStringLiteral("user/settings.ini"))), 1);
  setenv("TMPDIR", qPrintable(m_dir.filePath(QStringLiteral("tmp"))), 1);
  setenv("XDG_STATE_HOME", qPrintable(m_dir.filePath(QStringLiteral("state"))), 1);
  WriteSystemSettings(QByteArray());
  // The lambda captures the fixture, so TearDown must remove it before the fixture is destroyed.
  // Answers are used up in order, one per message.
  terminal::SetMessageResponder([this](const terminal::Message& message) {
    messages.push_back(message);
    if (!answers.empty()) {
      const auto answer = answers.front();
      answers.pop_front();
      return answer;
    }
    return message.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
  });
}

void TerminalTest::TearDown() {
  terminal::SetMessageResponder({});
  for (const char* name : {"IMVARA_SYSTEM_SETTINGS", "IMVARA_USER_SETTINGS", "TMPDIR", "XDG_STATE_HOME"}) {
    unsetenv(name);
  }
}

void TerminalTest::WriteSystemSettings(const QByteArray& iniBody) {
  QFile file(m_dir.filePath(QStringLiteral("system.ini")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // ApplicationHome goes first in the truncated file, so keys in iniBody that precede a section
  // header join it in the unnamed top section.
  file.write("ApplicationHome=\".\"\r\n" + iniBody);
}

SimulatedSession::SimulatedSession(std::shared_ptr<devsim::MenuDevice> personality, bool identify)
    : m_device(std::move(personality)) {
  // An abort left over from an earlier session must not end this one's first request.
  ClearAbortFlag();
  CDeviceHandler* h = CDeviceHandler::GetInstance();
  h->InitializeDeviceSession();
  h->ReceivedDataHandler(this);
  // Limits for answers that do come: generous, because a loaded machine may leave the device's thread waiting, and a
  // request that goes right ends as soon as its answer is in.
  if (h->OpenReaderSession(nullptr, 0) == 1) {
    h->SetResponseTimeout(5000);
    h->SetByteTimeout(2000);
    h->CloseReaderSession();
  }
  // The user-interface thread keeps serving its events while it waits for a request.
  SetPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
  int openResult = 0;
  int baud = 0;
  m_bOpen = h->OpenReaderSessionAndIdentifyDevice(true, m_device.path.c_str(), m_device.Baud(), "8N1", &openResult,
                                                  identify, false, &baud) == 1;
}

SimulatedSession::~SimulatedSession() {
  CDeviceHandler* h = CDeviceHandler::GetInstance();
  if (h->IsSessionOpen()) h->CloseReaderSession();
  SetPumpHook({});
  // The handler keeps a raw pointer to this object, so it is detached before the object goes.
  h->ReceivedDataHandler(nullptr);
  CDeviceHandler::CloseInstance();
}

int SimulatedSession::ProcessReceivedData(int type, void* data, int size) {
  // Blocks of other types and empty ones are acknowledged with 1, as delivered text is.
  if (type != 0 || data == nullptr || size <= 0) return 1;
  const char* bytes = static_cast<const char*>(data);
  // The text up to the first zero byte, 8-bit.
  const QString text = QString::fromLatin1(bytes, static_cast<qsizetype>(strnlen(bytes, static_cast<size_t>(size))));
  if (!textSink) return 1;
  // A blocking queued call to the current thread would deadlock, so text arriving on the
  // user-interface thread is delivered directly. From another thread the call waits until the sink
  // has run, which keeps blocks in order; the pump hook serves that queued call while the
  // user-interface thread waits for a request.
  if (QThread::currentThread() == qApp->thread()) {
    textSink(text);
  } else {
    QMetaObject::invokeMethod(
        qApp, [this, text] { textSink(text); }, Qt::BlockingQueuedConnection);
  }
  return 1;
}

}  // namespace terminal_test
