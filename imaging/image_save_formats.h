// CImageSaveFormats: the filters of the image save dialogs and what a choice in them saves. The filter chosen gives
// the image format code and the extension added to a file name without one; a name that already names a known image
// format is saved in that format, so that a file's name and contents always agree; "All Files" saves in the format the
// name's extension names. A choice that names no format the image can take is refused.
//
// Image format codes: 0 KIM, 1 binary TIFF, 2 compressed binary TIFF, 3 grey TIFF, 6 JPEG, 8 BMP. A picture that did
// not come from the device can be saved as KIM, JPEG or BMP only.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class CImageSaveFormats {
 public:
  enum ImageFormat { KIM = 0, TIFF_BINARY = 1, TIFF_COMPRESSED_BINARY = 2, TIFF_GRAY = 3, JPEG = 6, BMP = 8 };
  // The Imaging module's save dialog (KIM, JPEG, BMP, the TIFFs for a device image, All Files) and the image
  // window's own one for a device image (JPEG, BMP, the TIFFs, KIM, All Files).
  enum class Dialog { ImagingModule, ImageWindow };

  struct Choice {
    QString path;  // the name, with the extension added when it had none
    int format = BMP;
  };

  // The dialog's filters in order (index 1 is the first), as file-dialog name filters.
  [[nodiscard]] static QStringList Filters(Dialog dialog, bool fromDevice);
  // Filter index (1-based) and the name the user gave; nullopt when nothing can be saved under it.
  [[nodiscard]] static std::optional<Choice> Choose(Dialog dialog, bool fromDevice, int filterIndex,
                                                    const QString& path);
  // The format a file name's extension names (TIFF as grey TIFF); nullopt for none or one the image cannot take.
  [[nodiscard]] static std::optional<int> FormatOfName(const QString& path, bool fromDevice);
  // The extension of the file name itself (the folders' names do not count), without the dot; "" for none.
  [[nodiscard]] static QString FileNameExtension(const QString& path);
  // True for the codes a picture that did not come from the device can be saved in.
  [[nodiscard]] static bool IsPictureFormat(int format);
  // Turns message-table filter texts ("Name (*.EXT)|*.EXT|...") into name filters, one per name.
  [[nodiscard]] static QStringList NameFilters(const QString& text);
};
