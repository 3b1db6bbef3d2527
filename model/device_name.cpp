/*
 * Parses a part number or firmware file name into base number and revision, finds the matching row
 * of the device list and answers questions from that row's columns. SetName parses, then runs
 * DetermineDeviceIndex and DetermineDeviceID in that order, because the ID is read from the row
 * just found. The list is shared by the whole process as a const snapshot behind a mutex, so a
 * reload does not change rows someone is reading. GetDeviceRuntimeClass alternates between look-up
 * and ChooseDevice until a known class turns up or the choice fails.
 */
#include "model/device_name.h"

#include <atomic>
#include <mutex>

#include "model/text/control_text.h"

namespace {

const QString kBaseNumber = QStringLiteral("Base Number");
const QString kProdId = QStringLiteral("ProdID");
const QString kDeviceId = QStringLiteral("DeviceID");
const QString kRuntimeClass = QStringLiteral("Runtime Class");

std::mutex& deviceFileMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out the slot itself, so a caller must hold deviceFileMutex() while it reads or assigns
// through the reference.
std::shared_ptr<const VantorDeviceDataFile>& sharedDeviceFile() {
  // Created empty by the first identity; SetDeviceFile loads it.
  static std::shared_ptr<const VantorDeviceDataFile> file = std::make_shared<const VantorDeviceDataFile>(
      QString(), VantorDeviceDataFile::DeviceListTitles(), QStringLiteral(","));
  return file;
}

void installDeviceFile(VantorDeviceDataFile loaded) {
  auto file = std::make_shared<const VantorDeviceDataFile>(std::move(loaded));
  const std::lock_guard lock(deviceFileMutex());
  sharedDeviceFile() = std::move(file);
}

// The chooser the argument-less look-ups ask; the program installs its dialog. Without one nobody can be asked.
std::atomic<DeviceChooser*>& defaultChooser() {
  static std::atomic<DeviceChooser*> chooser{nullptr};
  return chooser;
}

// Answers as a user who cancels: no choice, messages unseen.
class NoDeviceChooser final : public DeviceChooser {
 public:
  int Choose(const QStringList&) override { return -1; }
  void ShowMessage(const QString&) override {}
};

DeviceChooser& chooserInUse() {
  static NoDeviceChooser none;
  // Loaded once, so the null test and the dereference see the same pointer even if
  // SetDefaultChooser runs in between.
  DeviceChooser* installed = defaultChooser().load();
  return installed != nullptr ? *installed : none;
}

}  // namespace

DeviceName::DeviceName() {
  (void)DeviceFile();
}

DeviceName::DeviceName(const DeviceName& other)
    : m_strBaseNumber(other.m_strBaseNumber), m_nRevNumber(other.m_nRevNumber), m_strProdID(other.m_strProdID) {
  DetermineDeviceIndex();
  DetermineDeviceID();
}

DeviceName& DeviceName::operator=(const DeviceName& other) {
  if (this != &other) {
    m_strBaseNumber = other.m_strBaseNumber;
    m_nRevNumber = other.m_nRevNumber;
    m_strProdID = other.m_strProdID;
    // The look-ups leave these two alone when no row qualifies, so without the reset this object's
    // former row would survive the assignment.
    m_nIndex = -1;
    m_nDeviceID = -1;
    DetermineDeviceIndex();
    DetermineDeviceID();
  }
  return *this;
}

DeviceName::DeviceName(const QString& text) {
  SetName(text);
}

DeviceName DeviceName::FromStored(const QString& baseNumber, quint32 revNumber, int index, int deviceId,
                                  const QString& prodId) {
  DeviceName name;
  name.m_strBaseNumber = baseNumber;
  name.m_nRevNumber = revNumber;
  name.m_nIndex = index;
  name.m_nDeviceID = deviceId;
  name.m_strProdID = prodId;
  return name;
}

bool DeviceName::SetDeviceFile(const QString& path) {
  VantorDeviceDataFile file(path, VantorDeviceDataFile::DeviceListTitles(), QStringLiteral(","));
  const int result = file.LoadData();
  if (file.GetNumTableEntries() > 0) installDeviceFile(std::move(file));  // else keep the list loaded before
  // False does not mean the former list is still in use: a file with one malformed row among good
  // ones is installed and still reports false.
  return result == VantorDeviceDataFile::LOAD_OK;
}

