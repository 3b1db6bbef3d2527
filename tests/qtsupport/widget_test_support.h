// Support for widget tests: one QApplication for the whole test program and pictures of windows to look at.
#pragma once

#include <QString>

class QImage;
class QWidget;

namespace widgettest {

// Linking this support starts a QApplication before the first test and ends it after the last.

// The folder pictures go to: $IMVARA_GRAB_DIR, else grabs/ in the build tree. Created when missing.
[[nodiscard]] QString GrabDir();
// Renders the widget (shown or not) to GrabDir()/name.png and returns the picture.
QImage GrabToPng(QWidget& widget, const QString& name);
// Saves a picture made otherwise (a rendered page, a screen region) under GrabDir()/name.png.
void SaveToPng(const QImage& image, const QString& name);

}  // namespace widgettest
