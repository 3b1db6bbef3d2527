/*
 * Implements five wizard pages that share one pattern: the constructor builds the controls and
 * stores the preset, Activate copies the stored value into the controls, and user input writes it
 * back to a public member. Because Activate reads that member and not the constructor argument,
 * running it again shows the latest choice. The length and sequence pages also override Leave,
 * which returns false for a value that cannot be stored; the sequence page may rewrite its value
 * there.
 */
#include "forms/formatter/format_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "forms/formatter/format_command_dlg.h"
#include "forms/formatter/formatter_support.h"
#include "model/formatter/format_commands.h"
#include "model/formatter/format_parameter.h"

const QString TermIdSelectionDlg::kAnyTerminal = QStringLiteral("Any Terminal");
// Doubles as the marker for any length, so 9999 typed by hand counts as any length the next time
// the page is activated.
const QString CodeLengthSelectionDlg::m_pStrANY_LENGTH_CODE = QStringLiteral("9999");

TermIdSelectionDlg::TermIdSelectionDlg(const QStringList& terminals, const QString& terminal, QWidget* parent)
    : DataFormatterPropertySheet(QStringLiteral("Terminal ID Selection"), false, parent),
      m_pStrTermID(terminal),
      m_terminals(terminals) {
  auto* layout = new QVBoxLayout(Body());
  layout->addWidget(NewPageText(
      QStringLiteral("If you wish to apply this data format to any terminal interface, leave the check mark in the "
                     "check box below.  To restrict the application of this format to a particular interface, remove "
                     "the check mark and select the interface from the pull down list:"),
      Body()));
  m_any = new QCheckBox(QStringLiteral("Apply Format to any Terminal Interface"), Body());
  m_any->setObjectName(QStringLiteral("anyTerminal"));
  m_list = new QComboBox(Body());
  m_list->setObjectName(QStringLiteral("terminalList"));
  layout->addWidget(m_any);
  layout->addWidget(m_list);
  layout->addStretch(1);
  // clicked is not emitted by setChecked, so Activate can set the box without running this.
  // Ticking it replaces an earlier terminal; clearing it only enables the list, and m_pStrTermID
  // stays "Any Terminal" until a terminal is picked.
  connect(m_any, &QCheckBox::clicked, this, [this](bool on) {
    m_list->setEnabled(!on);
    if (on) {
      m_list->setCurrentIndex(m_list->findText(kAnyTerminal));
      m_pStrTermID = kAnyTerminal;
    }
  });
  // activated comes from user choices only, so refilling the list in Activate leaves m_pStrTermID
  // alone.
  connect(m_list, &QComboBox::activated, this, [this](int index) { m_pStrTermID = m_list->itemText(index); });
}

void TermIdSelectionDlg::Activate() {
  // Cleared first, or a second Activate would list the terminals twice.
  m_list->clear();
  for (const QString& name : m_terminals) {
    if (name != QLatin1String("N/A")) m_list->addItem(name);
  }
  // Makes sure the lookup of "Any Terminal" succeeds even when the caller's list lacks it.
  if (m_list->findText(kAnyTerminal) < 0) m_list->addItem(kAnyTerminal);
  if (m_pStrTermID.isEmpty()) m_pStrTermID = kAnyTerminal;
  // A stored terminal that is not in the list gives index -1 and an empty box; the stored name is
  // kept until the user picks another.
  m_list->setCurrentIndex(m_list->findText(m_pStrTermID));
  const bool any = m_pStrTermID == kAnyTerminal;
  m_list->setEnabled(!any);
  m_any->setChecked(any);
}

FormatSymbologySelectionDlg::FormatSymbologySelectionDlg(const QStringList& symbologies, const QString& symbology,
                                                         QWidget* parent)
    : DataFormatterPropertySheet(QStringLiteral("Symbology Selection"), true, parent),
      m_pStrSymbology(symbology),
      m_symbologies(symbologies) {
  auto* layout = new QVBoxLayout(Body());
  layout->addWidget(NewPageText(QStringLiteral("Choose a symbology from the following pull-down list.  The data "
                                               "format(s) will be applied to the symbology you select."),
                                Body()));
  m_list = new QComboBox(Body());
  m_list->setObjectName(QStringLiteral("symbologyList"));
  layout->addWidget(m_list);
  layout->addStretch(1);
  connect(m_list, &QComboBox::activated, this, [this](int index) { m_pStrSymbology = m_list->itemText(index); });
}

