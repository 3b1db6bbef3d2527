// The image documents: CDibDoc holds the bitmap an image window shows, where it lies on the sensor, and the device
// image as the device sent it (the received message, its formatted bytes and a format name), and saves that device
// image in any image format. CKimDoc holds a KIM image instead and saves itself as a KIM file.
//
// Files are written aside and renamed over the target, so a failed save leaves the old file. Failures leave a text
// for the user in ErrorText().
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "imaging/dib.h"

class CKim;
class TSTRING;

// One image format a document can be saved in (the image format codes 0..9).
struct ImageSaveType {
  const char* formatName;  // stored as the document's format name; null: the stored name stays
  const char* extension;   // with its dot, upper case
  const char* filter;      // the save-as filter text; null when the type is not offered
};
[[nodiscard]] const ImageSaveType* FindImageSaveType(int type);

class CDibDoc {
 public:
  static constexpr const char* kNoMessageText = "not a valid file to run  ";
  static constexpr const char* kCorruptImageText = "Corrupt image.";
  static constexpr const char* kRawFormatName = "Raw File Format";

  // A new empty bitmap, origin (0, 0), subsample 1, no device image.
  CDibDoc();
  explicit CDibDoc(std::unique_ptr<CDib> dib);
  virtual ~CDibDoc();
  CDibDoc(const CDibDoc&) = delete;
  CDibDoc& operator=(const CDibDoc&) = delete;

  // Replaces the bitmap.
  virtual void Attach(std::unique_ptr<CDib> dib);
  [[nodiscard]] CDib* GetDib() const { return m_pDib.get(); }

  // Replaces any stored device image by copies of the three.
  void StoreOriginalImage(const TSTRING* formatted, const TSTRING* formatName, const TSTRING* message);
  [[nodiscard]] bool HasDeviceImage() const { return m_bHasDeviceImage; }
  [[nodiscard]] const TSTRING* FormattedBytes() const { return m_pFormatted.get(); }
  [[nodiscard]] const TSTRING* FormatName() const { return m_pFormatName.get(); }
  [[nodiscard]] const TSTRING* TaggedMessage() const { return m_pMessage.get(); }

  // Writes the device image to path in image format type (0..9; 0 a KIM file with CR LF); 1 on success, 0 on failure.
  int SaveImageIn(const QString& path, int type);
  // Stores the document: the device image's formatted bytes as they are, else the bitmap's own file (BMP, or KIM for a
  // KIM image). 1 on success; the picture then counts as saved.
  int SaveToFile(const QString& path);

  // The filter texts a save-as dialog offers, in order (the dialog's filter index 1 is the first).
  [[nodiscard]] static QStringList SaveAsFilters();
  // The filter to preselect: by the device image's format, else the bitmap filter.
  [[nodiscard]] int SaveAsPreselectedFilter() const;
  // The filter a save dialog for the device image's own format offers: its name, "(*.EXT)" and all files, EXT being
  // the last three characters of the document's path.
  [[nodiscard]] QString SaveDialogFilter() const;
  // Saves under path as the save-as dialog's filter index chooses. A device image is converted to the chosen format
  // (one that cannot be converted is saved as it is); a name without extension receives the format's. Without a
  // device image the path's extension decides: BMP, KIM, or anything else saved as BMP with ".BMP" appended. Only the
  // extension the program adds is upper case; the rest of the path is kept as given. 1 on success.
  virtual int SaveAs(const QString& path, int filterIndex);

  void SetPathName(const QString& path) { m_strPathName = path; }
  [[nodiscard]] const QString& GetPathName() const { return m_strPathName; }
  [[nodiscard]] const QString& ErrorText() const { return m_strError; }

  // Top-left of the image on the sensor and its subsample step.
  int m_nOriginX = 0;
  int m_nOriginY = 0;
  int m_nSubsample = 1;

 protected:
  int Fail(const QString& text);
  // Converts the stored message into type's format as the formatted bytes; false when it cannot be converted.
  bool FormatDeviceImage(int type, bool rawNameAboveBitmap);
  static int WriteBytes(const QString& path, const char* data, std::size_t size, QString* error);

 private:
  std::unique_ptr<CDib> m_pDib;
  bool m_bHasDeviceImage = false;
  std::unique_ptr<TSTRING> m_pFormatted;
  std::unique_ptr<TSTRING> m_pFormatName;
  std::unique_ptr<TSTRING> m_pMessage;
  QString m_strPathName;
  QString m_strError;
};

class CKimDoc : public CDibDoc {
 public:
  CKimDoc();
  explicit CKimDoc(std::unique_ptr<CKim> kim);
  ~CKimDoc() override;

  [[nodiscard]] CKim* GetKim() const;
  // A bitmap other than a KIM image is attached as a KIM image of its picture.
  void Attach(std::unique_ptr<CDib> dib) override;
  // A path ending in BMP is saved as a bitmap; anything else as a KIM file, ".KIM" appended when it does not end
  // in KIM. The filter index is not used.
  int SaveAs(const QString& path, int filterIndex) override;
};

// True when path ends in the three letters, compared without regard to case.
[[nodiscard]] bool PathEndsWith(const QString& path, const char* letters);
