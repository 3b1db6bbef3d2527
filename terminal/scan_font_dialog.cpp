#include "terminal/scan_font_dialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

ScanFontDialog::ScanFontDialog(const QFont& font, const QColor& color, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Font"));
  // The chooser finds the style row by its name; a font that names none would have it pick the family's first
  // style (say, condensed italic) and hand that back on OK.
  QFont preset = font;
  if (preset.styleName().isEmpty()) preset.setStyleName(QFontInfo(font).styleName());
  m_fontChooser = new QFontDialog(preset, this);
  // Embedded: the chooser shows its fields only; this dialog has the buttons.
  m_fontChooser->setWindowFlags(Qt::Widget);
  m_fontChooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  m_fontChooser->setObjectName(QStringLiteral("fontChooser"));

  auto* colorRow = new QHBoxLayout;
  auto* colorLabel = new QLabel(tr("Color:"), this);
  m_colorButton = new QPushButton(this);
  m_colorButton->setObjectName(QStringLiteral("colorButton"));
  m_colorButton->setMinimumWidth(96);
  colorLabel->setBuddy(m_colorButton);
  connect(m_colorButton, &QPushButton::clicked, this, &ScanFontDialog::ChooseColor);
  colorRow->addWidget(colorLabel);
  colorRow->addWidget(m_colorButton);
  colorRow->addStretch(1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_fontChooser);
  layout->addLayout(colorRow);
  layout->addWidget(buttons);
  SetSelectedColor(color);
}

QFont ScanFontDialog::SelectedFont() const {
  return m_fontChooser->currentFont();
}

void ScanFontDialog::SetSelectedColor(const QColor& color) {
  m_color = color;
  QPixmap swatch(48, 14);
  swatch.fill(color);
  m_colorButton->setIcon(QIcon(swatch));
  m_colorButton->setIconSize(swatch.size());
}

void ScanFontDialog::ChooseColor() {
  const QColor chosen = QColorDialog::getColor(m_color, this, tr("Color"), QColorDialog::DontUseNativeDialog);
  if (chosen.isValid()) SetSelectedColor(chosen);
}
