// What choosing a file to open needs from the user: the program's chooser shows its file dialog; tests answer it.
#pragma once

#include <QString>

#include <optional>

class OpenFileChooser {
 public:
  virtual ~OpenFileChooser() = default;
  // The chosen path, or nullopt when the user cancelled. filter: "Description (*.ext)|*.ext|..." pairs; filterIndex
  // counts from 1.
  virtual std::optional<QString> ChooseFile(const QString& startFolder, const QString& filter, int filterIndex) = 0;
};
