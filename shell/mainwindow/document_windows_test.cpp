/*
 * Runs the document functions against a real main window in a settings sandbox: two documents of
 * one kind and one of another are opened, looked up, titled and closed. The module views share the
 * same area, so the counts must tell them apart from documents.
 */
#include "shell/mainwindow/document_windows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "services/application_settings.h"
#include "services/testing/settings_sandbox.h"
#include "shell/mainwindow/application_window.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

TEST(DocumentWindowsTest, TemporaryDocumentsAreFoundByKindAndTitledByTheirFile) {
  SettingsSandbox sandbox;
  // No port is listened to or detected, so attached hardware can't change the outcome.
  CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\AutoDetectDevice"), 0);
  ConnectionOptions options;
  options.listenForPorts = false;
  frmApplicationWindow window(options);
  window.show();
  window.frmApplicationWindow_Load();
  QMdiArea& area = *window.DocumentArea();

  const DocumentTemplate image{QStringLiteral("Image"), QStringLiteral("*.bmp"), [] { return new QLabel; }};
  const DocumentTemplate text{QStringLiteral("Text"), QString(), [] { return new QLabel; }};
  // The module views are already in the area but must not match a kind.
  EXPECT_EQ(GetFirstViewFrame(area, image), nullptr);

  QMdiSubWindow* first = OpenTemporaryDocument(area, image);
  ASSERT_NE(first, nullptr);
  QMdiSubWindow* second = OpenTemporaryDocument(area, image);
  // This kind has an empty extension and must still get a window.
  QMdiSubWindow* note = OpenTemporaryDocument(area, text);
  ASSERT_NE(note, nullptr);
  // Two windows match here; the one created earlier is expected.
  EXPECT_EQ(GetFirstViewFrame(area, image), first);
  EXPECT_EQ(GetFirstViewFrame(area, text), note);
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(first->widget()->isWindowModified());
  const QString path = first->widget()->windowFilePath();
  EXPECT_TRUE(path.startsWith(sandbox.Path(QStringLiteral("tmp"))));
  EXPECT_EQ(QFileInfo(path).suffix(), QStringLiteral("bmp"));
  // Two documents opened in a row must not share a temporary file.
  EXPECT_NE(second->widget()->windowFilePath(), path);

  window.DocumentArea()->setActiveSubWindow(second);
  QString title;
  GetActiveDocumentTitle(area, &title);
  EXPECT_EQ(title, QFileInfo(second->widget()->windowFilePath()).fileName());

  // Close All Windows closes the documents; the module views stay.
  const int modules = static_cast<int>(window.DocumentArea()->subWindowList().size()) - 3;
  window.CloseAllWindows();
  // Closing only schedules the frames' deletion. No event loop runs here, so the deferred deletes
  // are sent by hand before the area is counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(GetFirstViewFrame(area, image), nullptr);
  EXPECT_EQ(static_cast<int>(window.DocumentArea()->subWindowList().size()), modules);
  // Without a module view left, the check that they survive would prove nothing.
  EXPECT_GE(modules, 1);
}

}  // namespace
