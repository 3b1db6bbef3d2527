/*
 * Shows the failed commands of a write in a fixed-size dialog, as a list with an entry column and
 * an error column. Each time the dialog is shown, showEvent calls FillList, which turns the three
 * public lists into items. An item holds its line twice: as padded text, and as separate entry and
 * error data under two roles. ErrorLineDelegate paints from the roles alone, at a column position
 * the constructor derives from the caption and list rectangles.
 */
#include "forms/config/write_command_errors_dlg.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "services/application_settings.h"
#include "services/message_format.h"

namespace {

// Column captions and the list, in dialog coordinates.
constexpr QRect kCommandsCaption(8, 16, 336, 24);
// Starts where the commands caption ends (8 + 336 = 344) and ends at the list's right edge (344 +
// 240 = 8 + 576 = 584). Move the three rectangles together.
constexpr QRect kErrorCaption(344, 16, 240, 24);
constexpr QRect kListRect(8, 40, 576, 303);
constexpr int kTextPadding = 4;

// The line's text pads the entry with blanks, which lines the errors up only in a fixed-pitch font. The delegate
// draws the entry and the error each under its caption instead, whatever the font.
class ErrorLineDelegate : public QStyledItemDelegate {
 public:
  ErrorLineDelegate(int errorColumnX, QObject* parent) : QStyledItemDelegate(parent), m_errorColumnX(errorColumnX) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // With the text removed, the style draws just the background and selection; otherwise the
    // padded line would show beneath the two columns.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    // The view uses the same painter for other rows, so the font and pen set here are restored at
    // the end.
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect row = opt.rect;
    // With a one-pixel frame the error column is at 335: the entry covers 4 to 331 and the error
    // starts at 339, which leaves a gap of twice the padding.
    const QRect entryRect(row.left() + kTextPadding, row.top(), m_errorColumnX - 2 * kTextPadding, row.height());
    const QRect errorRect(row.left() + m_errorColumnX + kTextPadding, row.top(),
                          row.width() - m_errorColumnX - 2 * kTextPadding, row.height());
    const QFontMetrics metrics(opt.font);
    const auto draw = [&](const QRect& rect, const QString& text) {
      painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, rect.width()));
    };
    draw(entryRect, index.data(WriteCommandErrorsDlg::kEntryRole).toString());
    draw(errorRect, index.data(WriteCommandErrorsDlg::kErrorRole).toString());
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // As wide as the view: the padded text would otherwise ask for a horizontal scroll bar.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Only the width is replaced; the height still follows the font through the base class.
    size.setWidth(option.widget != nullptr ? option.widget->width() - 4 : 0);
    return size;
  }

 private:
  int m_errorColumnX;
};

QPushButton* Caption(const QString& text, const QRect& rect, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(rect);
  // The caption is a button in looks only: it takes no focus, and without auto-default the Enter
  // key cannot land on it instead of OK.
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

WriteCommandErrorsDlg::WriteCommandErrorsDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("Command Errors"));
  setFixedSize(594, 399);

  Caption(QStringLiteral("Commands"), kCommandsCaption, "commandsCaption", this);
  Caption(QStringLiteral("Error"), kErrorCaption, "errorCaption", this);

  m_LstBxCommandErrors = new QListWidget(this);
  m_LstBxCommandErrors->setObjectName(QStringLiteral("errorList"));
  m_LstBxCommandErrors->setGeometry(kListRect);
  m_LstBxCommandErrors->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The error column starts where its caption does, measured inside the list's frame.
  const int errorColumnX = kErrorCaption.left() - kListRect.left() - m_LstBxCommandErrors->frameWidth();
  // The view does not take ownership of a delegate, so the list is made its parent and deletes it.
  m_LstBxCommandErrors->setItemDelegate(new ErrorLineDelegate(errorColumnX, m_LstBxCommandErrors));

  m_BtnOk = new QPushButton(QStringLiteral("OK"), this);
  m_BtnOk->setObjectName(QStringLiteral("okButton"));
  m_BtnOk->setGeometry(237, 360, 120, 24);
  m_BtnOk->setDefault(true);
  connect(m_BtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void WriteCommandErrorsDlg::FillList() {
  // Clearing first keeps a repeated opening from listing the same entries twice.
  m_LstBxCommandErrors->clear();
  const auto addLines = [this](const QStringList& list, const char* messageKey) {
    const QString error = CApplicationSettings::GetStringLiteral(QString::fromLatin1(messageKey));
    // Gives "{0,-110}{1}", where the minus sign aligns the entry to the left: "ABCDEF" is followed
    // by 104 blanks and then the error.
    const QString pattern = QStringLiteral("{0,-%1}{1}").arg(kEntryColumnChars);
    // The first two entries are the list's heading and separator.
    for (qsizetype i = 2; i < list.size(); ++i) {
      if (list[i].isEmpty()) continue;
      // Passing the list to the constructor appends the item and gives the list ownership.
      auto* item = new QListWidgetItem(FormatMessageText(pattern, {list[i], error}), m_LstBxCommandErrors);
      item->setData(kEntryRole, list[i]);
      item->setData(kErrorRole, error);
    }
  };
  addLines(m_strarrayCommandList, "CMN_UNKNOW_COMM");
  addLines(m_strarrayRangeList, "CONF_COMMAND_OUT_OF_RANGE");
  addLines(m_strarrayNoResponseList, "CMN_DEVICE_NO_RESPONSE");
}

void WriteCommandErrorsDlg::showEvent(QShowEvent* event) {
  // Filling comes before the base call, so callers need only set the lists before they open the
  // dialog.
  FillList();
  QDialog::showEvent(event);
}
