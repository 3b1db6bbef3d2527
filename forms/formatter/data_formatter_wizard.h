// Runs the pages of one use of a data-formatter wizard: the first page is shown modally; Next shows the next page
// on top of it (the page beneath stays open); Back closes the page on top; Cancel closes them all; Finish (the Next
// of the last page) closes them all and then lets the caller store the pages' results.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <vector>

#include "forms/formatter/data_formatter_property_sheet.h"

class QWidget;

class DataFormatterWizard : public QObject {
  Q_OBJECT

 public:
  explicit DataFormatterWizard(QWidget* owner);
  ~DataFormatterWizard() override;

  // Starts a run over `pages` (the wizard takes them over; the last one gets "Finish"). `onFinish` runs after every
  // page closed on Finish and before the pages are discarded, so it can read their results. A run still going is
  // cancelled first.
  void Run(std::vector<DataFormatterPropertySheet*> pages, std::function<void()> onFinish);

  [[nodiscard]] bool IsRunning() const { return !m_pDataFormatterChildForms.empty(); }
  // The page on top; nullptr when no run is going.
  [[nodiscard]] DataFormatterPropertySheet* Current() const;
  [[nodiscard]] int CurrentIndex() const { return m_nCurrentChildFormIndex; }
  [[nodiscard]] int PageCount() const { return int(m_pDataFormatterChildForms.size()); }
  void Cancel();

 signals:
  // A run ended: finished is true after Finish, false after Cancel.
  void Ended(bool finished);

 private:
  void Next();
  void Back();
  void Moved(QPoint location);
  void ShowCurrent();
  void End(bool finished);

  QWidget* m_owner;
  std::vector<QPointer<DataFormatterPropertySheet>> m_pDataFormatterChildForms;
  int m_nCurrentChildFormIndex = -1;
  std::function<void()> m_onFinish;
  bool m_bMoving = false;
};
