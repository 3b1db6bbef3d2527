// The main window as the device connection sees it (ConnectionView): the status bar, message boxes, the connection
// progress dialog, and the pages, tree, table selector and commands rebuilt or enabled at fixed points of a connection.
#include <QComboBox>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

#include "forms/config/configure_manager.h"
#include "forms/config/form_configure_progress_bar.h"
#include "model/device.h"
#include "services/message_format.h"
#include "shell/mainwindow/application_window.h"
#include "shell/mainwindow/window_settings.h"
#include "shell/message_boxes.h"

namespace {

using namespace window_settings;

// The connection dialog's bar and step lines as the callback object moves them during the auto-baud search.
class ConnectionBar : public ConnectionProgressAccess {
 public:
  explicit ConnectionBar(FormConfigureProgressBar& dialog) : m_dialog(dialog) {}
  bool HasBar() const override { return m_dialog.PrgBar() != nullptr; }
  int Minimum() const override { return m_dialog.Minimum(); }
  int Maximum() const override { return m_dialog.Maximum(); }
  int Step() const override { return HasBar() ? m_dialog.PrgBar()->Step() : 0; }
  int Value() const override { return m_dialog.Pos(); }
  void SetRange(int minimum, int maximum) override { m_dialog.SetRange(minimum, maximum); }
  void SetStep(int step) override { m_dialog.SetStep(step); }
  void SetValue(int value) override {
    if (HasBar()) m_dialog.PrgBar()->SetValueClamped(value);
  }
  void PerformStep() override { m_dialog.StepIt(); }
  int StepLineCount() const override { return m_dialog.StepCount(); }
  void SetStepText(int line, const QString& text) override { m_dialog.SetStepText(line, text); }
  void HighlightStep(int line) override { m_dialog.HighlightItem(line); }
  void SetActivity(const QString& text) override { m_dialog.SetActivity(text); }
  bool IsCancelled() const override { return m_dialog.IsCancelled(); }

 private:
  FormConfigureProgressBar& m_dialog;
};

// The dialog of a connection: four steps, a Cancel button, and what it says it is doing in the status bar too.
class ConnectionDialog final : public ConnectionProgressDialog {
 public:
  explicit ConnectionDialog(frmApplicationWindow& window) : m_dialog(4, &window), m_bar(m_dialog) {
    m_dialog.SetTitle(QStringLiteral("Connecting To Device..."));
    m_dialog.SetStepText(0, QStringLiteral("Auto Baud Detection..."));
    m_dialog.SetStepText(1, QStringLiteral("Getting Ranges and Defaults..."));
    m_dialog.SetStepText(2, QStringLiteral("Building Tree View..."));
    m_dialog.SetRange(0, 200);
    m_dialog.OfferCancel(Literal("CMN_CANCEL"));
    // What is being done shows in the status bar as well, which stays in view whatever window is in front.
    QObject::connect(&m_dialog, &FormConfigureProgressBar::ActivityChanged, &window, [&window](const QString& text) {
      window.SetStatusPanelText(1, text.isEmpty() ? QStringLiteral(" ") : text);
      // Painted now: the exchange that follows holds this thread until the device answers or its
      // time is up.
      window.PaintStatusNow();
    });
  }
  ProgressReporter& Reporter() override { return m_dialog; }
  ConnectionProgressAccess& Bar() override { return m_bar; }

 private:
  FormConfigureProgressBar m_dialog;
  ConnectionBar m_bar;
};

}  // namespace

ConnectionProgressAccess* frmApplicationWindow::ConnectionProgress() {
  return m_connection ? m_connection->ConnectionProgress() : nullptr;
}

QString frmApplicationWindow::DevicePortName() {
  return m_connection ? m_connection->DevicePortName() : QString();
}

std::unique_ptr<ConnectionProgressDialog> frmApplicationWindow::MakeConnectionProgress() {
  return std::make_unique<ConnectionDialog>(*this);
}

void frmApplicationWindow::PaintStatusNow() {
  statusBar()->repaint();
}