void DeviceName::SetDeviceFile(VantorDeviceDataFile loaded) {
  installDeviceFile(std::move(loaded));
}

std::shared_ptr<const VantorDeviceDataFile> DeviceName::DeviceFile() {
  const std::lock_guard lock(deviceFileMutex());
  return sharedDeviceFile();
}

void DeviceName::SetName(const QString& text) {
  // Part number, possibly inside the answer to the part-number query, whose echo "REV_KD" is skipped.
  if (text.contains(QLatin1String("KD")) && text.contains(u'-')) {
    const qsizetype rev = text.indexOf(QLatin1String("REV_KD"));
    // Cutting after the echo matters because it contains "KD" too: "REV_KD KD31201234-012" becomes
    // " KD31201234-012", where kd is 1.
    const QString s = rev >= 0 ? text.mid(rev + 6) : text.mid(text.indexOf(QLatin1String("KD")));
    const qsizetype kd = s.indexOf(QLatin1String("KD"));
    // 14 is "KD", eight base digits, a separator and three revision digits. Shorter text leaves
    // the identity unchanged and is not tried as a file name.
    if (kd < 0 || s.size() < kd + 14) return;
    m_strBaseNumber = s.mid(kd + 2, 8);
    m_nRevNumber = static_cast<quint32>(ConvertAToI(s.mid(kd + 11, 3)));
    DetermineDeviceIndex();
    DetermineDeviceID();
    return;
  }
  if (text.startsWith(u':') && text.indexOf(u'-') == 10 && text.size() >= 14) {
    m_strBaseNumber = text.mid(2, 8);
    m_nRevNumber = static_cast<quint32>(ConvertAToI(text.mid(11, 3)));
    DetermineDeviceIndex();
    DetermineDeviceID();
    return;
  }
  // Firmware file name dBBBBrrr: the folder may be written with either separator.
  const qsizetype slash = std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u'/'));
  QString name = text.mid(slash + 1);
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  // A name without a number becomes the base number as it is; revision, row and DeviceID keep
  // their earlier values because no look-up runs.
  if (ConvertAToI(name) == 0) {
    m_strBaseNumber = name;
    return;
  }
  if (name.size() < 8) return;  // too short to hold a base number and a revision
  // "31234005" gives "3" + "120" + "1234" = "31201234" and revision 5.
  m_strBaseNumber = name.left(1) + QStringLiteral("120") + name.mid(1, 4);
  m_nRevNumber = static_cast<quint32>(ConvertAToI(name.right(3)));
  DetermineDeviceIndex();
  DetermineDeviceID();
}

// Compares the common length character by character, with '?' on either side matching one
// character; the lengths then decide between full and partial. An empty ID therefore matches any
// longer one partially.
IS_PROD_ID_MATCH_RETURN_CODES DeviceName::IsProdIDMatch(const QString& a, const QString& b) {
  IS_PROD_ID_MATCH_RETURN_CODES result = a.size() == b.size() ? PRODUCT_ID_FULL_MATCH : PRODUCT_ID_PARTIAL_MATCH;
  const qsizetype common = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < common; ++i) {
    const QChar ca = a.at(i);
    const QChar cb = b.at(i);
    if (ca != cb && ca != u'?' && cb != u'?') return PRODUCT_ID_MISMATCH;
  }
  return result;
}

void DeviceName::DetermineDeviceIndex() {
  const auto file = DeviceFile();
  const int rows = file->GetNumTableEntries();
  for (int row = 0; row < rows; ++row) {
    QString base;
    QString prodId;
    file->GetItem(row, kBaseNumber, base);
    file->GetItem(row, kProdId, prodId);
    base = base.trimmed();
    prodId = prodId.trimmed();
    // The list writes the base number with a two-letter prefix that SetName has already dropped:
    // "KD31201234" is compared as "31201234".
    if (!base.isEmpty()) base.remove(0, std::min<qsizetype>(2, base.size()));
    if (base != m_strBaseNumber) continue;
    const IS_PROD_ID_MATCH_RETURN_CODES match = IsProdIDMatch(prodId, m_strProdID);
    // Tested before the full match because a lone "?" against a one-character ID is also a full
    // match by length, and it must not end the search before a more specific row is seen.
    if (prodId == u"?" || m_strProdID == u"?" || match == PRODUCT_ID_PARTIAL_MATCH) {
      m_nIndex = row;  // a later candidate may still replace it
    } else if (match == PRODUCT_ID_FULL_MATCH) {
      m_nIndex = row;
      break;
    }
  }
}