void FormatSymbologySelectionDlg::Activate() {
  m_list->clear();
  m_list->addItems(m_symbologies);
  m_list->setCurrentIndex(0);
  const int preset = m_list->findText(m_pStrSymbology);
  if (preset >= 0) m_list->setCurrentIndex(preset);
}

CodeLengthSelectionDlg::CodeLengthSelectionDlg(const QString& length, QWidget* parent)
    : DataFormatterPropertySheet(QStringLiteral("Code Length Selection"), true, parent), m_pStrCodeLength(length) {
  auto* layout = new QVBoxLayout(Body());
  layout->addWidget(NewPageText(
      QStringLiteral("If you wish to apply this data format to any length bar code, leave the check mark in the "
                     "checkbox below.  If you wish to restrict application of this data format to a particular data "
                     "bar code, remove the check mark, and enter the length in the text box:"),
      Body()));
  m_box = new QLineEdit(Body());
  m_box->setObjectName(QStringLiteral("lengthBox"));
  // The device's field holds four digits.
  m_box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_box));
  m_box->setMaximumWidth(120);
  m_any = new QCheckBox(QStringLiteral("Apply format to any length code"), Body());
  m_any->setObjectName(QStringLiteral("anyLength"));
  layout->addWidget(m_box);
  layout->addWidget(m_any);
  layout->addStretch(1);
  // textChanged fires for setText as well, so ticking the box below needs no assignment of its
  // own. The validator does not hold back setText, which is one reason Leave checks the value
  // again.
  connect(m_box, &QLineEdit::textChanged, this, [this](const QString& text) { m_pStrCodeLength = text; });
  connect(m_any, &QCheckBox::clicked, this, [this](bool on) {
    m_box->setEnabled(!on);
    if (on) {
      m_box->setText(m_pStrANY_LENGTH_CODE);
    } else {
      // The 9999 is selected so that the first digit typed replaces it. The box has to be enabled
      // before it can take the focus.
      m_box->selectAll();
      m_box->setFocus();
    }
  });
}

void CodeLengthSelectionDlg::Activate() {
  // An entry without a length is treated as one for any length.
  if (m_pStrCodeLength.isEmpty()) m_pStrCodeLength = m_pStrANY_LENGTH_CODE;
  m_box->setText(m_pStrCodeLength);
  const bool any = m_pStrCodeLength == m_pStrANY_LENGTH_CODE;
  m_box->setEnabled(!any);
  m_any->setChecked(any);
}

// An empty box is refused too, although the validator lets the user clear it. On refusal the box
// is unlocked and the tick removed, so the value can be corrected at once by typing over the
// selected text.
bool CodeLengthSelectionDlg::Leave() {
  if (IsValidCodeLength(m_pStrCodeLength)) return true;
  ShowFormatterMessageKey(this, "CONF_DATA_FORMAT_CODE_LENGTH");
  m_box->setEnabled(true);
  m_any->setChecked(false);
  m_box->selectAll();
  m_box->setFocus();
  return false;
}

PrimAltSelectionDlg::PrimAltSelectionDlg(const QString& slot, QWidget* parent)
    : DataFormatterPropertySheet(QStringLiteral("Primary/Alternate Selection"), true, parent),
      m_pStrAlternateSelection(slot) {
  auto* layout = new QVBoxLayout(Body());
  layout->addWidget(NewPageText(
      QStringLiteral("Determine if this format will be part of your primary data format, or one of three alternate "
                     "formats. Alternate formats allow you 'single shot' capability to scan one bar code using a "
                     "different data format. After the one bar code has been read, the scanner reverts to the primary "
                     "data format."),
      Body()));
  auto* group = new QGroupBox(QStringLiteral("Primary/Alternate"), Body());
  auto* column = new QVBoxLayout(group);
  static const char* const kTexts[] = {"Primary", "Alternate 1", "Alternate 2", "Alternate 3"};
  // The index is the slot number, here and in kSlotTexts of Activate, so the two lists must keep
  // the same order.
  static const char* const kSlots[] = {"Pri", "A1", "A2", "A3"};
  for (int i = 0; i < 4; ++i) {
    m_buttons[i] = new QRadioButton(QLatin1String(kTexts[i]), group);
    m_buttons[i]->setObjectName(QStringLiteral("slot%1").arg(i));
    column->addWidget(m_buttons[i]);
    // Choosing one button also switches the previous one off; that signal is skipped, so only the
    // new slot is stored. The third button gives 2 and "A2".
    connect(m_buttons[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (!on) return;
      m_nAlternateSelection = i;
      m_pStrAlternateSelection = QLatin1String(kSlots[i]);
    });
  }
  layout->addWidget(group);
  layout->addStretch(1);
}