void frmApplicationWindow::ShowMessage(const QString& text) {
  MessageBoxes::ShowTitled(this, text);
}

void frmApplicationWindow::RebuildPages(ProgressReporter* dialog, int line) {
  CreateForms(dialog, line);
}

void frmApplicationWindow::ShowDefaultTree() {
  LoadTreeView(false);
}

void frmApplicationWindow::BuildTableSelector() {
  BuildTableBox();
}

void frmApplicationWindow::ShowDeviceTable() {
  // The selector names the table the pages will show: the device's current one, which need not be the first.
  if (m_CmbBxDeviceTable->count() > 0) {
    m_CmbBxDeviceTable->setCurrentIndex(
        std::clamp(m_connection->GetDevice()->GetCurrentTable(), 0, m_CmbBxDeviceTable->count() - 1));
  }
  ShowUnconfirmedTableSelection();
}

bool frmApplicationWindow::CreateForms(ProgressReporter* dialog, int line) {
  // The old pages go with their windows; the window table forgets them.
  for (int key = 0; key < ConfigureManager::kMaxTreeItems; ++key) {
    if (QMdiSubWindow* window = ModuleWindow(key)) delete window;
    frmItems.erase(key);
  }
  if (m_nLastDisplayFormIndex >= 0 && m_nLastDisplayFormIndex < ConfigureManager::kMaxTreeItems) {
    m_nLastDisplayFormIndex = CONFIGURE;
  }
  m_pConfMgr.reset();
  m_pConfMgr = std::make_unique<ConfigureManager>();
  Device& device = *m_connection->GetDevice();
  m_pConfMgr->SetupDeviceFile(device, m_connection->DeviceDataFile());
  m_pConfMgr->SyncDeviceToFile(device);
  const int built = m_pConfMgr->CreateConfigureForms();
  if (dialog != nullptr) {
    dialog->HighlightItem(line);
    dialog->SetStep(10);
    dialog->StepIt();
  }
  if (built > 0) {
    if (dialog != nullptr) {
      dialog->SetStep(10);
      dialog->StepIt();
      dialog->Close();
    }
    LoadTreeView(true, m_pConfMgr->GetTreeStringArray());
  } else {
    LoadTreeView(false);
  }
  return true;
}

void frmApplicationWindow::BuildTableBox() {
  const QSignalBlocker block(m_CmbBxDeviceTable);
  m_CmbBxDeviceTable->clear();
  Device* device = m_connection->GetDevice();
  const unsigned tables = device != nullptr ? device->DetermineNumberOfTables(false) : 1;
  if (device != nullptr && device->DisplayTableBox()) {
    for (unsigned t = 0; t < tables; ++t) {
      m_CmbBxDeviceTable->addItem(FormatMessageText(QStringLiteral("Group Table {0}"), {static_cast<int>(t)}));
    }
    m_CmbBxDeviceTable->setCurrentIndex(device->GetCurrentTable());
    m_CmbBxDeviceTable->setEnabled(true);
    m_bCmbBoxDevTableExists = true;
  } else {
    m_CmbBxDeviceTable->setEnabled(false);
    m_bCmbBoxDevTableExists = false;
  }
  MainMenu::Enable(m_menu.Button(TB_WRITE_ALL_TABLES), m_bCmbBoxDevTableExists);
  // A reconnection within the Configure module shows the selector again, which the disconnection hid.
  ShowHideGroupTableComboBox(m_CurrentNode.load() == CONFIGURE_VIEW);
}

void frmApplicationWindow::ShowUnconfirmedTableSelection() {
  const QString note = Literal("CONF_DEVICE_TABLE_NOT_CONFIRMED");
  if (Device* device = m_connection->GetDevice(); device != nullptr && device->TakeUnconfirmedTableSelection()) {
    SetStatusPanelText(1, note);
  } else if (StatusPanelText(1) == note) {
    // Said of an earlier exchange; the last one was acknowledged.
    SetStatusPanelText(1, QStringLiteral(" "));
  }
}
