// Reading and writing the pictures the image windows show: BMP, JPEG (and any other picture the toolkit reads) and
// KIM files. Shared by the Imaging view and the image windows.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CDib;
class QWidget;

// The picture of a BMP file, or of any picture file the toolkit can read (as 8-bit grey when it is grey, else 24
// bits); null when the file cannot be read.
[[nodiscard]] std::unique_ptr<CDib> ReadPictureFile(const QString& path);
// The picture written as BMP (format 8), JPEG (6, the toolkit's encoder at its default quality) or KIM (0, its grey
// picture). Any other format is refused with IMG_FILE_FORMAT_NOT_SUPPORTED in *error and nothing is written. The file
// is written aside and renamed over the old one, so a failure leaves the old file.
bool SavePictureFile(const CDib& picture, const QString& path, int format, QString* error);

// The file prompt of the image windows: an open or save dialog over the filters. The file chosen ("" for Cancel) and,
// in *filterIndex, the filter's index (1-based).
QString PromptImageFile(QWidget* parent, bool save, const QString& title, const QStringList& filters, int* filterIndex);
// Stand-in for the user in every such prompt (tests); an empty function shows the dialogs again.
using ImageFilePromptResponder = std::function<QString(bool save, const QStringList& filters, int* filterIndex)>;
void SetImageFilePromptResponder(ImageFilePromptResponder responder);
