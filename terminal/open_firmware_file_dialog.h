// The file-dialog extender: read-only fields beside the toolkit's own open dialog that describe the highlighted file.
// In firmware mode four lines from the firmware file's companion ".DOC" file; in configuration mode the description
// stored in a configuration (DCF) file. The dialog must be the toolkit's own (non-native) QFileDialog.
#pragma once

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

class COpenFirmWareFileDialog : public QObject {
  Q_OBJECT

 public:
  // Firmware mode.
  COpenFirmWareFileDialog() : COpenFirmWareFileDialog(false) {}
  // Configuration mode when fromConfigure.
  explicit COpenFirmWareFileDialog(bool fromConfigure);

  // Lays a dialog out once (adds the fields below its controls) and from then on follows the file it highlights or
  // names; the fields are filled at once for a name already chosen.
  void Attach(QFileDialog* dialog);
  // The highlighted or typed file changed: the fields follow when it differs from the one shown.
  void OnNameChanged(const QString& path);

  // The description of a configuration file ("" when it has none or cannot be read; a failure is shown).
  QString GetFileDesc(const QString& file);
  // Fills the four firmware fields from the file's companion; all stay empty without one.
  void SetDataToCtrls(const QString& file);
  void ClearFields(bool fromConfigure);
  // Forgets the names seen, after the dialog closed.
  void ClearNames();

  [[nodiscard]] bool IsFromConfigure() const { return m_bIsFromConfigure; }
  // The fields, for the program's tests and pictures (nullptr before a dialog was laid out).
  [[nodiscard]] QLineEdit* DescriptionBox() const { return m_tbFileDescrition; }
  [[nodiscard]] QPlainTextEdit* ConfigurationDescriptionBox() const { return m_tbConfigDescription; }
  [[nodiscard]] QLineEdit* ProductBox() const { return m_tbProduct; }
  [[nodiscard]] QLineEdit* RevisionBox() const { return m_tbRevision; }
  [[nodiscard]] QLineEdit* DateBox() const { return m_tbdate; }

 protected:
  // A message box titled with the program's title; an error icon when error.
  virtual void ShowMessage(const QString& text, bool error);

 private:
  [[nodiscard]] QString Extension() const;
  void Fill(const QString& path);

  bool m_bIsFromConfigure;
  QPointer<QFileDialog> m_lastDialogHandle;
  QString m_cfilename;
  QString m_pfilename;
  bool m_flag = true;
  QPointer<QLabel> m_lbFileDescription, m_lbProduct, m_lbRevision, m_lbDate;
  QPointer<QLineEdit> m_tbFileDescrition, m_tbProduct, m_tbRevision, m_tbdate;
  QPointer<QPlainTextEdit> m_tbConfigDescription;
};
