// Support for widget tests: one QApplication for the whole test program and pictures of windows to look at.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

class QImage;
class QPushButton;
class QWidget;

namespace widgettest {

// Linking this support starts a QApplication before the first test and ends it after the last.

// The folder pictures go to: $IMVARA_GRAB_DIR, else grabs/ in the build tree. Created when missing.
[[nodiscard]] QString GrabDir();
// Renders the widget (shown or not) to GrabDir()/name.png and returns the picture.
QImage GrabToPng(QWidget& widget, const QString& name);
// Saves a picture made otherwise (a rendered page, a screen region) under GrabDir()/name.png.
void SaveToPng(const QImage& image, const QString& name);

// The child of `parent` of type T named `name`; a test failure when there is none.
template <typename T>
T* Named(const QObject* parent, const char* name) {
  T* child = parent ? parent->findChild<T*>(QLatin1String(name)) : nullptr;
  EXPECT_TRUE(child) << name;
  return child;
}

// The visible child of type T that `parent` opened last (a dialog shown on top of it); nullptr when none.
template <typename T>
T* LastShown(const QObject* parent) {
  T* found = nullptr;
  for (T* candidate : parent->findChildren<T*>()) {
    if (candidate->isVisible()) found = candidate;
  }
  return found;
}

// Clicks an enabled button as the user does and serves the events it caused; a test failure when the button is
// missing or disabled.
void ClickEnabled(QPushButton* button);

}  // namespace widgettest
