/*
 * Turns the outcome of a save dialog, the filter index and the name typed, into a path and an
 * image format code. Two constant tables hold the filters of the dialogs in display order, and
 * Offered leaves out the device-only rows for other pictures. Filters builds the dialog's list
 * from those rows and Choose looks the index up in them, so both must be called with the same
 * dialog and fromDevice. The name's extension then confirms the row, overrides it or has the
 * choice refused.
 */
#include "imaging/image_save_formats.h"

#include <QFileInfo>

#include "services/application_settings.h"

namespace {

struct Entry {
  const char* key;  // message-table key of the filter text; null for All Files
  int format;
  // Lower case and without the dot: SameKind lowers only the typed extension before comparing.
  const char* extension;
  bool deviceOnly;
};

// Row order is the filter order the user sees, so moving a row changes what every later filter
// index means.
constexpr Entry kImagingModule[] = {
    {"CMN_KIM_FORMAT", CImageSaveFormats::KIM, "kim", false},
    {"CMN_JPEG_FORMAT", CImageSaveFormats::JPEG, "jpg", false},
    {"IMG_FILE_FORMAT_BMP", CImageSaveFormats::BMP, "bmp", false},
    {"IMG_FILE_FORMAT_BIN_TIFF", CImageSaveFormats::TIFF_BINARY, "tif", true},
    {"IMG_FILE_FORMAT_COMP_BINARY", CImageSaveFormats::TIFF_COMPRESSED_BINARY, "tif", true},
    {"IMG_FILE_FORMAT_COMP_GRAY", CImageSaveFormats::TIFF_GRAY, "tif", true},
    {nullptr, 0, "", false},
};

constexpr Entry kImageWindow[] = {
    {"IMG_FILE_FORMAT_JPEG", CImageSaveFormats::JPEG, "jpg", false},
    {"IMG_FILE_FORMAT_BMP", CImageSaveFormats::BMP, "bmp", false},
    {"IMG_FILE_FORMAT_BIN_TIFF", CImageSaveFormats::TIFF_BINARY, "tif", true},
    {"IMG_FILE_FORMAT_COMP_BINARY", CImageSaveFormats::TIFF_COMPRESSED_BINARY, "tif", true},
    {"IMG_FILE_FORMAT_COMP_GRAY", CImageSaveFormats::TIFF_GRAY, "tif", true},
    {"IMG_FILE_FORMAT_KIM", CImageSaveFormats::KIM, "kim", false},
    {nullptr, 0, "", false},
};

// The entries a dialog offers for the image, in order.
std::vector<const Entry*> Offered(CImageSaveFormats::Dialog dialog, bool fromDevice) {
  // The pointers refer to the constant tables above, so they stay valid after the return.
  std::vector<const Entry*> entries;
  if (dialog == CImageSaveFormats::Dialog::ImagingModule) {
    for (const Entry& e : kImagingModule) {
      if (fromDevice || !e.deviceOnly) entries.push_back(&e);
    }
  } else {
    for (const Entry& e : kImageWindow) {
      if (fromDevice || !e.deviceOnly) entries.push_back(&e);
    }
  }
  return entries;
}

bool SameKind(const QString& extension, const char* formatExtension) {
  const QString ext = extension.toLower();
  const QString own = QString::fromLatin1(formatExtension);
  if (ext == own) return true;
  return (own == QLatin1String("jpg") && ext == QLatin1String("jpeg")) ||
         (own == QLatin1String("tif") && ext == QLatin1String("tiff"));
}

}  // namespace

QStringList CImageSaveFormats::NameFilters(const QString& text) {
  QStringList filters;
  // "Name (*.KIM)|*.KIM" splits into a name and a pattern, and the loop keeps the even parts, the
  // names. A last name without a pattern is dropped. Each table row's text must hold exactly one
  // pair, or the dialog's indexes shift against those Choose counts.
  const QStringList parts = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i].trimmed();
  return filters;
}

QStringList CImageSaveFormats::Filters(Dialog dialog, bool fromDevice) {
  QStringList filters;
  for (const Entry* e : Offered(dialog, fromDevice)) {
    if (e->key == nullptr) {
      filters << NameFilters(CApplicationSettings::GetStringLiteral(QStringLiteral("IMG_FILE_FORMAT_ALL")));
    } else {
      filters << NameFilters(CApplicationSettings::GetStringLiteral(QString::fromLatin1(e->key)));
    }
  }
  return filters;
}

QString CImageSaveFormats::FileNameExtension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // "pic." gives an empty extension just as "pic" does; Choose removes the bare dot before adding
  // its own extension.
  return dot < 0 ? QString() : name.mid(dot + 1);
}

bool CImageSaveFormats::IsPictureFormat(int format) {
  return format == KIM || format == JPEG || format == BMP;
}

std::optional<int> CImageSaveFormats::FormatOfName(const QString& path, bool fromDevice) {
  const QString ext = FileNameExtension(path);
  if (ext.isEmpty()) return std::nullopt;
  if (SameKind(ext, "kim")) return KIM;
  if (SameKind(ext, "jpg")) return JPEG;
  if (SameKind(ext, "bmp")) return BMP;
  // The extension cannot tell the three TIFF codes apart, so grey stands for them all here.
  if (SameKind(ext, "tif") && fromDevice) return TIFF_GRAY;
  return std::nullopt;
}

std::optional<CImageSaveFormats::Choice> CImageSaveFormats::Choose(Dialog dialog, bool fromDevice, int filterIndex,
                                                                   const QString& path) {
  if (QFileInfo(path).fileName().isEmpty()) return std::nullopt;
  const std::vector<const Entry*> entries = Offered(dialog, fromDevice);
  if (filterIndex < 1 || filterIndex > static_cast<int>(entries.size())) return std::nullopt;
  const Entry& entry = *entries[static_cast<std::size_t>(filterIndex - 1)];
  const QString ext = FileNameExtension(path);

  if (entry.key == nullptr) {
    // All Files: the name says what the file is.
    const std::optional<int> format = FormatOfName(path, fromDevice);
    if (!format) return std::nullopt;
    return Choice{path, *format};
  }
  if (ext.isEmpty()) {
    QString named = path;
    if (named.endsWith(QLatin1Char('.'))) named.chop(1);
    return Choice{named + QLatin1Char('.') + QString::fromLatin1(entry.extension), entry.format};
  }
  // Must come before FormatOfName: "scan.tif" under the binary TIFF filter keeps code 1, where
  // FormatOfName would turn it into 3.
  if (SameKind(ext, entry.extension)) return Choice{path, entry.format};
  // The name names another format: the file is written in that one, or not at all.
  if (const std::optional<int> format = FormatOfName(path, fromDevice)) return Choice{path, *format};
  // Reached with a TIFF name only when the picture is not from the device, since FormatOfName
  // takes it otherwise. Unknown extensions such as "pic.v2" go on to the filter's format with the
  // name unchanged.
  if (SameKind(ext, "tif")) return std::nullopt;
  return Choice{path, entry.format};
}
