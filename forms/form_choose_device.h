// Dialog in which the user picks a product when the connected device cannot be matched to the device list.
#pragma once

#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;

class FormChooseDevice : public QDialog {
  Q_OBJECT

 public:
  explicit FormChooseDevice(QWidget* parent = nullptr);

  // Appends a product name to the list.
  void PopulateListBox(const QString& productName);
  // The chosen list position once the dialog has ended; -1 when none was chosen or the dialog was cancelled.
  [[nodiscard]] int SelectedIndex() const { return m_nIndex; }

  // Cancel, Escape and the close box all leave without a choice.
  void reject() override;

  // A plain message box (no icon) with OK.
  static void ShowMessage(const QString& title, const QString& text);

  // Makes this dialog the chooser that device identities ask when a device cannot be matched to the device list
  // (DeviceName::SetDefaultChooser). The program calls it once at start.
  static void InstallAsDefaultChooser();

 protected:
  // Tells the user that OK needs a choice; the dialog stays open.
  virtual void ShowNoSelectionMessage();

 private:
  void FitListToNames();
  void onOk();
  void onSelectionChanged();

  QListWidget* m_listBox = nullptr;
  QPushButton* m_okButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
  int m_nIndex = -1;
};
