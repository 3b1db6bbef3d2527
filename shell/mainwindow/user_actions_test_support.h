// Commands of the main window reached the way a person reaches them: a menu opened from the menu bar and its item
// clicked, a toolbar button clicked. Modal windows that a command opens are answered by a watcher that runs while
// the command's own event loop does.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>

namespace user_actions {

// Watches for modal windows while it lives; each one is handed to `answer` (which must close it) and counted.
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<void(QWidget&)> answer = {}) : m_answer(std::move(answer)) {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
    m_timer.start();
  }
  [[nodiscard]] int Seen() const { return m_seen; }
  [[nodiscard]] const QStringList& Classes() const { return m_classes; }

 private:
  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == m_last) return;
    m_last = modal;
    ++m_seen;
    m_classes.append(QString::fromLatin1(modal->metaObject()->className()));
    if (m_answer) {
      m_answer(*modal);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }

  std::function<void(QWidget&)> m_answer;
  QTimer m_timer;
  QPointer<QWidget> m_last;
  int m_seen = 0;
  QStringList m_classes;
};

// Clicks the menu-bar title of `menu`, then the item in the menu that opened (through its sub-menu holder, when
// given). True when the click reached an item that took it (visible and enabled); the menus are closed either way.
inline bool ActivateMenuItem(QMenuBar& bar, QMenu& menu, QAction& item, QMenu* subMenu = nullptr,
                             QAction* holder = nullptr) {
  QAction* title = menu.menuAction();
  if (!title->isVisible() || !bar.actionGeometry(title).isValid()) return false;
  QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(title).center());
  if (!QTest::qWaitFor([&] { return menu.isVisible(); }, 30000)) return false;
  QMenu* target = &menu;
  if (subMenu != nullptr && holder != nullptr) {
    const QRect place = menu.actionGeometry(holder);
    if (!holder->isVisible() || !place.isValid()) {
      menu.close();
      return false;
    }
    QTest::mouseClick(&menu, Qt::LeftButton, {}, place.center());
    if (!QTest::qWaitFor([&] { return subMenu->isVisible(); }, 30000)) {
      menu.close();
      return false;
    }
    target = subMenu;
  }
  const QRect place = target->actionGeometry(&item);
  bool triggered = false;
  const QMetaObject::Connection seen = QObject::connect(&item, &QAction::triggered, [&triggered] { triggered = true; });
  if (item.isVisible() && place.isValid()) QTest::mouseClick(target, Qt::LeftButton, {}, place.center());
  QObject::disconnect(seen);
  if (target->isVisible()) target->close();
  if (menu.isVisible()) menu.close();
  QApplication::processEvents();
  return triggered;
}

// Clicks the toolbar button of `action`; true when it was shown and enabled and so took the click.
inline bool ClickToolbarButton(QToolBar& toolbar, QAction& action) {
  auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(&action));
  // The bar lays its buttons out when it next gets to it, as the screen shows them.
  if (button == nullptr || !action.isVisible() || !QTest::qWaitFor([&] { return button->isVisible(); }, 30000) ||
      !button->isEnabled()) {
    return false;
  }
  bool triggered = false;
  const QMetaObject::Connection seen =
      QObject::connect(&action, &QAction::triggered, [&triggered] { triggered = true; });
  QTest::mouseClick(button, Qt::LeftButton);
  QObject::disconnect(seen);
  QApplication::processEvents();
  return triggered;
}

}  // namespace user_actions
