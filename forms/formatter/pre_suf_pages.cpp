/*
 * Builds the dialogs that collect a symbology, a prefix-or-suffix choice and the data text, each
 * keeping its answer in member variables that signal handlers update as the user edits. Both data
 * dialogs share one helper for their insert buttons, which changes the dialog's string first and
 * then the box. The delimiters stored beside that string are needed to turn its display form into
 * bytes. That conversion is tried before either data dialog lets its text through.
 */
#include "forms/formatter/pre_suf_pages.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "forms/formatter/control_char_selection_dlg.h"
#include "forms/formatter/formatter_support.h"
#include "model/formatter/data_format_codec.h"
#include "model/formatter/pre_suf_entry.h"

bool CheckPrefixSuffixData(QWidget* parent, const QString& data, const QString& left, const QString& right) {
  QByteArray bytes;
  // Only the sign of the result matters: a negative value means the text did not convert within
  // kMaxDataBytes, while zero or more passes. The converted bytes are dropped, so callers still
  // hold the display form.
  if (DisplayDataToBytes(data, left, right, PreSufEntry::kMaxDataBytes, bytes) >= 0) return true;
  ShowFormatterMessageKey(parent, "CONF_PREFIX_SUFFIX_NOT_WRITABLE");
  return false;
}

PreSufSymbologyDlg::PreSufSymbologyDlg(const QStringList& symbologies, QWidget* parent)
    : DataFormatterPropertySheet(QStringLiteral("Symbology Selection"), false, parent) {
  auto* layout = new QVBoxLayout(Body());
  layout->addWidget(NewPageText(QStringLiteral("Choose a symbology from the following pull-down list. The prefix or "
                                               "suffix will be applied to the symbology you select."),
                                Body()));
  m_list = new QComboBox(Body());
  m_list->setObjectName(QStringLiteral("symbologyList"));
  m_list->addItems(symbologies);
  layout->addWidget(m_list);
  layout->addStretch(1);
  // The handler below is connected after the list is filled, so the first item has to be copied by
  // hand. With an empty list the member keeps its default from the header.
  if (m_list->count() > 0) {
    m_list->setCurrentIndex(0);
    m_pStrSymbology = m_list->itemText(0);
  }
  connect(m_list, &QComboBox::currentTextChanged, this, [this](const QString& text) { m_pStrSymbology = text; });
}

PreSufSelectDlg::PreSufSelectDlg(QWidget* parent)
    : DataFormatterPropertySheet(QStringLiteral("Prefix Suffix Selection"), true, parent) {
  auto* layout = new QVBoxLayout(Body());
  layout->addWidget(NewPageText(QStringLiteral("Select if you want to set the Prefix or Suffix"), Body()));
  auto* group = new QGroupBox(QStringLiteral("Selection"), Body());
  auto* column = new QVBoxLayout(group);
  m_prefix = new QRadioButton(QStringLiteral("Prefix"), group);
  m_prefix->setObjectName(QStringLiteral("prefixButton"));
  m_suffix = new QRadioButton(QStringLiteral("Suffix"), group);
  m_suffix->setObjectName(QStringLiteral("suffixButton"));
  m_prefix->setChecked(true);
  column->addWidget(m_prefix);
  column->addWidget(m_suffix);
  layout->addWidget(group);
  layout->addStretch(1);
  // The two buttons exclude each other, and toggled fires on switching off as well as on, so
  // watching the suffix button alone covers both choices. Prefix starts checked, matching the
  // initial 0.
  connect(m_suffix, &QRadioButton::toggled, this, [this](bool on) { m_nSelectionType = on ? 1 : 0; });
}

