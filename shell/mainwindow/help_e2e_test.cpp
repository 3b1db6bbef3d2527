// The program's help reached as a person reaches it: Help > Help Topics from the open menu, the toolbar's help
// button and F1 with a control focused in each module, and the data formatter's Help buttons over its modal
// window; every topic the windows name is an installed page with its place. With IMVARA_HELP_PICTURES set, the
// pictures of the help pages are drawn into that folder (scripts/grab_help_pictures.sh).
#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

#include "forms/formatter/data_formatter_property_sheet.h"
#include "forms/formatter/data_formatter_wizard.h"
#include "forms/formatter/form_data_formatter.h"
#include "forms/formatter/formatter_support.h"
#include "services/help_viewer.h"
#include "services/testing/help_pages.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/module_test_fixture.h"
#include "shell/mainwindow/port_settings_module.h"
#include "shell/mainwindow/port_settings_panel.h"
#include "shell/mainwindow/scan_data_module.h"
#include "terminal/command_center.h"
#include "terminal/frm_download.h"
#include "terminal/scan_data_form.h"

namespace {

class HelpTest : public module_test::ModuleTest {
 public:
  void SetUp() override {
    ModuleTest::SetUp();
    const QString from = SettingsSandbox::SourceDir() + QStringLiteral("/data/help");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      const QString to = sandbox.Home() + QStringLiteral("/help") + file.mid(from.size());
      QDir().mkpath(QFileInfo(to).absolutePath());
      ASSERT_TRUE(QFile::copy(file, to));
    }
  }
  void TearDown() override {
    delete HelpViewer::Current();
    ModuleTest::TearDown();
  }

  void StartConnected() {
    PlugIn<devsim::NewerImager>();
    Prefer(true);
    Start();
    ASSERT_EQ(window->StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED"));
  }
  void Select(const char* node) {
    ASSERT_TRUE(window->SelectNodePath(QString::fromLatin1(node))) << node;
    QApplication::processEvents();
  }
  // Opens the menu from the menu bar and clicks the item.
  void ClickMenuItem(int menu, int position) {
    QMenuBar* bar = window->menuBar();
    QAction* title = window->Menus().MenuAction(menu);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QMenu* open = window->Menus().Menu(menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return open->isVisible(); }, 30000));
    QAction* item = window->Menus().Item(menu, position);
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->text().toStdString();
    QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(item).center());
    QApplication::processEvents();
  }
  QWidget* ToolButton(int button) const {
    QAction* action = window->Menus().Button(button);
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
      if (QWidget* widget = bar->widgetForAction(action)) return widget;
    }
    return nullptr;
  }
  void ClickToolButton(int button) {
    QWidget* widget = ToolButton(button);
    ASSERT_TRUE(widget && widget->isVisible() && widget->isEnabled()) << button;
    QTest::mouseClick(widget, Qt::LeftButton);
    QApplication::processEvents();
  }
  static void Focus(QWidget* widget) {
    ASSERT_TRUE(widget);
    QWidget* top = widget->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    widget->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; }, 30000))
        << widget->objectName().toStdString();
  }
  static QString Shown() {
    HelpViewer* viewer = HelpViewer::Current();
    return viewer != nullptr && viewer->isVisible() ? viewer->CurrentTopic() : QStringLiteral("<no viewer>");
  }
  ScanDataModule& ScanData() { return window->Modules().ScanData(); }
  QWidget* PortPanel() { return window->Modules().PortSettings().Panel(); }
  // A control of the Configure page shown.
  QWidget* PageControl(const char* name) const {
    QMdiSubWindow* page = window->DocumentArea()->currentSubWindow();
    return page != nullptr ? page->widget()->findChild<QWidget*>(QLatin1String(name)) : nullptr;
  }
  QWidget* ImagingPanel(const char* name) const { return window->findChild<QWidget*>(QLatin1String(name)); }

  // Runs `inside` once the data formatter's modal window is up, then closes it; the toolbar button starts it.
  void WithDataFormatter(const std::function<void(FormDataFormatter&)>& inside) {
    bool ran = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* formatter = qobject_cast<FormDataFormatter*>(QApplication::activeModalWidget());
      if (formatter == nullptr || ran) return;
      ran = true;
      inside(*formatter);
      formatter->reject();
    });
    poll.start();
    ClickToolButton(TB_DATA_FORMATTER);
    EXPECT_TRUE(ran);
  }
};

