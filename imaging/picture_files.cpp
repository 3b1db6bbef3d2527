/*
 * Reads pictures with the bitmap's own file reader first and Qt's readers second, and writes them
 * by format number. BMP goes through CDib's writer, while JPEG and KIM share a QSaveFile that
 * replaces the target only on commit. File prompts consult one process-wide responder before they
 * show a dialog.
 */
#include "imaging/picture_files.h"

#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include "imaging/dib.h"
#include "imaging/image_save_formats.h"
#include "imaging/kim.h"
#include "services/application_settings.h"

std::unique_ptr<CDib> ReadPictureFile(const QString& path) {
  if (path.isEmpty()) return nullptr;
  auto picture = std::make_unique<CDib>();
  if (picture->ReadFile(path)) return picture;
  QImageReader reader(path);
  // The size is asked for before decoding; a reader that cannot tell it in advance gives an
  // invalid size, and the picture is refused.
  const QSize size = reader.size();
  // Pictures beyond what a bitmap may hold are not decoded at all.
  if (!size.isValid() || size.width() > CDib::kMaxDimension || size.height() > CDib::kMaxDimension ||
      static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > CDib::kMaxPixels) {
    return nullptr;
  }
  const QImage image = reader.read();
  if (image.isNull()) return nullptr;
  // A fresh bitmap, so nothing from the failed ReadFile attempt is carried over.
  picture = std::make_unique<CDib>();
  if (!picture->CreateFromImage(image.allGray() ? image.convertToFormat(QImage::Format_Grayscale8) : image)) {
    return nullptr;
  }
  return picture;
}

bool SavePictureFile(const CDib& picture, const QString& path, int format, QString* error) {
  // Returns false so that each error path can be a single return; the caller may pass a null
  // error.
  const auto fail = [&](const QString& text) {
    if (error != nullptr) *error = text;
    return false;
  };
  if (!CImageSaveFormats::IsPictureFormat(format)) {
    return fail(CApplicationSettings::GetStringLiteral(QStringLiteral("IMG_FILE_FORMAT_NOT_SUPPORTED")));
  }
  if (!picture.HasPixels()) return fail(CApplicationSettings::GetStringLiteral(QStringLiteral("IMG_NO_IMG_TO_PRINT")));
  if (format == CImageSaveFormats::BMP) {
    CDib copy(&picture);
    if (!copy.WriteFile(path)) return fail(copy.ErrorText());
    return true;
  }
  // Each return before commit() drops the temporary file and leaves the target untouched.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  if (format == CImageSaveFormats::JPEG) {
    QImageWriter writer(&file, "jpeg");
    if (!writer.write(picture.AsImage())) return fail(writer.errorString());
  } else {
    CKim kim(&picture);
    const std::vector<std::uint8_t> bytes = kim.FileBytes();
    if (bytes.empty()) return fail(kim.ErrorText());
    // A short write counts as a failure too.
    if (file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
      return fail(file.errorString());
    }
  }
  if (!file.commit()) return fail(file.errorString());
  return true;
}

namespace {

ImageFilePromptResponder& Responder() {
  static ImageFilePromptResponder responder;
  return responder;
}

}  // namespace

void SetImageFilePromptResponder(ImageFilePromptResponder responder) {
  Responder() = std::move(responder);
}

QString PromptImageFile(QWidget* parent, bool save, const QString& title, const QStringList& filters,
                        int* filterIndex) {
  // The responder gets filterIndex as the caller passed it, which may be null.
  if (Responder()) return Responder()(save, filters, filterIndex);
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // The second filter gives 2, and a name not in the list gives 0. On Cancel the index is left
  // unchanged.
  if (filterIndex != nullptr) *filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return dialog.selectedFiles().first();
}
