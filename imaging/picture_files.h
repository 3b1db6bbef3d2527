// Reading and writing the pictures the image windows show: BMP, JPEG (and any other picture the toolkit reads) and
// KIM files. Shared by the Imaging view and the image windows.
#pragma once

#include <QString>

#include <memory>

class CDib;

// The picture of a BMP file, or of any picture file the toolkit can read (as 8-bit grey when it is grey, else 24
// bits); null when the file cannot be read.
[[nodiscard]] std::unique_ptr<CDib> ReadPictureFile(const QString& path);
// The picture written as BMP (format 8), JPEG (6, the toolkit's encoder at its default quality) or KIM (0, its grey
// picture). Any other format is refused with IMG_FILE_FORMAT_NOT_SUPPORTED in *error and nothing is written. The file
// is written aside and renamed over the old one, so a failure leaves the old file.
bool SavePictureFile(const CDib& picture, const QString& path, int format, QString* error);
