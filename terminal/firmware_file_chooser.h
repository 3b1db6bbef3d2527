// The firmware file dialog of the device model: the toolkit's own open dialog with the extender's fields, and the
// message boxes firmware work shows.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "model/open_file_chooser.h"

class COpenFirmWareFileDialog;
class QFileDialog;

class FirmwareFileChooser : public OpenFileChooser {
 public:
  FirmwareFileChooser(std::shared_ptr<COpenFirmWareFileDialog> extender, QWidget* parent = nullptr)
      : m_extender(std::move(extender)), m_parent(parent) {}

  std::optional<QString> ChooseFile(const QString& startFolder, const QString& filter, int filterIndex) override;

  // "Binary Files (*.HEX)|*.hex|All files (*.*)|*.*" as the dialog's filters: "Binary Files (*.HEX)", "All files
  // (*.*)". A description that already ends in its patterns (the dialog matches them in either case) is taken as it
  // is; any other gets its patterns appended in brackets.
  [[nodiscard]] static QStringList NameFilters(const QString& filter);

 protected:
  // Runs the laid-out dialog; the selected file or nullopt. Tests answer it without a modal loop.
  virtual std::optional<QString> Run(QFileDialog& dialog);

 private:
  std::shared_ptr<COpenFirmWareFileDialog> m_extender;
  QPointer<QWidget> m_parent;
};

// Installs the program's firmware prompts: this chooser with a firmware-mode extender, the Retry/Cancel box and the
// message box, parented to `parent`.
void InstallFirmwarePrompts(QWidget* parent);