TEST_F(HelpTest, HelpTopicsOpensTheContents) {
  Start();
  ClickMenuItem(MENU_HELP, help_item::HELP_TOPICS);
  EXPECT_EQ(Shown(), "Imvara.htm");
  ASSERT_TRUE(HelpViewer::Current());
  EXPECT_FALSE(HelpViewer::Current()->Browser()->toPlainText().isEmpty());
  HelpViewer::Current()->resize(880, 620);
  widgettest::GrabToPng(*HelpViewer::Current(), QStringLiteral("help_contents"));
  // The viewer is the main window's: it does not keep the program running after the window has gone.
  EXPECT_EQ(HelpViewer::Current()->parentWidget(), window.get());
  EXPECT_FALSE(HelpViewer::Current()->testAttribute(Qt::WA_QuitOnClose));
  window.reset();
  EXPECT_EQ(HelpViewer::Current(), nullptr);
}

// The toolbar's help button and F1 open the page of the focused control; where no control names one, the page of
// the module shown.
TEST_F(HelpTest, ContextHelpOpensThePageOfTheFocusedControl) {
  StartConnected();
  enum How { F1, Toolbar };
  const struct {
    int line;
    const char* node;
    std::function<QWidget*()> control;
    How how;
    const char* topic;
  } cases[] = {
      {__LINE__, "Scan Data",
       [&] { return window->ScanDataWindow()->findChild<QWidget*>(QStringLiteral("m_btnClear")); }, Toolbar,
       "scan_data_window.htm#clear"},
      {__LINE__, "Scan Data",
       [&] { return ScanData().CommandWindow()->findChild<QWidget*>(QStringLiteral("button2")); }, F1,
       "serial_command_window.htm#send_raw_command"},
      {__LINE__, "Scan Data", [&] { return PortPanel()->findChild<QWidget*>(QStringLiteral("ID_BAUDRATECombo")); }, F1,
       "common_port_settings_window.htm#baud_rate"},
      {__LINE__, "Download", [&] { return window->DownloadWindow()->findChild<QWidget*>("m_btnDwnToDev"); }, F1,
       "group_firmware_download.htm#download_to_device"},
      {__LINE__, "Download", [&] { return window->DownloadWindow()->findChild<QWidget*>("m_btnDWToRAM"); }, Toolbar,
       "group_firmware_download.htm#download_to_device_ram"},
      {__LINE__, "Configure", [&] { return static_cast<QWidget*>(window->Tree()); }, Toolbar, "configure.htm"},
      {__LINE__, "Configure.Data Format", [&] { return PageControl("Data Format"); }, F1,
       "configure_data_formatter_wizard.htm"},
      {__LINE__, "Configure.Beeper and LED", [&] { return PageControl("BEPGRD"); }, F1, "configure.htm"},
      {__LINE__, "Imaging", [&] { return static_cast<QWidget*>(window->Tree()); }, F1, "Img_Imaging_Options.htm"},
      {__LINE__, "Imaging", [&] { return ImagingPanel("ImagingActionPanel")->findChildren<QPushButton*>().value(1); },
       Toolbar, "Img_Imaging_Options.htm#Capture_Processed_Image"},
      {__LINE__, "Imaging",
       [&] { return ImagingPanel("ImagingSettingsPanel")->findChild<QTabWidget*>()->widget(0)->findChild<QSlider*>(); },
       F1, "imaging_settings_size_quality.htm#controls_slide_bar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    delete HelpViewer::Current();
    Select(c.node);
    if (!window->PortSettingsPanel()->isVisible() && window->Menus().Button(TB_PORT_SETTINGS)->isVisible()) {
      ClickToolButton(TB_PORT_SETTINGS);
    }
    QWidget* control = c.control();
    Focus(control);
    if (c.how == F1) {
      QTest::keyClick(control, Qt::Key_F1);
    } else {
      ClickToolButton(TB_HELP);
    }
    EXPECT_EQ(Shown(), c.topic);
  }
  Grab("help_context_main_window");
  ASSERT_TRUE(HelpViewer::Current());
  widgettest::GrabToPng(*HelpViewer::Current(), QStringLiteral("help_context_imaging"));
}

// Both Help buttons open their page over the modal windows, in a viewer those windows do not block.
TEST_F(HelpTest, DataFormatterHelpButtonsOpenTheirPage) {
  StartConnected();
  Select("Configure");
  WithDataFormatter([&](FormDataFormatter& formatter) {
    widgettest::ClickEnabled(formatter.findChild<QPushButton*>(QStringLiteral("helpButton")));
    EXPECT_EQ(Shown(), kFormatterHelpTopic);
    ASSERT_TRUE(HelpViewer::Current());
    EXPECT_EQ(HelpViewer::Current()->parentWidget(), &formatter);

    widgettest::ClickEnabled(formatter.findChild<QPushButton*>(QStringLiteral("addButton")));
    DataFormatterPropertySheet* page = formatter.Wizard().Current();
    ASSERT_TRUE(page);
    delete HelpViewer::Current();
    widgettest::ClickEnabled(page->m_BtnHelp);
    EXPECT_EQ(Shown(), kFormatterHelpTopic);
    ASSERT_TRUE(HelpViewer::Current());
    EXPECT_EQ(HelpViewer::Current()->parentWidget(), page);
    // F1 on a wizard page opens the same page.
    delete HelpViewer::Current();
    Focus(page->m_BtnNext);
    QTest::keyClick(page->m_BtnNext, Qt::Key_F1);
    EXPECT_EQ(Shown(), kFormatterHelpTopic);
    ASSERT_TRUE(HelpViewer::Current());
    widgettest::GrabToPng(*HelpViewer::Current(), QStringLiteral("help_data_formatter"));
    widgettest::ClickEnabled(page->m_BtnCancel);
  });
}

TEST_F(HelpTest, EveryTopicTheWindowsNameIsInstalled) {
  StartConnected();
  QStringList topics{QString::fromLatin1(kFormatterHelpTopic), help::ContentsPage()};
  // Each module's page, where no control names one.
  for (const char* node : {"Scan Data", "Configure", "Imaging", "Download"}) {
    Select(node);
    topics.append(help::TopicOf(window.get()));
  }
  for (QWidget* widget : QApplication::allWidgets()) {
    const QString topic = widget->property(help::kTopicProperty).toString();
    if (!topic.isEmpty()) topics.append(topic);
  }
  topics.removeDuplicates();
  // The windows of every module have been made: the scan-data, command, port-settings and download windows.
  for (const char* page : {"scan_data_window.htm#clear", "serial_command_window.htm#build_command_bar_code",
                           "common_port_settings_window.htm#config_comm", "group_firmware_download.htm#File",
                           "group_query_device_firmware_revision.htm#date"}) {
    EXPECT_TRUE(topics.contains(QString::fromLatin1(page))) << page;
  }
  for (const QString& topic : topics) EXPECT_EQ(helptest::TopicProblem(topic), "") << topic.toStdString();
}

// Draws the help pages' pictures (see the file's comment); skipped otherwise.
TEST_F(HelpTest, HelpPictures) {
  const QString folder = qEnvironmentVariable("IMVARA_HELP_PICTURES");
  if (folder.isEmpty()) GTEST_SKIP() << "IMVARA_HELP_PICTURES names no folder";
  QDir().mkpath(folder);
  // Small palette pictures: the windows have few colours, and the pages stay light.
  const auto save = [&](QImage image, const char* name, int maxWidth) {
    if (image.width() > maxWidth) image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    EXPECT_TRUE(image.save(folder + u'/' + QLatin1String(name), "PNG", 9)) << name;
  };
  // The port the README's simulator example uses, rather than a temporary folder's name.
  link = QStringLiteral("/tmp/imvara-scanner");
  qputenv("IMVARA_EXTRA_PORTS", link.toLocal8Bit());
  StartConnected();
  window->resize(1000, 640);
  Select("Scan Data");
  if (!window->PortSettingsPanel()->isVisible()) ClickToolButton(TB_PORT_SETTINGS);
  // A reply in the scan-data window, its control characters by name.
  QTest::mouseClick(window->ScanDataWindow()->findChild<QWidget*>(QStringLiteral("m_chkScanDataCheckBox")),
                    Qt::LeftButton);
  CommandCenter* commands = ScanData().CommandWindow();
  commands->findChild<QComboBox*>(QStringLiteral("m_cmbComm"))->setEditText(QStringLiteral("BEPVOL?."));
  widgettest::ClickEnabled(commands->findChild<QPushButton*>(QStringLiteral("button0")));
  auto* text = window->ScanDataWindow()->findChild<QPlainTextEdit*>(QStringLiteral("m_rtbScanData"));
  ASSERT_TRUE(text);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !text->toPlainText().isEmpty(); }, 30000));
  save(window->grab().toImage(), "main_window.png", 600);
  save(ScanData().CommandWindow()->grab().toImage(), "command_window.png", 400);
  save(PortPanel()->grab().toImage(), "port_settings.png", 200);
  Select("Download");
  widgettest::ClickEnabled(window->DownloadWindow()->findChild<QPushButton*>(QStringLiteral("m_btnQueryDevFWRev")));
  save(window->DownloadWindow()->grab().toImage().copy(0, 40, 600, 400), "download_window.png", 480);
  Select("Configure");
  WithDataFormatter([&](FormDataFormatter& formatter) { save(formatter.grab().toImage(), "data_formatter.png", 560); });
  window.reset();
  QFile::remove(link);
}

}  // namespace
