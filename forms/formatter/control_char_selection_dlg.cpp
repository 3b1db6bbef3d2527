/*
 * Shows the 32 ASCII control codes as rows of padded text and collects the ones the user double
 * clicks. The row number doubles as the code, so rows must stay in code order. Each accepted code
 * goes into a byte array, from which the whole display text is built again with the current
 * delimiters. That text is what the caller reads once the dialog has been accepted.
 */
#include "forms/formatter/control_char_selection_dlg.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/text/control_text.h"

namespace {

QFont ListFont() {
  QFont font(QStringLiteral("Terminal"), 8);
  // The rows are columns of padded text: they line up only in a fixed-pitch face.
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  // The hint and the pitch are only requests to the font matcher. QFontInfo tells which font was
  // really found, and a proportional one is replaced by the system's fixed font.
  if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  return font;
}

}  // namespace

// Columns start at characters 0, 12, 33 and 57, the same widths as in the headings line, so both
// must change together. The code indexes the name tables directly and therefore has to lie in 0 to
// 31.
QString ControlCharSelectionDlg::RowText(int code) {
  // The first row keeps its own name but stands in the columns of the others.
  if (code == 0) {
    return QStringLiteral("0x00").leftJustified(12) + QStringLiteral("00").leftJustified(21) +
           QStringLiteral("NULL").leftJustified(24) + QStringLiteral("Null");
  }
  // Only the digits are put in upper case, so the prefix keeps its small x: code 10 gives "0x0A",
  // with "10" in the decimal column.
  const QString hex = QStringLiteral("0x") + QString::number(code, 16).toUpper().rightJustified(2, u'0');
  return hex.leftJustified(12) + QStringLiteral("%1").arg(code, 2, 10, QChar(u'0')).leftJustified(21) +
         QString::fromLatin1(FUNCTION_CHAR_NAMES[code]).leftJustified(24) +
         QString::fromLatin1(FUNCTION_CHAR_DESC[code]);
}

ControlCharSelectionDlg::ControlCharSelectionDlg(bool editableDelimiters, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select ASCII Control Characters"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel(QStringLiteral("Double click on one or more of the following control characters to select."), this));

  const QFont listFont = ListFont();
  auto* headings = new QLabel(QStringLiteral("Hex").leftJustified(12) + QStringLiteral("Dec").leftJustified(21) +
                                  QStringLiteral("Name").leftJustified(24) + QStringLiteral("Description"),
                              this);
  headings->setObjectName(QStringLiteral("headings"));
  headings->setFont(listFont);
  layout->addWidget(headings);

  m_list = new QListWidget(this);
  m_list->setObjectName(QStringLiteral("controlCharacterList"));
  m_list->setFont(listFont);
  for (int code = 0; code < 32; ++code) m_list->addItem(RowText(code));
  const QFontMetrics fm(listFont);
  // Row 23 alone sets the minimum width, with both frame edges and 40 pixels added. If a change to
  // the texts makes another row the longest, this number has to follow.
  m_list->setMinimumWidth(fm.horizontalAdvance(RowText(23)) + 2 * m_list->frameWidth() + 40);
  m_list->setMinimumHeight(fm.lineSpacing() * 12);
  // The headings line up with the list's text.
  headings->setIndent(m_list->frameWidth() + m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
  layout->addWidget(m_list, 1);
  connect(m_list, &QListWidget::itemDoubleClicked, this, &ControlCharSelectionDlg::onDoubleClicked);

  auto* form = new QFormLayout;
  m_leftBox = new QLineEdit(m_pStrLeft, this);
  m_leftBox->setObjectName(QStringLiteral("leftDelimiter"));
  m_rightBox = new QLineEdit(m_pStrRight, this);
  m_rightBox->setObjectName(QStringLiteral("rightDelimiter"));
  for (QLineEdit* box : {m_leftBox, m_rightBox}) {
    box->setEnabled(editableDelimiters);
    box->setMaximumWidth(fm.horizontalAdvance(QStringLiteral("WWWW")) + 12);
  }
  // Delimiters typed by the user become the selection's delimiters.
  connect(m_leftBox, &QLineEdit::textEdited, this, [this](const QString& text) { m_pStrLeft = text; });
  // A changed delimiter reaches the selected text with the next appended code, when the whole text
  // is rebuilt.
  connect(m_rightBox, &QLineEdit::textEdited, this, [this](const QString& text) { m_pStrRight = text; });
  m_selected = new QLineEdit(this);
  m_selected->setObjectName(QStringLiteral("selectedText"));
  m_selected->setReadOnly(true);
  form->addRow(QStringLiteral("Left Delimiter:"), m_leftBox);
  form->addRow(QStringLiteral("Right Delimiter:"), m_rightBox);
  form->addRow(QStringLiteral("Selected ASCII Text:"), m_selected);
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // Cancel leaves the collected codes and their text in place, so a caller must take them only
  // after the dialog was accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void ControlCharSelectionDlg::onDoubleClicked(QListWidgetItem* item) {
  if (!item || !m_list->currentItem()) return;
  Append(m_list->row(item));
}

void ControlCharSelectionDlg::Append(int code) {
  // Once 32 codes are held, further double clicks are ignored without a message.
  if (code < 0 || code > 31 || m_chData.size() >= MAX_CHARS) return;
  m_chData.append(char(code));
  // Expands all codes again rather than adding to the old text, so one pair of delimiters applies
  // throughout. The length is passed along because code 0 is valid data here and cannot mark the
  // end.
  m_pStrExpandedAscii = MfxExpandASCIICtrlChar(m_chData, m_chData.size(), m_pStrLeft, m_pStrRight);
  m_selected->setText(m_pStrExpandedAscii);
}
