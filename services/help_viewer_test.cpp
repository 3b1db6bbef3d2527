/*
 * Checks the help pages themselves and the window that shows them. The first test reads the pages
 * from the source tree without a viewer, follows their references and walks the links from the
 * contents page. The others share a fixture and drive the viewer by calls and by simulated clicks
 * and keys, reading the result mostly through CurrentTopic(), the page list and the browser. As
 * that viewer is shared by the process, the fixture deletes it after each test, so the next begins
 * without one.
 */
#include "services/help_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "services/application_settings.h"
#include "services/testing/help_pages.h"
#include "services/testing/settings_sandbox.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

QString Text(const char* key) {
  return CApplicationSettings::GetStringLiteral(QString::fromLatin1(key));
}

class HelpViewerTest : public ::testing::Test {
 protected:
  // Runs before `sandbox` is destroyed, so the viewer goes first. Deleting null is harmless when
  // an owner has already taken the viewer along.
  void TearDown() override { delete HelpViewer::Current(); }

  static void Click(HelpViewer* viewer, const char* action) {
    auto* bar = viewer->findChild<QToolBar*>(QStringLiteral("helpToolbar"));
    ASSERT_TRUE(bar);
    auto* a = viewer->findChild<QAction*>(QLatin1String(action));
    ASSERT_TRUE(a);
    // A click on a disabled button would do nothing and show up only later as a wrong topic. A
    // failed ASSERT leaves this helper, not the test that called it.
    ASSERT_TRUE(a->isEnabled()) << action;
    QWidget* button = bar->widgetForAction(a);
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Clicks the page where `text` is shown.
  static void ClickText(QTextBrowser* browser, const QString& text) {
    QTextCursor found = browser->document()->find(text);
    ASSERT_FALSE(found.isNull()) << text.toStdString();
    // Two characters in, the point lies within the text rather than on its edge; cursorRect() is
    // in viewport coordinates, hence the click on the viewport.
    found.setPosition(found.selectionStart() + 2);
    browser->ensureCursorVisible();
    const QPoint at = browser->cursorRect(found).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
  }

  SettingsSandbox sandbox{"help"};
};

// Every page has a title and can be reached from the contents; every link leads to a page of the help and a place
// on it, every picture is a small PNG that loads; nothing points outside the help folder.
TEST(HelpPages, LinksPicturesAndTitlesResolve) {
  const QDir folder(SettingsSandbox::SourceDir() + QStringLiteral("/data/help"));
  const QStringList pages = folder.entryList({QStringLiteral("*.htm")}, QDir::Files);
  ASSERT_TRUE(pages.contains(QStringLiteral("Imvara.htm")));
  // Group 1 is the attribute, group 2 its target in double quotes; the leading blank keeps names
  // that merely end in "href" or "src", such as "data-src", from matching.
  static const QRegularExpression reference(QStringLiteral(R"re(\s(href|src)\s*=\s*"([^"]*)")re"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression title(QStringLiteral("<title>\\s*\\S.*</title>"));
  QHash<QString, QStringList> linksFrom;
  for (const QString& page : pages) {
    QFile source(folder.filePath(page));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(source.readAll());
    EXPECT_TRUE(title.match(html).hasMatch()) << page.toStdString();
    for (const QRegularExpressionMatch& m : reference.globalMatch(html)) {
      const QString target = m.captured(2);
      const std::string where = (page + u' ' + target).toStdString();
      // A colon would mean a scheme such as "http:", a leading slash a path from the root.
      EXPECT_FALSE(target.contains(u':') || target.startsWith(u'/')) << where;
      const QString path = target.section(u'#', 0, 0);
      const QString anchor = target.section(u'#', 1);
      // A target such as "#font" has no path and points at the page it stands on; "a.htm#b" splits
      // into "a.htm" and "b".
      const QString file = path.isEmpty() ? page : path;
      EXPECT_TRUE(QFileInfo(folder.filePath(file)).isFile()) << where;  // exact case: the file system's
      if (!anchor.isEmpty()) {
        EXPECT_TRUE(helptest::AnchorsOf(folder.filePath(file)).contains(anchor)) << where;
      }
      if (m.captured(1).compare(QLatin1String("src"), Qt::CaseInsensitive) == 0) {
        EXPECT_TRUE(file.endsWith(QLatin1String(".png"))) << where;
        EXPECT_LT(QFileInfo(folder.filePath(file)).size(), 60 * 1024) << where;
        EXPECT_FALSE(QImage(folder.filePath(file)).isNull()) << where;
      } else if (!path.isEmpty()) {
        linksFrom[page].append(path);
      }
    }
  }
  // Breadth-first walk over the links. A page is marked as reached when it is queued, not when it
  // is taken, so it enters the queue once and pages linking to each other don't keep the loop
  // going.
  QSet<QString> reached{QStringLiteral("Imvara.htm")};
  QStringList queue{QStringLiteral("Imvara.htm")};
  while (!queue.isEmpty()) {
    for (const QString& next : linksFrom.value(queue.takeFirst())) {
      if (!reached.contains(next)) {
        reached.insert(next);
        queue.append(next);
      }
    }
  }
  for (const QString& page : pages) EXPECT_TRUE(reached.contains(page)) << page.toStdString();
}

TEST_F(HelpViewerTest, OpensTopicsAtTheirPlaceAndMovesBackForwardAndHome) {
  HelpViewer* viewer = HelpViewer::ShowTopic(QString());
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->CurrentTopic(), "Imvara.htm");
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_TRUE(viewer->windowTitle().startsWith(Text("HLP_TITLE")));

  // A link followed by a click.
  ClickText(viewer->Browser(), QStringLiteral("Connecting to the device"));
  EXPECT_EQ(viewer->CurrentTopic(), "connecting.htm");

  // A topic with an anchor low on its page scrolls there.
  viewer->resize(700, 360);
  EXPECT_EQ(HelpViewer::ShowTopic(QStringLiteral("serial_command_window.htm#build_command_bar_code")), viewer);
  QApplication::processEvents();
  EXPECT_EQ(viewer->CurrentTopic(), "serial_command_window.htm#build_command_bar_code");
  EXPECT_GT(viewer->Browser()->verticalScrollBar()->value(), 0);
  widgettest::GrabToPng(*viewer, QStringLiteral("help_viewer_command_window"));

  // The history now holds the contents, connecting.htm and the command page, so two steps back
  // reach the first entry, where Back switches off.
  Click(viewer, "helpBack");
  EXPECT_EQ(viewer->CurrentTopic(), "connecting.htm");
  Click(viewer, "helpBack");
  EXPECT_EQ(viewer->CurrentTopic(), "Imvara.htm");
  EXPECT_FALSE(viewer->findChild<QAction*>(QStringLiteral("helpBack"))->isEnabled());
  Click(viewer, "helpForward");
  EXPECT_EQ(viewer->CurrentTopic(), "connecting.htm");
  Click(viewer, "helpContents");
  EXPECT_EQ(viewer->CurrentTopic(), "Imvara.htm");
  // A page with a picture beside its text.
  viewer->resize(860, 600);
  HelpViewer::ShowTopic(QStringLiteral("common_port_settings_window.htm"));
  widgettest::GrabToPng(*viewer, QStringLiteral("help_viewer_port_settings"));
}

TEST_F(HelpViewerTest, SearchListsThePagesHoldingEveryWord) {
  HelpViewer* viewer = HelpViewer::ShowTopic(QString());
  auto* search = viewer->findChild<QLineEdit*>(QStringLiteral("helpSearch"));
  auto* list = viewer->findChild<QListWidget*>(QStringLiteral("helpPages"));
  ASSERT_TRUE(search && list);
  // Without words the list is the contents: every page, the contents page first.
  ASSERT_EQ(list->count(), help::Pages().size());
  EXPECT_EQ(list->item(0)->data(Qt::UserRole).toString(), "Imvara.htm");

  // Each of the 13 characters typed refills the list; the titles are read after the last.
  QTest::keyClicks(search, QStringLiteral("DIALOUT group"));
  QStringList titles;
  for (int row = 0; row < list->count(); ++row) titles.append(list->item(row)->text());
  EXPECT_TRUE(titles.contains("Connecting to the device")) << titles.join(u'|').toStdString();
  EXPECT_FALSE(titles.contains("Printing"));
  viewer->resize(900, 520);
  widgettest::GrabToPng(*viewer, QStringLiteral("help_viewer_search"));

  const int row = static_cast<int>(titles.indexOf("Connecting to the device"));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  EXPECT_EQ(viewer->CurrentTopic(), "connecting.htm");
  // Opening a found page selects the first search word in the page's own spelling, so it is
  // lowered for the comparison.
  EXPECT_EQ(viewer->Browser()->textCursor().selectedText().toLower(), "dialout");

  // Emptying the field first brings back the full list; otherwise the new words would be added to
  // the old.
  search->clear();
  // One word known from the search above and one that no page holds: a single missing word is
  // enough to leave only the notice row.
  QTest::keyClicks(search, QStringLiteral("dialout zebra-stripes"));
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), Text("HLP_NO_MATCH").replace("{0}", "dialout zebra-stripes"));
  EXPECT_EQ(list->item(0)->flags(), Qt::NoItemFlags);
}

TEST_F(HelpViewerTest, AMissingPageSaysWhichAndWhereItWasLookedFor) {
  HelpViewer* viewer = HelpViewer::ShowTopic(QStringLiteral("no_such_page.htm#x"));
  const QString shown = viewer->Browser()->toPlainText();
  EXPECT_TRUE(shown.contains("no_such_page.htm")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(help::HelpFolder())) << shown.toStdString();
  EXPECT_EQ(viewer->CurrentTopic(), "");
  // A topic is a page name, never a path out of the help folder.
  EXPECT_EQ(help::PageFile(QStringLiteral("../settings.ini")), "");
  // Names are matched without regard to case, as windows spell them.
  EXPECT_EQ(QFileInfo(help::PageFile(QStringLiteral("img_imaging_options.HTM#snapshot"))).fileName(),
            "Img_Imaging_Options.htm");
}

// F1 opens the topic of the focused control, else of its nearest parent that names one, else the contents.
TEST_F(HelpViewerTest, F1OpensTheTopicOfTheFocusedControl) {
  QWidget window;
  help::SetTopic(&window, QStringLiteral("scan_data_window.htm"));
  auto* layout = new QVBoxLayout(&window);
  auto* named = new QLineEdit(&window);
  help::SetTopic(named, QStringLiteral("scan_data_window.htm#font"));
  auto* unnamed = new QLineEdit(&window);
  layout->addWidget(named);
  layout->addWidget(unnamed);
  // Neither this window nor its edit names a topic, which leads to the contents page. The viewer,
  // owned by `window` until then, moves over to this one.
  QWidget bare;
  auto* bareEdit = new QLineEdit(&bare);
  HelpKeyFilter filter;
  // If an ASSERT ends the test early, the destruction of `filter` takes it off the application
  // object.
  qApp->installEventFilter(&filter);
  const struct {
    QWidget* focus;
    const char* topic;
  } cases[] = {
      {named, "scan_data_window.htm#font"},
      {unnamed, "scan_data_window.htm"},
      {bareEdit, "Imvara.htm"},
  };
  for (const auto& c : cases) {
    QWidget* top = c.focus->window();
    top->show();
    top->activateWindow();
    // The filter asks for the application's focused widget, which setFocus() sets only in the
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    c.focus->setFocus();
    QTest::keyClick(c.focus, Qt::Key_F1);
    ASSERT_TRUE(HelpViewer::Current()) << c.topic;
    EXPECT_EQ(HelpViewer::Current()->CurrentTopic(), c.topic);
    top->hide();
  }
  qApp->removeEventFilter(&filter);
}

// Over a modal dialog the viewer is the dialog's, so the dialog does not block it; it outlives the dialog only as
// long as the dialog lives, and the next help opens a fresh one.
TEST_F(HelpViewerTest, OverAModalDialogTheViewerBelongsToTheDialog) {
  QDialog dialog;
  QPointer<HelpViewer> opened;
  // Fires once exec() runs its event loop; only then is the dialog the active modal widget that
  // ShowTopic() looks for.
  QTimer::singleShot(0, &dialog, [&] {
    opened = HelpViewer::ShowTopic(QStringLiteral("configure_data_formatter_wizard.htm"));
    dialog.accept();
  });
  dialog.exec();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->parentWidget(), &dialog);
  EXPECT_TRUE(opened->isWindow());
  EXPECT_EQ(opened->CurrentTopic(), "configure_data_formatter_wizard.htm");
  // The dialog is finished but still exists, and so does its viewer. With no modal widget and no
  // `from` the owner is null, so that viewer is taken from the dialog and left without a parent;
  // TearDown() then deletes it.
  HelpViewer* later = HelpViewer::ShowTopic(QStringLiteral("printing.htm"));
  EXPECT_EQ(later->parentWidget(), nullptr);
  EXPECT_EQ(later->CurrentTopic(), "printing.htm");
}

}  // namespace
