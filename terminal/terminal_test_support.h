// What the terminal windows' tests share beside the widget-test support: a settings sandbox, recorded message boxes
// and a reader session on a simulated device.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devicelink/handler/event_handler.h"
#include "services/print_options.h"
#include "terminal/terminal_message.h"
#include "tests/e2e/facade_e2e_support.h"
#include "tests/qtsupport/widget_test_support.h"

class QWidget;

namespace terminal_test {

// The printing service with its print dialog answered by a PDF file at `pdf`.
class PdfPrintOptions : public CPrintOptions {
 public:
  explicit PdfPrintOptions(QString path, QWidget* parent = nullptr) : CPrintOptions(parent), pdf(std::move(path)) {}
  QString pdf;

 protected:
  bool ExecPrintDialog(QPrinter& printer) override;
};

// Runs a tool (pdftotext, pdftoppm) and returns what it wrote; a failure fails the test.
QString RunTool(const QString& program, const QStringList& args);

// Both settings files, ApplicationHome and the temporary folders in a fresh folder; every message box recorded
// and answered from a queue (Yes, or OK, when the queue is empty).
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the machine-wide settings file (ApplicationHome stays the sandbox).
  void WriteSystemSettings(const QByteArray& iniBody);
  [[nodiscard]] QString Home() const { return m_dir.path(); }
  [[nodiscard]] QString HomePath(const QString& relative) const { return m_dir.filePath(relative); }

  std::vector<terminal::Message> messages;
  std::deque<QMessageBox::StandardButton> answers;

 private:
  QTemporaryDir m_dir;
};

// A threaded reader session of the process's facade on a simulated device, with the pump hook installed on this
// (the user-interface) thread and short time limits. Received text goes to the sink, on this thread.
class SimulatedSession : public XEventHandler {
 public:
  explicit SimulatedSession(std::shared_ptr<devsim::MenuDevice> personality, bool identify = false);
  ~SimulatedSession() override;

  [[nodiscard]] bool IsOpen() const { return m_bOpen; }
  facade_e2e::Device& Device() { return m_device; }
  // Receives each text block (type 0) on the user-interface thread, as the callback object hands it over.
  std::function<void(const QString&)> textSink;

  int UpdateProgress(int, int, int, int, int) override { return 1; }
  int UpdateProgressWithParametersArray(int, int, int, int, int, char16_t*, bool, void**, int) override { return 1; }
  int UpdateProgressWithoutTransferType(unsigned, unsigned) override { return 1; }
  int ProcessReceivedData(int type, void* data, int size) override;

 private:
  facade_e2e::Device m_device;
  bool m_bOpen = false;
};

}  // namespace terminal_test
