// The Configure module's work in the main window: the events of the generated configuration pages (values into the
// device model, typed values checked, the page buttons), writing the settings of one table or of all tables with the
// progress and write-errors dialogs, the table selector, the data formatter, configuration files (DCF) with their
// description and the unsaved-changes prompts, and the printed configuration and its bar codes. It keeps the
// configuration's state: the file it was last opened from or saved to ("Untitled" for none) and whether it has
// changes not saved; the main window asks it at exit.
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "model/config/configuration_texts.h"
#include "model/dcf/configuration_file_info.h"

class CPrintOptions;
class CloningBarCodeDlg;
class Device;
class FormConfigure;
class ModuleCommands;
class ProgressReporter;
class QComboBox;

class QPushButton;
class QWidget;
class RS232BarCodeDlg;
class DeviceConnection;
class ModuleExplorer;
class ModuleWindow;

class ConfigurationOrchestrator : public QObject {
 public:
  // The module's commands are registered in `commands`; `printing` is the window's printing service, which may be
  // replaced.
  ConfigurationOrchestrator(ModuleWindow& window, ModuleExplorer& explorer, DeviceConnection& connection,
                            ModuleCommands& commands, CPrintOptions*& printing);
  ~ConfigurationOrchestrator() override;
  ConfigurationOrchestrator(const ConfigurationOrchestrator&) = delete;
  ConfigurationOrchestrator& operator=(const ConfigurationOrchestrator&) = delete;

  // --- configuration state -------------------------------------------------------------------------------------
  [[nodiscard]] const QString& CurrentOpenFile() const { return m_strCurrentOpenFile; }
  [[nodiscard]] bool HasUnsavedChanges() const { return m_bUnsaved; }
  void SetUnsaved(bool unsaved);
  // A configuration read from the device: untitled, nothing to save.
  void StartUntitled();
  // Before the program ends: the configuration with unsaved changes offered for saving; false when the user
  // cancelled (or the save did not happen), and the program goes on.
  bool ConfirmUnsavedAtExit();

  // --- page events ---------------------------------------------------------------------------------------------
  // What the configuration pages' events do (code 10 a value changed or a page button, 11 the data formatter,
  // 12/13 text-box focus, 29 a list choice).
  void ConfigureDelegatedEventHandler(QWidget* sender, int code);
  // The focus check: false (once) when the value of the page's focused text box was refused.
  bool KillFocus();
  void GetAllConfigureControlSettings();
  void UpdateAllConfigureForms();
  void OnTextBoxTextChanged(QLineEdit* box);
  void OnFormConfigureComboBoxSelectionChanged(QComboBox* list);
  void HandleButtonClickOnConfigureForm(QPushButton* button);

  // --- writing -------------------------------------------------------------------------------------------------
  void WriteSettingsToDeviceFromToolbar();
  void WriteAllTablesFromToolbar();
  bool PrepareToWriteSettings();
  // The write text of the model's current table, sent; the errors are gathered under the table's heading.
  bool WriteAllSettingsToDevice(int table, ProgressReporter* dialog);
  void DisplayWriteSettingsErrors();
  [[nodiscard]] QString GetDisplayString(const QString& command) const;

  // --- tables and the data formatter -----------------------------------------------------------------------------
  // The user chose a table in the table selector: the pages are rebuilt for it, as device work.
  void OnTableChosen(int index);
  void GroupTableCmbBox_Changed(int index);
  void LoadNewTable(int table);
  bool LoadNewValues();
  void OnDataFormatterWizard();

  // --- configuration files ---------------------------------------------------------------------------------------
  // File > Save: through Save As for an untitled configuration. False when nothing was saved.
  bool SaveConfiguration();
  bool SaveConfigurationAs();
  // Writes (storing) or reads a configuration file; false when it failed (the user has been told why).
  bool SerializeDeviceConfData(bool storing, const QString& file);
  void OpenDeviceConfigurationFile();
  void SetConfigureTextOnOpenSaveFile();
  void EditFileDescription();
  [[nodiscard]] const ConfigurationFileInfo& FileInfo() const { return m_ConfigFileInfo; }

  // --- printing and bar codes ------------------------------------------------------------------------------------
  void PrintConfiguration(bool preview);
  [[nodiscard]] PrintRows PreparePrintString() const;
  [[nodiscard]] SettingsText CreateCloneCodeString();
  void PrintCloningBarCode();
  void OnFilePrintBarcode(const QString& picture, const QString& folder);
  void mnuPrintRS232Barcode_Click();

  // --- Edit and Window menus -------------------------------------------------------------------------------------
  void OnEditPopup();
  [[nodiscard]] QLineEdit* FocusedTextBox() const { return m_pCurrentFocusedTxtBox; }

  // The dialogs of the bar codes, apart so that tests can stand in for the user (and the printer).
  using CloningDialogFactory = std::function<std::unique_ptr<CloningBarCodeDlg>(
      const QString& picture, const QString& folder, const QString& product, const QString& file, QWidget* parent)>;
  void SetCloningDialogFactory(CloningDialogFactory factory) { m_cloningFactory = std::move(factory); }
  void SetRs232DialogFactory(std::function<std::unique_ptr<RS232BarCodeDlg>(QWidget*)> factory) {
    m_rs232Factory = std::move(factory);
  }
  // How a modal dialog of this module is run (exec by default); tests answer it without a modal loop.
  void SetDialogRunner(std::function<int(QWidget& dialog)> runner) { m_runDialog = std::move(runner); }

 private:
  [[nodiscard]] Device& Model() const;
  [[nodiscard]] FormConfigure* ActivePage() const;
  [[nodiscard]] static FormConfigure* PageOf(const QWidget* control);
  [[nodiscard]] ControlRecords Records() const;
  int RunDialog(QWidget& dialog);
  // Sends a page button's command and answers the device's reply; nullopt when it refused or did not answer (the
  // user has been told).
  void RunCommandButton(FormConfigure& page, QPushButton& button, const QString& command, bool showAnswer);
  // Sets the model's table on the device; false (the user told) when the device did not take it.
  bool SelectTableForWrite(int table);
  void MarkChanged() { SetUnsaved(true); }
  bool SaveForExit();
  bool ReadConfigurationFile(const QString& file);

  ModuleWindow& m_window;
  ModuleExplorer& m_explorer;
  DeviceConnection& m_connection;
  CPrintOptions*& m_pPrintOption;
  ConfigurationFileInfo m_ConfigFileInfo;
  QString m_strCurrentOpenFile = QStringLiteral("Untitled");
  bool m_bUnsaved = false;
  QPointer<QLineEdit> m_pCurrentFocusedTxtBox;
  bool m_bContinueWrite = true;
  bool m_bValidating = false;
  bool m_bConfigureOpenFileCalled = false;
  QStringList m_strarrayRangeError;
  QStringList m_strarrayCommandError;
  QStringList m_strarrayNoResponseError;
  // The last write failed beyond its lists (a reconnection after new line settings, a text it could not send); the
  // model's words for why, when it had any.
  bool m_bWriteFailed = false;
  QStringList m_strarrayWriteFailure;
  CloningDialogFactory m_cloningFactory;
  std::function<std::unique_ptr<RS232BarCodeDlg>(QWidget*)> m_rs232Factory;
  std::function<int(QWidget&)> m_runDialog;
};