void DeviceName::DetermineDeviceID() {
  const QString id = rowItem(kDeviceId);
  if (!id.isEmpty()) m_nDeviceID = ConvertAToI(id);
}

QString DeviceName::rowItem(const QString& title) const {
  QString value;
  DeviceFile()->GetItem(m_nIndex, title, value);
  return value;
}

bool DeviceName::IsUsingCts() const {
  return rowItem(QStringLiteral("Use Cts")) == u"Y";
}

bool DeviceName::IsDeviceLinear() const {
  return rowItem(QStringLiteral("Linear")).trimmed() == u"Y";
}

QString DeviceName::GetProductName() const {
  return rowItem(QStringLiteral("Product Name"));
}

QString DeviceName::GetCompactName() const {
  if (m_strBaseNumber.isEmpty()) return QString();
  // Revision 5 and "31201234" give "5" + "3" + "1234" = "531234"; the revision loses its leading
  // zeros.
  return QString::number(m_nRevNumber) + m_strBaseNumber.at(0) + m_strBaseNumber.mid(4, 4);
}

void DeviceName::SetDefaultChooser(DeviceChooser* chooser) {
  defaultChooser().store(chooser);
}

std::optional<DeviceRuntimeClass> DeviceName::GetDeviceRuntimeClass() {
  return GetDeviceRuntimeClass(chooserInUse());
}

std::optional<DeviceRuntimeClass> DeviceName::GetDeviceRuntimeClass(DeviceChooser& chooser) {
  static const struct {
    const char16_t* name;
    DeviceRuntimeClass cls;
  } kClasses[] = {
      {u"ImageDevice", DeviceRuntimeClass::ImageDevice},
      {u"Device", DeviceRuntimeClass::Device},
      {u"VantorDevice", DeviceRuntimeClass::VantorDevice},
      {u"VantorRFBaseDevice", DeviceRuntimeClass::VantorRFBaseDevice},
  };
  for (;;) {
    // Repeated each round because ChooseDevice can change base number and product ID without
    // setting the row.
    DetermineDeviceIndex();
    const QString name = rowItem(kRuntimeClass);
    for (const auto& entry : kClasses)
      if (name == QStringView(entry.name)) return entry.cls;
    // No row, or a class this program does not know: the user picks a product until one fits or cancels.
    if (!ChooseDevice(chooser)) return std::nullopt;
  }
}

bool DeviceName::ChooseDevice() {
  return ChooseDevice(chooserInUse());
}

bool DeviceName::ChooseDevice(DeviceChooser& chooser) {
  // Held for the whole dialog, so the row picked still refers to the list shown even if another
  // list is installed meanwhile.
  const auto file = DeviceFile();
  const int rows = file->GetNumTableEntries();
  if (rows == 0) {
    chooser.ShowMessage(QStringLiteral("Device List is not present. "));
    return false;
  }
  QStringList names;
  // Hidden rows are left out of the dialog, so positions and rows differ: with rows 0 and 2
  // visible, position 1 is row 2.
  QList<int> rowOfPosition;
  for (int row = 0; row < rows; ++row) {
    QString visible;
    file->GetItem(row, QStringLiteral("Visible"), visible);
    if (visible.trimmed().toUpper() != u"Y") continue;
    QString name;
    file->GetItem(row, QStringLiteral("Product Name"), name);
    names.append(name);
    rowOfPosition.append(row);
  }
  const int position = chooser.Choose(names);
  if (position < 0 || position >= rowOfPosition.size()) return false;
  const int row = rowOfPosition.at(position);

  QString prodId;
  QString base;
  QString id;
  file->GetItem(row, kProdId, prodId);
  file->GetItem(row, kBaseNumber, base);
  file->GetItem(row, kDeviceId, id);
  m_strProdID = prodId.trimmed();
  m_strBaseNumber = base.mid(2);
  m_nRevNumber = kOfflineRevision;
  // Checked before row and DeviceID are set: "12x" keeps the old two although base number and
  // product ID are already the new ones.
  bool whole = false;
  const int deviceId = id.trimmed().toInt(&whole, 10);
  if (!whole) {
    // The next look-up finds the row by base number and product ID.
    chooser.ShowMessage(QStringLiteral("Invalid Product Id."));
    return true;
  }
  m_nDeviceID = deviceId;
  m_nIndex = row;
  return true;
}
