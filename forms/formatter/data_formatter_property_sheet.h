// The common base of every page of the data formatter's wizards: a fixed dialog with "< Back", "Next >", "Cancel"
// and "Help" below a separator line. A page lays its own controls out in Body() and reports its buttons; the wizard
// that runs the pages decides what they do.
#pragma once

#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;

class DataFormatterPropertySheet : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 408;
  static constexpr int kHeight = 328;

  // reportsMoves: whether the page reports its moves (FormLocationchanged).
  DataFormatterPropertySheet(const QString& title, bool reportsMoves, QWidget* parent = nullptr);

  QPushButton* m_BtnBack = nullptr;
  QPushButton* m_BtnNext = nullptr;
  QPushButton* m_BtnCancel = nullptr;
  QPushButton* m_BtnHelp = nullptr;

  // The last page's Next button reads "Finish".
  void SetFinish(bool finish);
  [[nodiscard]] bool IsFinish() const { return m_bFinish; }

  // Called each time the page comes to the top.
  virtual void Activate() {}
  // Called before the page is left by Next or Finish; false keeps the page (it has told the user why).
  virtual bool Leave() { return true; }

 signals:
  void BackClicked();
  void NextClicked();
  void CancelClicked();
  void FormLocationchanged(QPoint location);

 protected:
  // The area above the separator that holds the page's own controls.
  [[nodiscard]] QWidget* Body() const { return m_body; }
  void moveEvent(QMoveEvent* event) override;
  // Escape and the window's close act as Cancel.
  void reject() override;

 private:
  QWidget* m_body = nullptr;
  QLabel* m_separator = nullptr;
  bool m_bReportsMoves = true;
  bool m_bFinish = false;
};

// A text that wraps inside a page, as the pages' explanations do.
QLabel* NewPageText(const QString& text, QWidget* parent);
