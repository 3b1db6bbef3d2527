// The font dialog of the scan-data window: the toolkit's font chooser with a colour choice beside it.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QFontDialog;
class QPushButton;

class ScanFontDialog : public QDialog {
  Q_OBJECT

 public:
  ScanFontDialog(const QFont& font, const QColor& color, QWidget* parent = nullptr);

  [[nodiscard]] QFont SelectedFont() const;
  [[nodiscard]] QColor SelectedColor() const { return m_color; }
  void SetSelectedColor(const QColor& color);

 private:
  void ChooseColor();

  QFontDialog* m_fontChooser = nullptr;
  QPushButton* m_colorButton = nullptr;
  QColor m_color;
};
