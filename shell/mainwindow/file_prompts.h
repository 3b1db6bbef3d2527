// The open and save dialogs of the main window's modules: the toolkit's own file dialog over a filter list in the
// "description|pattern|..." form of the message table, with the configuration-file description beside the open
// dialog of configuration files. Tests answer the dialogs through a responder.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

struct FilePrompt {
  bool open = true;
  QString title;
  QString filter;       // "Text Files (*.TXT)|*.txt|..."
  int filterIndex = 1;  // 1-based entry of the filter list selected first
  QString folder;       // where the dialog starts; the home folder when empty
  QString proposedName;
  bool describeConfigurations = false;  // the open dialog shows a configuration file's description
};

struct FileChoice {
  QString path;
  int filterIndex = 1;  // the filter entry selected when the dialog ended
};

// The chosen file, or nullopt when the user cancelled. A save dialog adds the selected filter's extension to a name
// without one.
[[nodiscard]] std::optional<FileChoice> AskForFile(QWidget* owner, const FilePrompt& prompt);

using FilePromptResponder = std::function<std::optional<FileChoice>(const FilePrompt&)>;
// Installs (or, with an empty function, removes) the responder that answers every dialog instead of the user.
void SetFilePromptResponder(FilePromptResponder responder);
