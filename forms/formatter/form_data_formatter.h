// "Prefix/Suffix Data Formatter Control": the modal window in which the user edits the prefixes and suffixes per
// symbology, the data-format entries and, when the device has one, the auxiliary port's two lists, and switches the
// data formatter on or off. Entries are edited in the device model's own lists as the user works; Cancel puts the
// lists back as they were when the window opened.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "forms/formatter/data_formatter_wizard.h"
#include "model/formatter/format_key_entry.h"
#include "model/formatter/pre_suf_entry.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

// The six switches: "0" off, "1" on, "2" required (format states only), "HIDE_BUTTON" when the device does not have
// the setting.
struct DataFormatterStates {
  QString prefix;
  QString suffix;
  QString codeId;
  QString aimId;
  QString format;
  QString auxFormat;
};

class FormDataFormatter : public QDialog {
  Q_OBJECT

 public:
  static const QString kHideButton;  // "HIDE_BUTTON"
  enum Tab { PrefixSuffixTab = 0, DataFormatTab = 1, AuxPrefixSuffixTab = 2, AuxDataFormatTab = 3 };

  // The four lists are the device model's, edited in place; they must outlive the window. `caption` is not used:
  // the title is fixed.
  FormDataFormatter(const QString& codeIdText, QList<PreSufEntry>& prefixSuffix, QList<FormatKeyEntry>& format,
                    QList<PreSufEntry>& auxPrefixSuffix, QList<FormatKeyEntry>& auxFormat,
                    const QStringList& symbologies, const QStringList& terminals, const DataFormatterStates& states,
                    bool auxPresent, const QString& caption = QString(), QWidget* parent = nullptr);

  [[nodiscard]] QString PrefixOn() const { return m_states.prefix; }
  [[nodiscard]] QString SuffixOn() const { return m_states.suffix; }
  [[nodiscard]] QString CodeIDState() const { return m_states.codeId; }
  [[nodiscard]] QString AimIDState() const { return m_states.aimId; }
  [[nodiscard]] QString FormatState() const { return m_states.format; }
  // "" without an auxiliary port.
  [[nodiscard]] QString GetAuxFormatState() const { return m_bAuxPresent ? m_states.auxFormat : QString(); }

  // The wizard of the add and edit buttons (its pages run on top of the window).
  [[nodiscard]] DataFormatterWizard& Wizard() { return *m_wizard; }

  // OK takes the formatter states from their buttons; Cancel leaves them, and the entries keep every change made.
  void accept() override;
  void reject() override;

 private:
  // One prefix/suffix tab (main or auxiliary) and one data-format tab.
  struct PreSufTab {
    QList<PreSufEntry>* list = nullptr;
    bool aux = false;
    QTableWidget* grid = nullptr;  // main tab
    QListWidget* lines = nullptr;  // aux tab
    QPushButton* add = nullptr;
    QPushButton* editPrefix = nullptr;
    QPushButton* editSuffix = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* removeAll = nullptr;
  };
  struct FormatTab {
    QList<FormatKeyEntry>* list = nullptr;
    bool aux = false;
    QTableWidget* grid = nullptr;
    QListWidget* lines = nullptr;
    QGroupBox* state = nullptr;
    QRadioButton* stateButtons[3] = {};
  };

  QWidget* BuildPreSufPage(PreSufTab& tab);
  QWidget* BuildFormatPage(FormatTab& tab);
  QWidget* ListWithHeading(QListWidget*& lines, const QString& heading, const char* name);

  void FillPreSuf(PreSufTab& tab);
  void FillFormat(FormatTab& tab);
  // The row the buttons act on; -1 when there is none (the caller shows the select message).
  int CurrentPreSufRow(const PreSufTab& tab) const;
  int CurrentFormatRow(const FormatTab& tab) const;

  void AddPreSuf(PreSufTab& tab);
  void EditPreSuf(PreSufTab& tab, bool prefix);
  void DeletePreSuf(PreSufTab& tab);
  void AddFormat(FormatTab& tab);
  void EditFormat(FormatTab& tab);
  void RunFormatWizard(FormatTab& tab, int index);
  void DeleteFormat(FormatTab& tab);
  void MoveFormat(FormatTab& tab, int step);
  void SelectMessage();
  static void SetState(FormatTab& tab, const QString& state);
  static QString StateOf(const FormatTab& tab, const QString& unchanged);

  QString m_strCodeId;
  QStringList m_strarraySymbology;
  QStringList m_strarrayTerminal;
  DataFormatterStates m_states;
  bool m_bAuxPresent = false;
  bool m_bPreSufAdded = false;  // the data-format wizard adds an entry rather than editing one in place

  PreSufTab m_preSuf;
  PreSufTab m_auxPreSuf;
  FormatTab m_format;
  FormatTab m_auxFormat;
  QTabWidget* m_tabs = nullptr;
  QGroupBox* m_dataEnable = nullptr;
  QCheckBox* m_prefixOn = nullptr;
  QCheckBox* m_suffixOn = nullptr;
  DataFormatterWizard* m_wizard = nullptr;
};
