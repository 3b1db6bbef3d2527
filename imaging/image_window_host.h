// What an image document window needs from the main window: the status-bar panels, the image commands of its
// menus and toolbar, its entry in the Window menu, the module shown, the preview flag, the command window and its
// message boxes.
#pragma once

#include <QString>

class ChildForm;
class QWidget;

class ImageWindowHost {
 public:
  virtual ~ImageWindowHost() = default;
  // Status-bar panels 1 to 4.
  virtual void SetStatusText(int panel, const QString& text) = 0;
  // Save, Save As, Print Setup, Print Preview, Print, Cut, Copy, Paste, Zoom In, Zoom Out and the two ship items, in
  // the menus and on the toolbar.
  virtual void EnableImageCommands(bool enable) = 0;
  // The window's entry in the Window menu: added, checked, removed (the first entry with that caption).
  virtual void AddWindowEntry(ChildForm* window, const QString& caption) = 0;
  virtual void CheckWindowEntry(ChildForm* window, bool checked) = 0;
  virtual void RemoveWindowEntry(const QString& caption) = 0;
  [[nodiscard]] virtual bool IsScanModuleActive() const = 0;
  // Preview mode as the main window keeps it (never asked of the device while an image is being shown).
  [[nodiscard]] virtual bool IsPreviewModeActive() const = 0;
  // The command window when it is open and visible; null otherwise.
  [[nodiscard]] virtual QWidget* VisibleCommandCenter() const = 0;
  // A message of the window in a box with an OK button, shown the way the main window shows its own.
  virtual void ShowMessage(QWidget* window, const QString& text, const QString& title) = 0;
};
