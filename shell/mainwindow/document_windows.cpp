/*
 * Opens document windows in an MDI area, finds them again by kind and reads the active one's
 * title. OpenTemporaryDocument stamps the kind's name on the view it makes, and GetFirstViewFrame
 * compares that stamp with the name it is given, so the area itself is the only record of open
 * documents.
 */
#include "shell/mainwindow/document_windows.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVariant>

#include <string>

#include "devicelink/winutil/win_util.h"
namespace {

constexpr char kTemplateProperty[] = "imvaraDocumentTemplate";

}  // namespace

void GetActiveDocumentTitle(const QMdiArea& area, QString* out) {
  if (out == nullptr) return;
  out->clear();
  QMdiSubWindow* active = area.currentSubWindow();
  // A frame can be current without holding a widget; the result then stays "".
  if (active == nullptr || active->widget() == nullptr) return;
  const QString path = active->widget()->windowFilePath();
  *out = path.isEmpty() ? active->windowTitle() : QFileInfo(path).fileName();
}

QMdiSubWindow* GetFirstViewFrame(const QMdiArea& area, const DocumentTemplate& documentTemplate) {
  // Creation order makes the first match the oldest window, whichever is active or on top.
  for (QMdiSubWindow* window : area.subWindowList(QMdiArea::CreationOrder)) {
    if (window->widget() != nullptr &&
        window->widget()->property(kTemplateProperty).toString() == documentTemplate.name) {
      return window;
    }
  }
  return nullptr;
}

QMdiSubWindow* OpenTemporaryDocument(QMdiArea& area, const DocumentTemplate& documentTemplate) {
  if (!documentTemplate.createView) return nullptr;
  QWidget* view = documentTemplate.createView();
  if (view == nullptr) return nullptr;
  const QString extension = documentTemplate.filterExtension.right(3);
  // Stays empty when no file could be made; the document then opens without a path.
  std::string path;
  // The name is made unique by creating the file; the document is only named after it.
  if (MakeTempFileName(path, extension.toStdString())) {
    const QString name = QString::fromLocal8Bit(path.c_str());
    view->setWindowFilePath(name);
    view->setWindowTitle(QFileInfo(name).fileName() + QStringLiteral("[*]"));
  }
  view->setProperty(kTemplateProperty, documentTemplate.name);
  view->setWindowModified(false);
  // The frame takes over the view, so deleting the frame on close deletes both.
  QMdiSubWindow* frame = area.addSubWindow(view);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->show();
  return frame;
}
