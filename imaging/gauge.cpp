#include "imaging/gauge.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "devicelink/dtempl/dlg_templ.h"
#include "devicelink/winutil/win_util.h"
#include "services/template_dialog.h"

namespace {

// Watches the whole application while the gauge processes events: an Escape key press sets the abort flag and still
// reaches its window.
class EscapeWatch : public QObject {
 public:
  EscapeWatch() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
  }
  ~EscapeWatch() override {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
  }
  EscapeWatch(const EscapeWatch&) = delete;
  EscapeWatch& operator=(const EscapeWatch&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (IsEscapePress(event)) SetAbortFlag();
    return QObject::eventFilter(watched, event);
  }

 public:
  static bool IsEscapePress(const QEvent* event) {
    return event->type() == QEvent::KeyPress && static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
  }
};

// Lets the user interface catch up during long work on its thread: the installed pump hook where there is one, else
// the application's own event processing.
void PumpPendingEvents() {
  if (QCoreApplication::instance() == nullptr) return;
  const EscapeWatch watch;
  if (IsPumpThread()) {
    PumpMessagesCheckEscape();
  } else {
    QCoreApplication::processEvents();
  }
}

}  // namespace

CGauge::CGauge(int lower, int upper, QWidget* parent)
    : QWidget(parent), m_nLower(lower), m_nUpper(upper), m_nPos(lower) {
  const QPalette& p = palette();
  m_barColor = p.color(QPalette::Active, QPalette::Highlight);
  m_backgroundColor = p.color(QPalette::Button);
  m_textOverBar = p.color(QPalette::Active, QPalette::HighlightedText);
  m_textOverBackground = p.color(QPalette::ButtonText);
  SetRange(lower, upper, false);
}

void CGauge::SetPos(int position, bool redraw) {
  m_nPos = std::max(position, m_nLower);
  Recompute(redraw);
}

void CGauge::SetRange(int a, int b, bool redraw) {
  m_nLower = std::min(a, b);
  m_nUpper = std::max(a, b);
  if (m_nLower == m_nUpper) {
    if (m_nUpper == INT_MAX) {
      --m_nLower;
    } else {
      ++m_nUpper;
    }
  }
  m_nPos = std::max(m_nPos, m_nLower);
  Recompute(redraw);
}

void CGauge::Recompute(bool redraw) {
  // The share of the range covered, from both bounds; 64 bits because the range may span every int.
  const std::int64_t covered = std::int64_t{std::min(m_nPos, m_nUpper)} - m_nLower;
  const auto percent = static_cast<int>(covered * 100 / (std::int64_t{m_nUpper} - m_nLower));
  if (percent == m_nPercent) return;
  m_nPercent = percent;
  if (redraw) update();
  PumpPendingEvents();
}

void CGauge::SetBarColors(const QColor& bar, const QColor& background, bool redraw) {
  m_barColor = bar;
  m_backgroundColor = background;
  if (redraw) update();
}

void CGauge::SetTextColors(const QColor& overBar, const QColor& overBackground, bool redraw) {
  m_textOverBar = overBar;
  m_textOverBackground = overBackground;
  if (redraw) update();
}

void CGauge::SetBorder(bool border) {
  m_bBorder = border;
  update();
}

QString CGauge::Text() const {
  return QString::number(m_nPercent) + QLatin1Char('%');
}

void CGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawItem(painter, rect());
}

void CGauge::DrawItem(QPainter& painter, QRect rect) const {
  if (m_bBorder) {
    painter.setPen(Qt::black);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    rect.adjust(1, 1, -1, -1);
  }
  const int split = rect.left() + rect.width() * m_nPercent / 100;
  const QRect bar(rect.left(), rect.top(), split - rect.left(), rect.height());
  const QRect rest(split, rect.top(), rect.right() + 1 - split, rect.height());
  painter.fillRect(bar, m_barColor);
  painter.fillRect(rest, m_backgroundColor);

  // The text twice: whole in the background's text colour, then the part over the bar in the bar's.
  const QString text = Text();
  const int textWidth = painter.fontMetrics().horizontalAdvance(text);
  const QRect textRect(rect.left() + (rect.width() - textWidth) / 2, rect.top(), textWidth, rect.height());
  constexpr int kFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  painter.setPen(m_textOverBackground);
  painter.drawText(textRect, kFlags, text);
  painter.save();
  painter.setClipRect(bar);
  painter.setPen(m_textOverBar);
  painter.drawText(textRect, kFlags, text);
  painter.restore();
}

CGaugeDlg::CGaugeDlg() : m_pGauge(std::make_unique<CGauge>(0, 100)) {}

CGaugeDlg::CGaugeDlg(const QString& title, bool visible, QWidget* parent) : CGaugeDlg() {
  Create(title, visible, parent);
}

CGaugeDlg::~CGaugeDlg() {
  // The dialog would delete its child gauge; take it back first, so the window goes before the gauge.
  if (m_pGauge) m_pGauge->setParent(nullptr);
  m_pDialog.reset();
  m_pGauge.reset();
}

void CGaugeDlg::BuildTemplate(CDlgTempl& templ, bool visible) {
  constexpr std::uint32_t kPopupCaptionModalFrame = 0x80C00080;
  templ.SetDialog(kPopupCaptionModalFrame | (visible ? CTemplateDialog::WS_VISIBLE : 0u), 0, 0, 0, 187, 31);
  templ.SetTitle(u"");
  (void)templ.AddItem({0x5000000B, 0, 27, 8, 132, 16, IDC_GAUGE}, DlgName::Ordinal(DLG_BUTTON), DlgName());
  (void)templ.AddItem({0x50800000, 0, 26, 7, 134, 18, IDC_FRAME}, DlgName::Ordinal(DLG_STATIC), DlgName());
}

bool CGaugeDlg::Create(const QString& title, bool visible, QWidget* parent) {
  if (m_pDialog) return false;
  CDlgTempl templ;
  BuildTemplate(templ, visible);
  // The dialog shows the gauge this object owns in place of the owner-drawn button.
  const auto factory = [this](const CDlgItemTempl& item, const QRect&, QWidget* dialog) -> QWidget* {
    if (item.Header().id != IDC_GAUGE) return nullptr;
    m_pGauge->setParent(dialog);
    m_pGauge->SetBorder((item.Header().style & CTemplateDialog::WS_BORDER) != 0);
    return m_pGauge.get();
  };
  m_pDialog = CTemplateDialog::Create(templ, parent, factory);
  if (!m_pDialog) return false;
  // The frame sits behind the gauge it surrounds.
  if (QWidget* frame = m_pDialog->Control(IDC_FRAME)) frame->lower();
  m_pDialog->installEventFilter(this);
  OnInitDialog();
  m_pDialog->setWindowTitle(title);
  return true;
}

void CGaugeDlg::OnInitDialog() {
  const QScreen* screen = m_pDialog->screen() != nullptr ? m_pDialog->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = m_pDialog->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  m_pDialog->move(frame.topLeft());
}

void CGaugeDlg::SetPos(int position) {
  m_pGauge->SetPos(position, true);
}

void CGaugeDlg::SetRange(int a, int b) {
  m_pGauge->SetRange(a, b, true);
}

QDialog* CGaugeDlg::Dialog() const {
  return m_pDialog.get();
}

bool CGaugeDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pDialog.get()) {
    // The dialog would close on Escape or its close box: only note that the user wants to stop.
    if (EscapeWatch::IsEscapePress(event)) {
      OnCancel();
      return true;
    }
    if (event->type() == QEvent::Close) {
      OnCancel();
      event->ignore();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
