/*
 * Saves the picture of a document along one of two paths. When a device image is stored, its
 * tagged message is the source: a conversion decodes a copy of that message, encodes the pixels in
 * the wanted format, replaces the formatted bytes and perhaps the format name, and SaveToFile then
 * writes those bytes. Without a device image the bitmap produces its own file bytes. Conversions
 * leave the message as it was, so saving in one format loses nothing for the next. A result of 0
 * goes with a text in m_strError.
 */
#include "imaging/dib_doc.h"

#include <string_view>

#include "devicelink/image/kim_codec.h"
#include "devicelink/image/timage.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/strings/bitstring.h"
#include "imaging/kim.h"
#include "platform/atomic_file.h"

namespace {

// By image format code 0..9.
constexpr ImageSaveType kSaveTypes[] = {
    {"KIM File Format", ".KIM", "KIM File Format (*.KIM)"},
    {"Tagged Image File Format", ".TIF", "Tagged Image File Format - Binary Image (*.TIF)"},
    {"Tagged Image File Format", ".TIF", "Tagged Image File Format - Compressed Binary Image (*.TIF)"},
    {"Tagged Image File Format", ".TIF", "Tagged Image File Format - Grayscale Image (*.TIF)"},
    {nullptr, ".BIN", "Raw File Format - Binary Image (*.BIN)"},
    {nullptr, ".BIN", "Raw File Format - Grayscale Image (*.BIN)"},
    {"JPEG File Interchange Format", ".JPG", "JPEG File Interchange Format (*.JPG)"},
    {nullptr, ".BIN", nullptr},
    {"Windows Bitmaps", ".BMP", "Windows Bitmaps (*.BMP)"},
    {nullptr, ".BIN", "Raw File Format - Huffman Image (*.BIN)"},
};

// The save-as filters in dialog order (index 1 first) and the format each chooses.
struct SaveAsChoice {
  const char* text;
  int type;
};
// kPreselectedFilter holds one-based positions in this table, so moving a row means renumbering it
// there. Image format 1, for example, maps to filter 5, the binary TIFF row.
constexpr SaveAsChoice kSaveAsChoices[] = {
    {"JPEG File Interchange Format (*.JPG)|JPG", TIMAGE_FORMAT_JPEG},
    {"Windows Bitmaps (*.BMP)|BMP", TIMAGE_FORMAT_BMP},
    {"KIM File Format (*.KIM)|KIM", TIMAGE_FORMAT_KIM},
    {"Tagged Image File Format - Grayscale Image (*.TIF)|TIF", TIMAGE_FORMAT_TIFF_GREY},
    {"Tagged Image File Format - Binary Image (*.TIF)|TIF", TIMAGE_FORMAT_TIFF_BINARY},
    {"Tagged Image File Format - Compressed Binary Image (*.TIF)|TIF", TIMAGE_FORMAT_TIFF_GROUP4},
    {"Raw File Format - Grayscale Image (*.BIN)|BIN", TIMAGE_FORMAT_RAW_GREY},
    {"Raw File Format - Binary Image (*.BIN)|BIN", TIMAGE_FORMAT_RAW_BINARY},
    {"Raw File Format - Huffman Image (*.BIN)|BIN", TIMAGE_FORMAT_HUFFMAN},
};
constexpr int kSaveAsChoiceCount = static_cast<int>(std::size(kSaveAsChoices));

// The filter preselected for an image of each format code.
constexpr int kPreselectedFilter[] = {3, 5, 6, 4, 8, 7, 1, 8, 2, 9};

// Null gives an empty string, not a null pointer, so after StoreOriginalImage a null member no
// longer occurs and a null m_pMessage means that nothing was stored.
std::unique_ptr<TSTRING> CopyOf(const TSTRING* s) {
  auto copy = std::make_unique<TSTRING>(0u, true);
  if (s != nullptr) copy->Copy(s);
  return copy;
}

// A path whose last component has no dot gets the extension.
QString WithExtension(const QString& path, const char* extension) {
  // lastIndexOf gives -1 when nothing is found: "shot" compares -1 with -1 and gets the extension.
  // In "/a.b/shot" the dot at 2 lies before the slash at 4, so a dotted folder does not count.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return dot > slash ? path : path + QLatin1String(extension);
}

}  // namespace

const ImageSaveType* FindImageSaveType(int type) {
  return type >= 0 && type <= kTimageMaxFormat ? &kSaveTypes[type] : nullptr;
}

