// Test-only: a stand-in for the main window as its modules see it (ModuleWindow and ModuleExplorer), so that a module
// is tested on its own. It has a real top-level window with the program's menus and toolbar, a document area and a
// port-settings panel; the module shown, the focus check and the explorer tree are whatever the test sets, and what
// the module asks of the status bar and the tree is recorded.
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

#include "shell/mainwindow/explorer_tree_plan.h"
#include "shell/mainwindow/main_menu.h"
#include "shell/mainwindow/module_window.h"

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
  QDockWidget* PortSettingsPanel() const override { return portPanel; }
  int CurrentModule() const override { return module; }
  int CurrentKey() const override { return key; }
  bool IsClosing() const override { return closing; }
  bool KillFocus() override {
    ++focusChecks;
    return focusAllowed;
  }
  QComboBox* TableSelector() const override { return tables; }
  void ShowUnconfirmedTableSelection() override { ++unconfirmedSaid; }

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
  QString RememberSelectedNode() override {
    if (!selected.isEmpty()) remembered = selected;
    return remembered;
  }
  void RememberNode(const QString& path) override { remembered = path; }
  void ClearNodeSelection() override { selected.clear(); }
  void FocusTree() override { ++treeFocused; }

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
  int unconfirmedSaid = 0;
  std::map<int, QString> status;

  QString selected;
  QString remembered;
  QStringList treeLoads;
  int treeFocused = 0;
};
