// What a module shows while it has nothing of its own to show: its name and one or two sentences on the state of
// the device and what the user can do next.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

class ModuleEmptyView : public QWidget {
 public:
  ModuleEmptyView(const QString& title, QWidget* parent = nullptr);

  void SetMessage(const QString& message, const QString& hint = QString());
  [[nodiscard]] QString Title() const;
  [[nodiscard]] QString Message() const;
  [[nodiscard]] QString Hint() const;

 private:
  QLabel* m_title = nullptr;
  QLabel* m_message = nullptr;
  QLabel* m_hint = nullptr;
};
