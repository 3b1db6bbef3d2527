/*
 * Lays out a fixed-size wizard page by hand and turns its buttons into signals, without deciding
 * what a click does. The constructor builds an empty body, a dashed line and the button row;
 * SetFinish later turns Next into the finishing button. A request to close the page becomes the
 * same signal as a click on Cancel, so one outside handler can end the run.
 */
#include "forms/formatter/data_formatter_property_sheet.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMoveEvent>
#include <QPushButton>

#include "forms/formatter/formatter_support.h"
#include "services/application_settings.h"

namespace {

constexpr int kMargin = 8;
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 24;
// Positions count up from the bottom edge: 328 - 8 - 24 - 4 puts the buttons at 292 and the
// separator at 270, which leaves the body 270 - 16 = 254 high.
constexpr int kButtonTop = DataFormatterPropertySheet::kHeight - kMargin - kButtonHeight - 4;
constexpr int kSeparatorTop = kButtonTop - 22;

}  // namespace

QLabel* NewPageText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

DataFormatterPropertySheet::DataFormatterPropertySheet(const QString& title, bool reportsMoves, QWidget* parent)
    : QDialog(parent), m_bReportsMoves(reportsMoves) {
  setWindowTitle(title);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(kWidth, kHeight);

  m_body = new QWidget(this);
  m_body->setObjectName(QStringLiteral("body"));
  m_body->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kSeparatorTop - 2 * kMargin);

  m_separator = new QLabel(this);
  m_separator->setObjectName(QStringLiteral("separator"));
  QFont bold(QStringLiteral("Microsoft Sans Serif"), 9);
  bold.setBold(true);
  m_separator->setFont(bold);
  const int separatorWidth = kWidth - 2 * kMargin;
  // Whole dashes only: at 5 pixels each, 392 / 5 gives 78. The minimum of 1 avoids a division by
  // zero when the font reports no width.
  const int dashes = separatorWidth / std::max(1, QFontMetrics(bold).horizontalAdvance(u'-'));
  m_separator->setText(QString(dashes, u'-'));
  m_separator->setGeometry(kMargin, kSeparatorTop, separatorWidth, QFontMetrics(bold).height());

  const auto button = [this](const QString& text, const char* name, int x) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, kButtonTop, kButtonWidth, kButtonHeight);
    // Otherwise a focused button would take Enter itself; with this off, Enter goes to Next, the
    // default set below.
    b->setAutoDefault(false);
    return b;
  };
  const int right = kWidth - kMargin;
  m_BtnHelp = button(QStringLiteral("Help"), "m_BtnHelp", right - kButtonWidth);
  m_BtnCancel = button(QStringLiteral("Cancel"), "m_BtnCancel", right - 2 * kButtonWidth - 12);
  m_BtnNext = button(QStringLiteral("Next >"), "m_BtnNext", right - 3 * kButtonWidth - 24);
  m_BtnBack = button(QStringLiteral("< Back"), "m_BtnBack", right - 4 * kButtonWidth - 24);
  m_BtnNext->setDefault(true);
  connect(m_BtnBack, &QPushButton::clicked, this, &DataFormatterPropertySheet::BackClicked);
  connect(m_BtnNext, &QPushButton::clicked, this, &DataFormatterPropertySheet::NextClicked);
  connect(m_BtnCancel, &QPushButton::clicked, this, &DataFormatterPropertySheet::CancelClicked);
  ConnectFormatterHelp(m_BtnHelp);
}

void DataFormatterPropertySheet::SetFinish(bool finish) {
  m_bFinish = finish;
  m_BtnNext->setText(finish ? CApplicationSettings::GetStringLiteral(QStringLiteral("CONF_FINISH"))
                            : QStringLiteral("Next >"));
}

void DataFormatterPropertySheet::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (m_bReportsMoves && isVisible()) emit FormLocationchanged(event->pos());
}

// QDialog::reject is not called, so the page stays open until the receiver of CancelClicked hides
// it.
void DataFormatterPropertySheet::reject() {
  emit CancelClicked();
}