bool PathEndsWith(const QString& path, const char* letters) {
  return path.endsWith(QLatin1String(letters), Qt::CaseInsensitive);
}

CDibDoc::CDibDoc() : m_pDib(std::make_unique<CDib>()) {}

// A null bitmap is replaced by an empty one here and in Attach, so GetDib() has an object to
// return.
CDibDoc::CDibDoc(std::unique_ptr<CDib> dib) : m_pDib(dib ? std::move(dib) : std::make_unique<CDib>()) {}

CDibDoc::~CDibDoc() = default;

void CDibDoc::Attach(std::unique_ptr<CDib> dib) {
  m_pDib = dib ? std::move(dib) : std::make_unique<CDib>();
}

// Returns 0 so that a caller can fail in one statement. Success does not clear the text, so it
// says something about the last call only when that call returned 0.
int CDibDoc::Fail(const QString& text) {
  m_strError = text;
  return 0;
}

// CopyOf finishes before the old string is freed, so the document's own TaggedMessage() may be
// passed as message to keep it.
void CDibDoc::StoreOriginalImage(const TSTRING* formatted, const TSTRING* formatName, const TSTRING* message) {
  m_pFormatted = CopyOf(formatted);
  m_pFormatName = CopyOf(formatName);
  m_pMessage = CopyOf(message);
  m_bHasDeviceImage = true;
}

int CDibDoc::WriteBytes(const QString& path, const char* data, std::size_t size, QString* error) {
  std::string reason;
  if (platform::WriteFileAtomically(path.toStdString(), std::string_view(data, size), &reason)) return 1;
  if (error != nullptr) *error = QStringLiteral("%1 could not be saved: %2").arg(path, QString::fromStdString(reason));
  return 0;
}

int CDibDoc::SaveToFile(const QString& path) {
  // The formatted bytes take precedence; the bitmap is not consulted for a device image.
  if (m_bHasDeviceImage && m_pFormatted) {
    return WriteBytes(path, m_pFormatted->buffer, m_pFormatted->size, &m_strError);
  }
  if (!m_pDib || !m_pDib->HasPixels()) return Fail(QString::fromLatin1(CDib::kWriteErrorText));
  const std::vector<std::uint8_t> bytes = m_pDib->FileBytes();
  if (bytes.empty()) return Fail(QString::fromLatin1(CDib::kWriteErrorText));
  if (!WriteBytes(path, reinterpret_cast<const char*>(bytes.data()), bytes.size(), &m_strError)) return 0;
  // Done only after the write succeeded, so a failed save leaves the picture marked as unsaved.
  m_pDib->ClearDirty();
  return 1;
}

// Decodes the message to plain pixels, then encodes them as type. The members are replaced at the
// end, so a failed conversion leaves the earlier formatted bytes and name in place.
bool CDibDoc::FormatDeviceImage(int type, bool rawNameAboveBitmap) {
  const ImageSaveType* saveType = FindImageSaveType(type);
  if (saveType == nullptr || !m_pMessage) return false;
  TIMAGE image;
  // A message without its own window (a bare JPEG stream) has the size of the picture shown.
  if (m_pDib) {
    image.m_nWidth = m_pDib->GetWidth();
    image.m_nHeight = m_pDib->GetHeight();
  }
  // The reader works on a copy, which keeps m_pMessage whole for later conversions.
  TSTRING message(0u, true);
  if (!message.Copy(m_pMessage.get()) || !TagResultContinues(image.LoadTaggedImage(&message)) || !image.UnformatImage())
    return false;
  BITSTRING formatted(0u, true);
  // A KIM file is built from the pixels and their size into a separate string; the other formats
  // are produced inside the image and copied out.
  if (type == TIMAGE_FORMAT_KIM) {
    if (!CreateKIMFile(&formatted, image.m_pImageData.get(), image.m_nWidth, image.m_nHeight)) return false;
  } else if (!image.FormatImage(type) || !formatted.Copy(image.m_pImageData.get())) {
    return false;
  }
  const char* name = saveType->formatName;
  // Among the types without a name, only those above BMP get the raw name, and only from SaveAs.
  // Raw grayscale saved after a TIFF therefore keeps the TIFF name.
  if (name == nullptr && rawNameAboveBitmap && type > TIMAGE_FORMAT_BMP) name = kRawFormatName;
  if (name != nullptr) {
    m_pFormatName = std::make_unique<TSTRING>(0u, true);
    m_pFormatName->Copy(name);
  }
  m_pFormatted = CopyOf(&formatted);
  return true;
}

