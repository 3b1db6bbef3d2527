/*
 * Measures texts for the page planner in two ways and caches both results. TextExtent uses font
 * metrics at a large point size and gives hundredths of the page's client area. MinimumControlSize
 * puts the text into a prototype widget that is never shown and derives a size in pixels from it
 * and its style. The prototypes are reused and changed on each uncached call, so calls belong in
 * the GUI thread.
 */
#include "forms/config/font_page_metrics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

#include <cmath>

FontPageMetrics::FontPageMetrics(const QFont& pageFont)
    : m_pageFont(pageFont), m_measureFont(pageFont), m_prototypes(std::make_unique<QWidget>()) {
  m_measureFont.setPointSizeF(kMeasurePointSize);
  m_prototypes->setFont(m_pageFont);
  // The parent deletes these controls with itself and hands them its font. findChild later picks
  // them by class, so there should be one of each.
  new QCheckBox(m_prototypes.get());
  new QRadioButton(m_prototypes.get());
  new QPushButton(m_prototypes.get());
  new QLabel(m_prototypes.get());
  new QLineEdit(m_prototypes.get());
  auto* combo = new QComboBox(m_prototypes.get());
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

FontPageMetrics::~FontPageMetrics() = default;

QSize FontPageMetrics::TextExtent(const QString& text) const {
  const auto cached = m_extents.constFind(text);
  if (cached != m_extents.constEnd()) return *cached;
  const QFontMetricsF fm(m_measureFont);
  // Rounded up, so that a text never gets too little room: an advance of 1000 gives 100000 / 792 =
  // 126.3, hence 127.
  const QSize size(int(std::ceil(fm.horizontalAdvance(text) * 100.0 / kClientWidth)),
                   int(std::ceil(fm.height() * 100.0 / kClientHeight)));
  m_extents.insert(text, size);
  return size;
}

QSize FontPageMetrics::MinimumControlSize(Control kind, const QString& text) const {
  // The kind is part of the key, since the same text needs different sizes in different controls.
  const QString key = QString::number(int(kind)) + u'\x1f' + text;
  const auto cached = m_minimums.constFind(key);
  if (cached != m_minimums.constEnd()) return *cached;
  QSize size;
  switch (kind) {
    case Control::CheckBox: {
      auto* box = m_prototypes->findChild<QCheckBox*>();
      box->setText(text);
      size = box->sizeHint();
      break;
    }
    case Control::RadioButton: {
      auto* button = m_prototypes->findChild<QRadioButton*>();
      button->setText(text);
      size = button->sizeHint();
      break;
    }
    case Control::PushButton: {
      auto* button = m_prototypes->findChild<QPushButton*>();
      button->setText(text);
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = text;
      const QFontMetrics fm(m_pageFont);
      const QSize textSize(fm.horizontalAdvance(text), fm.height());
      // Only the height of this result is kept; the width is replaced below.
      size = button->style()->sizeFromContents(QStyle::CT_PushButton, &option, textSize, button);
      // The text with the button's frame and margins; not the wider size some styles prefer for a dialog's OK.
      size.setWidth(textSize.width() + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button));
      break;
    }
    case Control::Label: {
      auto* label = m_prototypes->findChild<QLabel*>();
      label->setText(text);
      size = label->sizeHint();
      break;
    }
    case Control::LineEdit: {
      auto* edit = m_prototypes->findChild<QLineEdit*>();
      const QFontMetrics fm(m_pageFont);
      const QMargins margins = edit->textMargins();
      // Room for the text, the line edit's own text margin on each side, and its frame.
      const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
      // With a text 60 wide, no text margins and a frame of 1, the width is 60 + 2 + 4 = 66.
      size = QSize(fm.horizontalAdvance(text) + margins.left() + margins.right() + 2 * frame + 4,
                   edit->minimumSizeHint().height());
      break;
    }
    case Control::ComboBox: {
      auto* combo = m_prototypes->findChild<QComboBox*>();
      // An entry left from an earlier call could be wider and would enlarge the size hint.
      combo->clear();
      combo->addItem(text);
      size = combo->sizeHint();
      break;
    }
  }
  m_minimums.insert(key, size);
  return size;
}
