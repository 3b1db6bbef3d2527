/*
 * Edits up to two parameters of one formatter command. Load copies the title, description and
 * captions from members into the widgets, so those members must be set before it runs. Text from
 * typing or from the control-character picker passes through BoxChanged, which checks it and
 * stores the result in m_pStrData1 or m_pStrData2. Accepting works on these stored strings, not on
 * the boxes, and the box focused last decides where picked characters go.
 */
#include "forms/formatter/data_format_cmd_dlg.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/formatter/control_char_selection_dlg.h"
#include "forms/formatter/formatter_support.h"
#include "model/formatter/format_commands.h"
#include "model/formatter/format_parameter.h"
#include "services/application_settings.h"

namespace {}  // namespace

DataFormatCmdDlg::DataFormatCmdDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Data Formatter Command"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  m_title = new QLabel(this);
  m_title->setObjectName(QStringLiteral("commandTitle"));
  m_title->setWordWrap(true);
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  QPalette palette = m_title->palette();
  palette.setColor(QPalette::WindowText, palette.color(QPalette::Active, QPalette::Highlight));
  m_title->setPalette(palette);
  layout->addWidget(m_title);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  m_description = new QLabel(this);
  m_description->setObjectName(QStringLiteral("commandDescription"));
  m_description->setWordWrap(true);
  m_description->setMinimumWidth(380);
  layout->addWidget(m_description);

  auto* grid = new QGridLayout;
  for (int i = 0; i < 2; ++i) {
    m_caption[i] = new QLabel(this);
    m_caption[i]->setObjectName(QStringLiteral("caption%1").arg(i + 1));
    m_box[i] = new QLineEdit(this);
    m_box[i]->setObjectName(QStringLiteral("box%1").arg(i + 1));
    m_box[i]->installEventFilter(this);
    grid->addWidget(m_caption[i], i, 0);
    grid->addWidget(m_box[i], i, 1);
    connect(m_box[i], &QLineEdit::textChanged, this, [this, i](const QString& text) { BoxChanged(i, text); });
  }
  layout->addLayout(grid);

  m_control = new QPushButton(QStringLiteral("Control Characters"), this);
  m_control->setObjectName(QStringLiteral("controlCharactersButton"));
  m_control->setAutoDefault(false);
  QPushButton* ok = AddOkCancelRow(this, layout, m_control);
  connect(ok, &QPushButton::clicked, this, &DataFormatCmdDlg::accept);
  connect(m_control, &QPushButton::clicked, this, [this] {
    // Copied at the click, so the characters go to this box even if the focus moves before the
    // picker is accepted. Focus on the button itself does not change m_pFocus, as only the two
    // boxes are watched.
    const int target = m_pFocus;
    auto* picker = new ControlCharSelectionDlg(false, this);
    // open() returns at once, so the picker has to outlive this handler; it deletes itself after
    // closing.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QDialog::accepted, this, [this, picker, target] {
      QString& parameter = target == 0 ? m_pStrData1 : m_pStrData2;
      // Setting the text fires textChanged, so picked characters meet the same length check as
      // typed ones.
      m_box[target]->setText(parameter + picker->ExpandedAscii());
    });
    picker->open();
  });
}

void DataFormatCmdDlg::Load() {
  m_title->setText(m_pStrTitle);
  m_description->setText(m_pStrDescription);
  m_caption[0]->setText(m_pStrBox1);
  m_caption[1]->setText(m_pStrBox2);
  const bool none = m_pStrBox1.isEmpty() && m_pStrBox2.isEmpty();
  for (int i = 0; i < 2; ++i) {
    // With only the first caption set, the second row is hidden; with only the second set, both
    // rows stay visible; with neither, both are hidden.
    const bool hidden = none || (i == 1 && m_pStrBox2.isEmpty());
    m_caption[i]->setVisible(!hidden);
    m_box[i]->setVisible(!hidden);
  }
  m_control->setEnabled(!none && !m_bNumeric1);
  // Set directly because setFocus() on a dialog that is not yet shown need not deliver a focus
  // event right away.
  m_pFocus = 0;
  m_box[0]->setFocus();
  adjustSize();
}

bool DataFormatCmdDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    for (int i = 0; i < 2; ++i) {
      if (watched == m_box[i]) Focused(i);
    }
  }
  // The event is only observed and passed on, so the box still handles its own focus.
  return QDialog::eventFilter(watched, event);
}

void DataFormatCmdDlg::Focused(int box) {
  m_pFocus = box;
  const bool numeric = box == 0 ? m_bNumeric1 : m_bNumeric2;
  const QString& caption = box == 0 ? m_pStrBox1 : m_pStrBox2;
  m_control->setEnabled(!numeric && !caption.isEmpty());
}

void DataFormatCmdDlg::BoxChanged(int box, const QString& text) {
  // The correction below calls setText, which enters this method again before returning; the flag
  // stops that inner call from checking the text a second time.
  if (m_bChecking) return;
  QString& parameter = box == 0 ? m_pStrData1 : m_pStrData2;
  const int length = box == 0 ? m_nLengthData1 : m_nLengthData2;
  const bool numeric = box == 0 ? m_bNumeric1 : m_bNumeric2;
  parameter = text;
  // An empty box is not checked here, since the user may be about to type a new value; accept()
  // refuses it if the box has a caption.
  if (!text.isEmpty()) {
    const FormatParameterCheck check = CheckFormatParameter(text, length, numeric);
    if (check.verdict != FormatParameterCheck::Verdict::Accepted) {
      parameter = check.parameter;
      m_bChecking = true;
      m_box[box]->setText(parameter);
      m_bChecking = false;
      // Comes after the box has been corrected, so the user reads the message beside the value
      // that was kept.
      ShowFormatterMessage(
          this,
          check.verdict == FormatParameterCheck::Verdict::OutOfRange
              ? CApplicationSettings::GetStringLiteral("CONF_DATA_FORMAT_OUT_OF_RANGE") + QString::number(check.limit)
              : CApplicationSettings::GetStringLiteral("CONF_DATA_FORMAT_MANY_CHAR") + QString::number(check.limit));
    }
  }
  // A single digit is stored with two places while the box keeps what was typed: "5" is shown,
  // "05" is stored.
  if (numeric && parameter.size() == 1) parameter.prepend(u'0');
}

void DataFormatCmdDlg::accept() {
  for (int i = 0; i < 2; ++i) {
    const QString& caption = i == 0 ? m_pStrBox1 : m_pStrBox2;
    const QString& parameter = i == 0 ? m_pStrData1 : m_pStrData2;
    // A box without a caption is not in use by this command, so its empty parameter does not block
    // OK.
    if (!caption.isEmpty() && parameter.isEmpty()) {
      ShowFormatterMessageKey(this, "CONF_DATA_FORMAT_ON_OK_BUTTON");
      m_box[i]->setFocus();
      return;
    }
  }
  const FormatCommands commands;
  // The check sees the command as it would be written: code "ab" with parameters "05" and "2C"
  // gives "{ab}052C". An empty code skips it.
  if (!m_strCode.isEmpty() && !WritableFormatSequence(u'{' + m_strCode + u'}' + m_pStrData1 + m_pStrData2, commands)) {
    ShowFormatterMessageKey(this, "CONF_DATA_FORMAT_NOT_WRITABLE");
    m_box[0]->setFocus();
    return;
  }
  QDialog::accept();
}