void PrimAltSelectionDlg::Activate() {
  static const QStringList kSlotTexts = {"Pri", "A1", "A2", "A3"};
  const int at = int(kSlotTexts.indexOf(m_pStrAlternateSelection));
  // An unknown or empty slot text falls back to the primary slot.
  const int slot = at < 0 ? 0 : at;
  m_buttons[slot]->setChecked(true);
  // toggled stays silent when the button was already checked, so both members are set here too.
  // This also replaces an unknown text with "Pri".
  m_nAlternateSelection = slot;
  m_pStrAlternateSelection = kSlotTexts[slot];
}

DataSelectionDlg::DataSelectionDlg(const QString& data, QWidget* parent)
    : DataFormatterPropertySheet(QStringLiteral("Data Selection"), true, parent), m_pStrData(data) {
  auto* layout = new QVBoxLayout(Body());
  layout->addWidget(NewPageText(
      QStringLiteral("Click on Select Command to view a list of data formatting commands.  You may also enter data "
                     "formatting commands directly in the text box below.  To erase the contents of the text box, "
                     "click on Erase Current Sequence."),
      Body()));
  m_box = new QPlainTextEdit(Body());
  m_box->setObjectName(QStringLiteral("sequenceBox"));
  m_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(m_box, 1);
  auto* row = new QHBoxLayout;
  auto* select = new QPushButton(QStringLiteral("Select Command..."), Body());
  select->setObjectName(QStringLiteral("selectCommandButton"));
  auto* erase = new QPushButton(QStringLiteral("Erase Current Sequence"), Body());
  erase->setObjectName(QStringLiteral("eraseButton"));
  for (QPushButton* b : {select, erase}) {
    // A push button in a QDialog is auto-default unless told otherwise, and Enter could then press
    // one of these.
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  row->addStretch(1);
  layout->addLayout(row);
  connect(m_box, &QPlainTextEdit::textChanged, this, [this] { m_pStrData = m_box->toPlainText(); });
  connect(erase, &QPushButton::clicked, this, [this] { m_box->clear(); });
  connect(select, &QPushButton::clicked, this, [this] {
    auto* list = new FormatCommandDlg(this);
    list->setAttribute(Qt::WA_DeleteOnClose);
    connect(list, &QDialog::finished, this, [this, list] {
      // The result code is not consulted, because a list opened by double click is accepted even
      // after a cancelled command. Deletion on close is deferred to the event loop, so the list
      // can still be read here.
      if (list->m_pStrTotalData.isEmpty()) return;
      // The command goes to the end of the sequence, wherever the cursor is. The joined string is
      // complete before setPlainText fires textChanged, which then stores it in m_pStrData.
      m_box->setPlainText(m_pStrData + list->m_pStrTotalData);
    });
    list->open();
  });
}

void DataSelectionDlg::Activate() {
  m_box->setPlainText(m_pStrData);
}

bool DataSelectionDlg::Leave() {
  const FormatCommands commands;
  // An empty sequence passes; no value means the text cannot be written as it stands.
  const std::optional<QString> writable = WritableFormatSequence(m_pStrData, commands);
  if (!writable) {
    ShowFormatterMessageKey(this, "CONF_DATA_FORMAT_NOT_WRITABLE");
    m_box->setFocus();
    return false;
  }
  // Keeps the rewritten form and not the typed one: "{EF}25" becomes "{EF}0025".
  m_pStrData = *writable;
  return true;
}
