// The progress gauge: a two-colour bar with the percentage as text, and the small modeless dialog, made from an
// in-memory dialog template, that holds one and reports the progress of long bitmap work.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QWidget>

#include <memory>

#include "imaging/dib.h"

class CDlgTempl;
class CTemplateDialog;
class QDialog;

class CGauge : public QWidget {
  Q_OBJECT

 public:
  // Bar, background and the text over each start as the palette's highlight and button colours.
  CGauge(int lower, int upper, QWidget* parent = nullptr);

  // Moves the bar to a position of the range (kept within it). When the shown percentage changes, the gauge is
  // repainted (with redraw) and pending events are processed, an Escape key press among them setting the process's
  // abort flag; an unchanged percentage does neither.
  void SetPos(int position, bool redraw = true);
  // Bounds in either order; equal bounds make the upper one greater by one. The percentage of the last position is
  // recomputed for the new range, as SetPos does.
  void SetRange(int a, int b, bool redraw = true);
  void SetBarColors(const QColor& bar, const QColor& background, bool redraw = true);
  void SetTextColors(const QColor& overBar, const QColor& overBackground, bool redraw = true);
  // A black frame around the bar, as an item with a border style has.
  void SetBorder(bool border);

  [[nodiscard]] int Lower() const { return m_nLower; }
  [[nodiscard]] int Upper() const { return m_nUpper; }
  [[nodiscard]] int Position() const { return m_nPos; }
  [[nodiscard]] int Percent() const { return m_nPercent; }
  // The percentage as shown: "37%".
  [[nodiscard]] QString Text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Recompute(bool redraw);
  void DrawItem(QPainter& painter, QRect rect) const;

  int m_nLower;
  int m_nUpper;
  int m_nPos;
  int m_nPercent = 0;
  QColor m_barColor;
  QColor m_backgroundColor;
  QColor m_textOverBar;
  QColor m_textOverBackground;
  bool m_bBorder = false;
};

// A modeless dialog with one gauge (range 0..100) that long bitmap work reports to. Escape, or closing it, sets the
// cancel flag; the dialog stays until its owner ends it.
class CGaugeDlg : public QObject, public IProgressSink {
  Q_OBJECT

 public:
  static constexpr int IDC_GAUGE = 2001;
  static constexpr int IDC_FRAME = 202;

  // The gauge only; Create makes the dialog.
  CGaugeDlg();
  // The gauge and the dialog at once.
  CGaugeDlg(const QString& title, bool visible, QWidget* parent = nullptr);
  // Destroys the dialog, then the gauge.
  ~CGaugeDlg() override;
  CGaugeDlg(const CGaugeDlg&) = delete;
  CGaugeDlg& operator=(const CGaugeDlg&) = delete;

  // Builds the dialog from its template, centred on the screen and titled; shown when visible. False when no dialog
  // could be made (or one exists already).
  bool Create(const QString& title, bool visible, QWidget* parent = nullptr);

  // The gauge's, with redraw.
  void SetPos(int position) override;
  void SetRange(int a, int b) override;

  [[nodiscard]] bool IsCancelled() const { return m_bCancel != 0; }
  // The dialog (nullptr before Create) and its gauge.
  [[nodiscard]] QDialog* Dialog() const;
  [[nodiscard]] CGauge* Gauge() const { return m_pGauge.get(); }

  // The dialog's template: 187 x 31 dialog units holding the gauge and its frame.
  static void BuildTemplate(CDlgTempl& templ, bool visible);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInitDialog();
  void OnCancel() { m_bCancel = 1; }

  int m_bCancel = 0;
  std::unique_ptr<CGauge> m_pGauge;
  std::unique_ptr<CTemplateDialog> m_pDialog;
};
