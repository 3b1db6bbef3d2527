// Test-only: a stand-in for the main window as its modules see it (ModuleWindow and ModuleExplorer), so that a module
// is tested on its own. It has a real top-level window with the program's menus and toolbar, a document area and a
// port-settings panel; the module shown, the focus check and the explorer tree are whatever the test sets, and what
// the module asks of the status bar and the tree is recorded. ModuleBench adds what a module is given beside the
// window: a device connection over a scripted device link, the module commands and a printing service.
#pragma once

#include <QComboBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QString>
#include <QStringList>
#include <QToolBar>

#include <map>
#include <optional>

#include "model/scripted_device_link.h"
#include "services/print_options.h"
#include "services/ui_invoker.h"
#include "shell/mainwindow/device_connection.h"
#include "shell/mainwindow/explorer_tree_plan.h"
#include "shell/mainwindow/main_menu.h"
#include "shell/mainwindow/module_commands.h"
#include "shell/mainwindow/module_window.h"
#include "shell/mainwindow/quiet_device_events.h"

class FakeModuleWindow : public ModuleWindow, public ModuleExplorer {
 public:
  FakeModuleWindow() {
    frame.resize(900, 650);
    area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    toolbar = new QToolBar(&frame);
    frame.addToolBar(toolbar);
    menus.Build(&frame, frame.menuBar(), toolbar);
    tables = new QComboBox(toolbar);
    portPanel = new QDockWidget(&frame);
    frame.addDockWidget(Qt::RightDockWidgetArea, portPanel);
    portPanel->hide();
  }

  // --- ModuleWindow
  QMainWindow& Frame() override { return frame; }
  MainMenu& Menus() override { return menus; }
  void SetStatusPanelText(int panel, const QString& text) override { status[panel] = text; }
  QMdiArea* DocumentArea() const override { return area; }
  int CurrentModule() const override { return module; }
  bool IsClosing() const override { return closing; }
  bool KillFocus() override {
    ++focusChecks;
    return focusAllowed;
  }
  void EnableScanOptions(bool enable) override { scanOptions = enable; }
  void EnableSettingsCommands(bool settingsRead) override { settingsCommands = settingsRead; }
  QDockWidget* PortSettingsPanel() const override { return portPanel; }
  void ShowAndHidePortSettingsWindow(int forKey) override { portPanelAskedFor.append(forKey); }
  void RefreshModuleViews() override { ++viewsRefreshed; }

  // --- ModuleExplorer
  void LoadTreeView(bool deviceDetected, const QStringList& pageNames) override {
    treeLoads.append(deviceDetected ? pageNames.join(u',') : QStringLiteral("default"));
    selected = remembered;
  }
  bool SelectNodePath(const QString& path) override {
    selected = path;
    return true;
  }
  QString SelectedNodePath() const override { return selected; }
  int CurrentKey() const override { return key; }
  QString RememberSelectedNode() override {
    if (!selected.isEmpty()) remembered = selected;
    return remembered;
  }
  void RememberNode(const QString& path) override { remembered = path; }
  void ClearNodeSelection() override { selected.clear(); }
  void FocusTree() override { ++treeFocused; }
  bool CreateForms(ProgressReporter*, int) override {
    ++pagesBuilt;
    return true;
  }
  ConfigureManager* ConfMgr() const override { return pages; }
  QComboBox* TableSelector() const override { return tables; }
  void ShowUnconfirmedTableSelection() override { ++unconfirmedSaid; }

  QMainWindow frame;
  MainMenu menus;
  QToolBar* toolbar = nullptr;
  QMdiArea* area = nullptr;
  QDockWidget* portPanel = nullptr;
  QComboBox* tables = nullptr;

  int module = SCAN_VIEW;
  int key = SCAN;
  bool closing = false;
  bool focusAllowed = true;
  int focusChecks = 0;
  std::map<int, QString> status;
  std::optional<bool> scanOptions;
  std::optional<bool> settingsCommands;
  QList<int> portPanelAskedFor;
  int viewsRefreshed = 0;

  QString selected;
  QString remembered;
  QStringList treeLoads;
  int treeFocused = 0;
  int pagesBuilt = 0;
  ConfigureManager* pages = nullptr;
  int unconfirmedSaid = 0;
};

// What the connection would show: nothing; no connection is made over the scripted link.
class SilentConnectionView : public ConnectionView {
 public:
  void SetStatusPanelText(int, const QString&) override {}
  QString StatusPanelText(int) const override { return {}; }
  void PaintStatusNow() override {}
  void ShowMessage(const QString&) override {}
  std::unique_ptr<ConnectionProgressDialog> MakeConnectionProgress() override { return nullptr; }
  void RebuildPages(ProgressReporter*, int) override {}
  void ShowDefaultTree() override {}
  void BuildTableSelector() override {}
  void ShowDeviceTable() override {}
  void EnableSettingsCommands(bool) override {}
  void EnableScanOptions(bool) override {}
  void RefreshModuleViews() override {}
  QString RememberSelectedNode() override { return {}; }
  bool IsClosing() const override { return false; }
};

// The stand-in window and what a module is given beside it.
struct ModuleBench {
  static ConnectionOptions Options() {
    ConnectionOptions options;
    options.listenForPorts = false;
    options.portWatchMs = 0;
    return options;
  }

  FakeModuleWindow window;
  ScriptedDeviceLink link;
  SilentConnectionView view;
  QuietDeviceEvents events;
  UiInvoker invoker;
  DeviceConnection connection{link, view, events, invoker, Options()};
  ModuleCommands commands{window};
  CPrintOptions printService{true, &window.frame};
  CPrintOptions* printing = &printService;
};