namespace {

// The row of "Control Characters" and "Insert Code ID" under a data box; the two append to `data` and show it.
void AddDataButtons(QWidget* owner, QBoxLayout* layout, QLineEdit* box, QString& data, QString& left, QString& right,
                    const QString& codeId, bool controlFirst) {
  auto* row = new QHBoxLayout;
  auto* control = new QPushButton(QStringLiteral("Control Characters"), owner);
  control->setObjectName(QStringLiteral("controlCharactersButton"));
  auto* insert = new QPushButton(QStringLiteral("Insert Code ID"), owner);
  insert->setObjectName(QStringLiteral("insertCodeIdButton"));
  // Push buttons in a dialog are auto-default in Qt, so without this Enter in the data box could
  // press one of them and insert text.
  for (QPushButton* b : {control, insert}) b->setAutoDefault(false);
  if (controlFirst) {
    row->addWidget(control);
    row->addWidget(insert);
  } else {
    row->addWidget(insert);
    row->addWidget(control);
  }
  row->addStretch(1);
  layout->addLayout(row);
  // The lambdas hold references to the owner's strings, so those must be members that live as long
  // as the owner; codeId is copied. Text goes at the end, not at the cursor: "AB" with code ID "X"
  // becomes "ABX". setText then fires textChanged, whose handler stores the same string again.
  QObject::connect(insert, &QPushButton::clicked, owner, [box, &data, codeId] {
    data += codeId;
    box->setText(data);
  });
  QObject::connect(control, &QPushButton::clicked, owner, [owner, box, &data, &left, &right] {
    auto* picker = new ControlCharSelectionDlg(false, owner);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the result is fetched here on acceptance, before the picker
    // deletes itself. The delimiters are taken along with the text, and cancelling leaves all
    // three strings as they were.
    QObject::connect(picker, &QDialog::accepted, owner, [picker, box, &data, &left, &right] {
      data += picker->ExpandedAscii();
      left = picker->Left();
      right = picker->Right();
      box->setText(data);
    });
    picker->open();
  });
}

}  // namespace

PreSufSelectDataDlg::PreSufSelectDataDlg(const QString& codeIdText, const QString& data, QWidget* parent)
    : DataFormatterPropertySheet(QStringLiteral("Set Prefix Suffix Data"), true, parent),
      m_pStrData(data),
      m_strCodeId(codeIdText) {
  auto* layout = new QVBoxLayout(Body());
  layout->addWidget(NewPageText(QStringLiteral("Enter the prefix or suffix to add to this symbology"), Body()));
  m_box = new QLineEdit(Body());
  m_box->setObjectName(QStringLiteral("dataBox"));
  layout->addWidget(m_box);
  AddDataButtons(this, layout, m_box, m_pStrData, m_pStrLeftData, m_pStrRightData, m_strCodeId, true);
  layout->addStretch(1);
  connect(m_box, &QLineEdit::textChanged, this, [this](const QString& text) { m_pStrData = text; });
}

void PreSufSelectDataDlg::Activate() {
  // The constructor leaves the box empty, so the stored data first appears here.
  m_box->setText(m_pStrData);
  m_box->setFocus();
}

bool PreSufSelectDataDlg::Leave() {
  return CheckPrefixSuffixData(this, m_pStrData, m_pStrLeftData, m_pStrRightData);
}

PreSufDataSheetDlg::PreSufDataSheetDlg(const QString& codeIdText, const QString& data, QWidget* parent)
    : QDialog(parent), m_strCodeId(codeIdText), m_strData(data) {
  setWindowTitle(QStringLiteral("Prefix/Suffix Data"));
  // CustomizeWindowHint with only the title hint drops the default title bar buttons, including
  // close.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Enter Prefix or Suffix Data"), this));
  m_box = new QLineEdit(data, this);
  m_box->setObjectName(QStringLiteral("dataBox"));
  m_box->setMinimumWidth(360);
  m_box->selectAll();
  layout->addWidget(m_box);
  AddDataButtons(this, layout, m_box, m_strData, m_strLeft, m_strRight, m_strCodeId, false);
  QPushButton* ok = AddOkCancelRow(this, layout);
  // accept is virtual, so this connection reaches the override below and its check.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_box, &QLineEdit::textChanged, this, [this](const QString& text) { m_strData = text; });
  // Must come after all rows are added, since the size hint is computed from the finished layout.
  setFixedSize(sizeHint());
}

void PreSufDataSheetDlg::accept() {
  // On refusal the base accept is not called, so the dialog stays open with the text intact.
  if (CheckPrefixSuffixData(this, m_strData, m_strLeft, m_strRight)) QDialog::accept();
}
