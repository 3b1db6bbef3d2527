// CImagingPanels: the Imaging module's two panels of the main window. The action panel (docked right) holds the
// capture buttons and the crop and file labels; the image-settings panel (docked at the bottom) holds the tabs
// "Size/Quality", "Capture Settings", "Processing Enable/Test" and "Processing Settings". The panels hand their
// controls to the Imaging view in a CImageSettings holder and forward every control event to the view's handler of
// the same meaning. The four capture buttons are the main window's to connect (they pass the gate first).
#pragma once

#include <QObject>
#include <QPointer>

#include "imaging/image_settings.h"

class QWidget;
class frmImagingView;

class CImagingPanels : public QObject {
 public:
  // Creates both panels (parentless until docked; parent owns this object).
  explicit CImagingPanels(QObject* parent = nullptr);
  ~CImagingPanels() override;
  CImagingPanels(const CImagingPanels&) = delete;
  CImagingPanels& operator=(const CImagingPanels&) = delete;

  [[nodiscard]] QWidget* ActionPanel() const { return m_actionPanel; }
  [[nodiscard]] QWidget* SettingsPanel() const { return m_settingsPanel; }
  // LoadControls: the holder of every control the view works with; the four test labels emptied.
  [[nodiscard]] const CImageSettings& LoadControls();
  // Every control event (but the capture buttons) goes to the view's handler.
  void ForwardTo(frmImagingView* view);

 private:
  void BuildActionPanel();
  void BuildSettingsPanel();

  CImageSettings m_holder;
  QPointer<QWidget> m_actionPanel;
  QPointer<QWidget> m_settingsPanel;
};
