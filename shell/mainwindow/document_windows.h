// Document windows of the main window by kind: the title of the active one, the frame of the first one of a kind,
// and a new untitled document of a kind under a temporary name. Each works on the document area it is given (the
// main window's, ModuleWindow::DocumentArea).
#pragma once

#include <QString>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// A kind of document the main window holds: its name, the file pattern it saves to and how its window is made.
struct DocumentTemplate {
  QString name;                          // identifies the kind ("Image")
  QString filterExtension;               // "*.bmp", "bmp" or "" when the kind saves to no file of its own
  std::function<QWidget*()> createView;  // the window's content, owned by its frame once made
};

// The title of the document in the active document window; "" when there is none.
void GetActiveDocumentTitle(const QMdiArea& area, QString* out);

// The document window of the first open document of the kind; nullptr when none is open.
QMdiSubWindow* GetFirstViewFrame(const QMdiArea& area, const DocumentTemplate& documentTemplate);

// A new document of the kind named by a temporary file whose extension is the kind's (its last three characters),
// unmodified, in a new document window that is shown; nullptr when no window could be made.
QMdiSubWindow* OpenTemporaryDocument(QMdiArea& area, const DocumentTemplate& documentTemplate);