int CDibDoc::SaveImageIn(const QString& path, int type) {
  if (!m_bHasDeviceImage || !m_pMessage) return Fail(QString::fromLatin1(kNoMessageText));
  if (!FormatDeviceImage(type, false)) return Fail(QString::fromLatin1(kCorruptImageText));
  return SaveToFile(path);
}

QStringList CDibDoc::SaveAsFilters() {
  QStringList filters;
  for (const SaveAsChoice& choice : kSaveAsChoices) filters << QString::fromLatin1(choice.text);
  filters << QStringLiteral("All Files (*.*)|*.*");
  return filters;
}

// Answers are one-based: 2 is the BMP filter, and 7, raw grayscale, serves for an unreadable
// message or an unknown format code.
int CDibDoc::SaveAsPreselectedFilter() const {
  if (!m_bHasDeviceImage || !m_pMessage) return 2;
  TIMAGE image;
  TSTRING message(0u, true);
  if (!message.Copy(m_pMessage.get()) || !TagResultContinues(image.LoadTaggedImage(&message))) return 7;
  const int format = image.m_nFormat;
  return format >= 0 && format <= kTimageMaxFormat ? kPreselectedFilter[format] : 7;
}

QString CDibDoc::SaveDialogFilter() const {
  const QString ext = m_strPathName.right(3);
  const QString name = m_pFormatName ? QString::fromLatin1(m_pFormatName->buffer, m_pFormatName->size) : QString();
  return name + QStringLiteral(" (*.") + ext + QStringLiteral(")|") + ext + QStringLiteral("|All Files (*.*)|*.*||");
}

int CDibDoc::SaveAs(const QString& path, int filterIndex) {
  if (m_bHasDeviceImage && m_pMessage) {
    TIMAGE image;
    TSTRING message(0u, true);
    const bool loaded = message.Copy(m_pMessage.get()) && TagResultContinues(image.LoadTaggedImage(&message));
    // A compressed binary TIFF cannot be decoded, and a damaged message not converted: saved as received.
    if (!loaded || image.m_nFormat == TIMAGE_FORMAT_TIFF_GROUP4) return SaveToFile(path);
    // An index outside the table, such as 10 for "All Files", keeps the image's present format.
    const int type =
        filterIndex >= 1 && filterIndex <= kSaveAsChoiceCount ? kSaveAsChoices[filterIndex - 1].type : image.m_nFormat;
    if (!FormatDeviceImage(type, true)) return Fail(QString::fromLatin1(kCorruptImageText));
    // The table can be indexed by type here because FormatDeviceImage has already refused a code
    // outside it.
    return SaveToFile(WithExtension(path, kSaveTypes[type].extension));
  }
  if (PathEndsWith(path, "BMP")) return SaveToFile(path);
  if (PathEndsWith(path, "KIM")) {
    // The KIM image is a temporary made from the bitmap, so this document keeps its bitmap and
    // that bitmap's unsaved mark. The error text has to be carried over from the temporary
    // document.
    CKimDoc kimDoc(std::make_unique<CKim>(m_pDib.get()));
    if (!kimDoc.SaveToFile(path)) return Fail(kimDoc.ErrorText());
    return 1;
  }
  return SaveToFile(path + QStringLiteral(".BMP"));
}

CKimDoc::CKimDoc() : CDibDoc(std::make_unique<CKim>()) {}

CKimDoc::CKimDoc(std::unique_ptr<CKim> kim) : CDibDoc(kim ? std::move(kim) : std::make_unique<CKim>()) {}

CKimDoc::~CKimDoc() = default;

CKim* CKimDoc::GetKim() const {
  // Only a CKim is ever attached to this document.
  return static_cast<CKim*>(GetDib());
}

void CKimDoc::Attach(std::unique_ptr<CDib> dib) {
  // The cast also yields null for a null dib. Converting before the base class stores the pointer
  // is what makes the static_cast in GetKim valid.
  if (dynamic_cast<CKim*>(dib.get()) == nullptr) dib = std::make_unique<CKim>(dib.get());
  CDibDoc::Attach(std::move(dib));
}

int CKimDoc::SaveAs(const QString& path, int /*filterIndex*/) {
  if (PathEndsWith(path, "BMP")) {
    CDibDoc bitmapDoc(std::make_unique<CDib>(GetKim()));
    if (!bitmapDoc.SaveToFile(path)) return Fail(bitmapDoc.ErrorText());
    return 1;
  }
  return SaveToFile(PathEndsWith(path, "KIM") ? path : path + QStringLiteral(".KIM"));
}
