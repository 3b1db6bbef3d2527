/*
 * Steps through a stack of modal pages under one index and hands the outcome to a callback. Run
 * connects and places the pages, Next and Back move the index and show the page through
 * ShowCurrent, and End serves both finishing and cancelling. An index of -1 with an empty page
 * list means that no run is going.
 */
#include "forms/formatter/data_formatter_wizard.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

DataFormatterWizard::DataFormatterWizard(QWidget* owner) : QObject(owner), m_owner(owner) {}

// A page may already have been destroyed by its own parent; its QPointer is then null and the
// delete does nothing. Neither the callback nor Ended runs here.
DataFormatterWizard::~DataFormatterWizard() {
  for (const auto& page : m_pDataFormatterChildForms) delete page.data();
}

DataFormatterPropertySheet* DataFormatterWizard::Current() const {
  if (m_nCurrentChildFormIndex < 0 || m_nCurrentChildFormIndex >= PageCount()) return nullptr;
  return m_pDataFormatterChildForms[m_nCurrentChildFormIndex];
}

void DataFormatterWizard::Run(std::vector<DataFormatterPropertySheet*> pages, std::function<void()> onFinish) {
  if (IsRunning()) Cancel();
  if (pages.empty()) return;
  m_onFinish = std::move(onFinish);
  for (DataFormatterPropertySheet* page : pages) {
    page->setWindowModality(Qt::ApplicationModal);
    connect(page, &DataFormatterPropertySheet::NextClicked, this, &DataFormatterWizard::Next);
    connect(page, &DataFormatterPropertySheet::BackClicked, this, &DataFormatterWizard::Back);
    connect(page, &DataFormatterPropertySheet::CancelClicked, this, &DataFormatterWizard::Cancel);
    connect(page, &DataFormatterPropertySheet::FormLocationchanged, this, &DataFormatterWizard::Moved);
    m_pDataFormatterChildForms.emplace_back(page);
  }
  pages.front()->m_BtnBack->setEnabled(false);
  pages.back()->SetFinish(true);
  // Every page stands where the first one is centred on the owner.
  const QRect area = m_owner && m_owner->isVisible()    ? m_owner->frameGeometry()
                     : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                        : QRect(0, 0, 800, 600);
  // With the 800 by 600 fallback the centre is (399, 299); taking off half a page, (204, 164),
  // gives (195, 135).
  const QPoint at = area.center() - QPoint(DataFormatterPropertySheet::kWidth, DataFormatterPropertySheet::kHeight) / 2;
  m_bMoving = true;
  for (DataFormatterPropertySheet* page : pages) page->move(at);
  m_bMoving = false;
  m_nCurrentChildFormIndex = 0;
  ShowCurrent();
}

void DataFormatterWizard::ShowCurrent() {
  DataFormatterPropertySheet* page = Current();
  if (!page) return;
  page->Activate();
  page->show();
  page->raise();
  page->activateWindow();
}

void DataFormatterWizard::Next() {
  DataFormatterPropertySheet* page = Current();
  // Pages beneath stay connected, so a signal from one that is not on top is ignored.
  if (!page || sender() != page) return;
  if (!page->Leave()) return;
  if (page->IsFinish()) {
    End(true);
    return;
  }
  ++m_nCurrentChildFormIndex;
  ShowCurrent();
}

void DataFormatterWizard::Back() {
  DataFormatterPropertySheet* page = Current();
  if (!page || sender() != page || m_nCurrentChildFormIndex == 0) return;
  page->hide();
  --m_nCurrentChildFormIndex;
  ShowCurrent();
}

void DataFormatterWizard::Cancel() {
  if (IsRunning()) End(false);
}

void DataFormatterWizard::Moved(QPoint location) {
  // Only while a later page is on top: the stacked pages move together.
  if (m_bMoving || m_nCurrentChildFormIndex <= 0) return;
  // move() can report back here through FormLocationchanged; the flag stops that recursion.
  m_bMoving = true;
  for (const auto& page : m_pDataFormatterChildForms) {
    if (page && page->pos() != location) page->move(location);
  }
  m_bMoving = false;
}

void DataFormatterWizard::End(bool finished) {
  // The run's state is emptied before the callback is called, so the callback already sees no run
  // going and can start another.
  auto pages = std::move(m_pDataFormatterChildForms);
  m_pDataFormatterChildForms.clear();
  m_nCurrentChildFormIndex = -1;
  for (const auto& page : pages) {
    if (page) page->hide();
  }
  auto onFinish = std::move(m_onFinish);
  m_onFinish = nullptr;
  if (finished && onFinish) onFinish();
  for (const auto& page : pages) {
    // A page's own signal may have led here, so the page must outlive this call; deleteLater waits
    // for the event loop.
    if (page) page->deleteLater();
  }
  emit Ended(finished);
}
