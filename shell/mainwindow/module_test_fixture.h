// What the tests of the main window's modules share: the window started against a simulated device behind a fixed
// port name in a settings sandbox, message boxes and file dialogs answered from queues and recorded, modal dialogs
// run by the test, and pictures of the window.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "devicelink/winutil/win_util.h"
#include "forms/config/form_configure.h"
#include "model/device.h"
#include "model/device_name.h"
#include "services/application_settings.h"
#include "services/print_options.h"
#include "services/testing/settings_sandbox.h"
#include "shell/imvara_application.h"
#include "shell/mainwindow/application_window.h"
#include "shell/mainwindow/file_prompts.h"
#include "shell/message_boxes.h"
#include "terminal/terminal_message.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"
#include "tests/qtsupport/widget_test_support.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace module_test {

// The main window's printing service (configuration mode) with its print dialog answered by a PDF file.
class PdfPrinting : public CPrintOptions {
 public:
  PdfPrinting(QString path, QWidget* parent) : CPrintOptions(true, parent), pdf(std::move(path)) {}
  QString pdf;

 protected:
  bool ExecPrintDialog(QPrinter& printer) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  }
};

// Answers the product choice of an unknown device with Cancel.
class CancellingChooser : public DeviceChooser {
 public:
  int Choose(const QStringList&) override {
    ++asked;
    return -1;
  }
  void ShowMessage(const QString&) override {}
  int asked = 0;
};

class ModuleTest : public ::testing::Test {
 public:
  void SetUp() override {
    InstallDeviceLinkHooks(qApp, &escapeFilter);
    DeviceTiming timing;
    timing.shortPurgeMs = 2;
    timing.longPurgeMs = 10;
    timing.reconnectPauseMs = 20;
    Device::SetTiming(timing);
    DeviceName::SetDefaultChooser(&chooser);
    MessageBoxes::SetResponder([this](const MessageBoxes::Box& box) {
      boxes.append(box.text);
      if (onBox) onBox(box);
      if (answers.empty()) return defaultAnswer;
      const QMessageBox::StandardButton answer = answers.front();
      answers.pop_front();
      return answer;
    });
    // The terminal windows' own boxes are answered and recorded alike.
    terminal::SetMessageResponder([this](const terminal::Message& message) {
      boxes.append(message.text);
      return QMessageBox::Ok;
    });
    SetFilePromptResponder([this](const FilePrompt& prompt) -> std::optional<FileChoice> {
      prompts.push_back(prompt);
      if (files.empty()) return std::nullopt;
      const std::optional<FileChoice> choice = files.front();
      files.pop_front();
      return choice;
    });
    link = sandbox.Path(QStringLiteral("scanner"));
    qputenv("IMVARA_EXTRA_PORTS", link.toLocal8Bit());
  }
  void TearDown() override {
    window.reset();
    SetFilePromptResponder({});
    terminal::SetMessageResponder({});
    MessageBoxes::SetResponder({});
    DeviceName::SetDefaultChooser(nullptr);
    RemoveDeviceLinkHooks(qApp, &escapeFilter);
    qunsetenv("IMVARA_EXTRA_PORTS");
  }

  void Prefer(bool autoDetect) {
    CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\CommPort"), link);
    CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\AutoDetectDevice"), autoDetect ? 1 : 0);
  }

  // Plugs a device of the personality in behind the port name.
  template <typename Personality, typename... Args>
  std::shared_ptr<Personality> PlugIn(Args&&... args) {
    auto personality = std::make_shared<Personality>(std::forward<Args>(args)...);
    sim = std::make_unique<devsim::DeviceSimulator>(personality->DefaultLine());
    sim->SetPersonality(personality);
    std::filesystem::remove(link.toStdString());
    std::filesystem::create_symlink(sim->SlavePath(), link.toStdString());
    return personality;
  }

  frmApplicationWindow& Start() {
    ConnectionOptions options;
    options.reconnectPauseMs = 0;
    options.firmwareReconnectPauseMs = 0;
    options.manualOpenPauseMs = 0;
    options.purgeMs = 2;
    options.listenForPorts = false;
    options.portWatchMs = 20;
    window = std::make_unique<frmApplicationWindow>(options);
    window->resize(1100, 760);
    window->show();
    window->frmApplicationWindow_Load();
    // Focus goes where a user's click would put it only in the active window.
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return *window;
  }

  void Grab(const QString& name) {
    QApplication::processEvents();
    widgettest::GrabToPng(*window, name);
  }
  void Grab(const char* name) { Grab(QString::fromLatin1(name)); }

  // The page of a node, shown.
  FormConfigure* ShowPage(const QString& node) {
    if (!window->SelectNodePath(node)) return nullptr;
    QMdiSubWindow* active = window->DocumentArea()->currentSubWindow();
    return active != nullptr ? qobject_cast<FormConfigure*>(active->widget()) : nullptr;
  }
  template <typename T>
  static T* Control(FormConfigure* page, const QString& name) {
    return page != nullptr ? page->findChild<T*>(name) : nullptr;
  }

  static QString Text(const char* key) { return CApplicationSettings::GetStringLiteral(QString::fromLatin1(key)); }
  DeviceSetting* Setting(const char* mnemonic) const {
    return window->Connection().GetDevice()->FindSetting(QString::fromLatin1(mnemonic));
  }
  QString Value(const char* mnemonic) const {
    const DeviceSetting* setting = Setting(mnemonic);
    return setting != nullptr ? setting->GetCurrentValue(*window->Connection().GetDevice()) : QStringLiteral("<none>");
  }
  std::string Received() const {
    const devsim::Bytes bytes = sim->Log().Received();
    return std::string(bytes.begin(), bytes.end());
  }

  SettingsSandbox sandbox;
  QString link;
  QStringList boxes;
  std::deque<QMessageBox::StandardButton> answers;
  QMessageBox::StandardButton defaultAnswer = QMessageBox::Ok;  // when `answers` is empty
  std::function<void(const MessageBoxes::Box&)> onBox;
  std::vector<FilePrompt> prompts;
  std::deque<std::optional<FileChoice>> files;
  std::unique_ptr<devsim::DeviceSimulator> sim;  // outlives the window, which closes the port first
  std::unique_ptr<frmApplicationWindow> window;
  EscapeKeyFilter escapeFilter;
  CancellingChooser chooser;
};

}  // namespace module_test
