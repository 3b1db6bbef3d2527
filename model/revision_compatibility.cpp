/*
 * Decides whether a device may take settings or firmware made for another base number, from rows
 * read out of a small comma-separated table. Current finds the table's path, loads it on first use
 * and shares the result through a map kept for the life of the process. Load sorts the rows into
 * lists, and the two queries only read them. The device rule uses just the pairs, the imager rule
 * just the other lists.
 */
#include "model/revision_compatibility.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <mutex>

#include "model/device_name.h"
#include "model/vantor_device_data_file.h"
#include "services/application_settings.h"

namespace {

const QString kFileName = QStringLiteral("kdrevcmp.dat");

// The table's file: beside the device list in use, else in the installation's data folder.
QString TablePath() {
  const QString list = DeviceName::DeviceFile()->FileName();
  if (!list.isEmpty()) return QFileInfo(list).absoluteDir().filePath(kFileName);
  const QString home = CApplicationSettings::ReadSetting(QStringLiteral("ApplicationHome"), QString());
  if (home.isEmpty()) return QString();
  return VantorDeviceDataFile::ResolvePathNoCase(home, QStringLiteral("config/dat files/") + kFileName);
}

}  // namespace

std::shared_ptr<const RevisionCompatibility> RevisionCompatibility::Current() {
  static std::mutex mutex;
  static std::map<QString, std::shared_ptr<const RevisionCompatibility>> loaded;
  const QString path = TablePath();
  const std::lock_guard lock(mutex);
  // Indexing creates an empty slot for a new path, so a null pointer here means "not loaded yet".
  // The empty path gets a slot too, holding a table without rows. Load's result is not consulted,
  // so what it left in the table is kept for that path.
  auto& table = loaded[path];
  if (!table) {
    auto fresh = std::make_shared<RevisionCompatibility>();
    if (!path.isEmpty()) fresh->Load(path);
    table = std::move(fresh);
  }
  return table;
}

bool RevisionCompatibility::Load(const QString& path) {
  *this = RevisionCompatibility();
  VantorDeviceDataFile file(path, {QStringLiteral("Kind"), QStringLiteral("Base Number"), QStringLiteral("Other")},
                            QStringLiteral(","));
  const int result = file.LoadData();
  for (int row = 0; row < file.GetNumTableEntries(); ++row) {
    QStringList fields;
    // The size test keeps the three at() calls in range.
    if (!file.GetRow(row, fields) || fields.size() < 3) continue;
    const QString& kind = fields.at(0);
    const QString& base = fields.at(1);
    if (kind == u"PAIR") {
      m_pairs.append({base, fields.at(2)});
    } else if (kind == u"REV1") {
      m_splitAtOne.append(base);
    } else if (kind == u"REV6") {
      m_splitAtSix.append(base);
    } else if (kind == u"ANY") {
      m_acceptedByAll.append(base);
    } else if (kind == u"MARK") {
      m_makerMarks.append(base);
    }
  }
  return result == VantorDeviceDataFile::LOAD_OK;
}

bool RevisionCompatibility::IsCompatibleDevice(const DeviceName& self, const DeviceName& other) const {
  const QString& a = self.GetBaseNumberString();
  const QString& b = other.GetBaseNumberString();
  if (a == b) return true;
  // Pairs work one way: a row a,b lets a accept b, while b accepts a only through a row of its
  // own.
  for (const Pair& pair : m_pairs)
    if (pair.self == a && pair.other == b) return true;
  return false;
}

bool RevisionCompatibility::IsCompatibleImager(const DeviceName& self, const DeviceName& other) const {
  const QString& a = self.GetBaseNumberString();
  const QString& b = other.GetBaseNumberString();
  const quint32 mine = self.GetRevNumber();
  const quint32 theirs = other.GetRevNumber();
  bool compatible = false;
  if (m_splitAtOne.contains(a)) {
    compatible = a == b && ((mine <= 1 && theirs <= 1) || (mine > 1 && theirs > 1));
  } else if (m_splitAtSix.contains(a)) {
    // The middle test makes the split lopsided: own revision 3 accepts 12, but own revision 12
    // refuses 3. Revision 3 also refuses 8, which lies above the split and below 10.
    compatible = a == b && ((mine <= 6 && theirs <= 6) || (theirs >= 10 && theirs <= 15 && mine <= 6) ||
                            (mine >= 7 && theirs >= 7));
  } else {
    compatible = a == b;
  }
  // From here on a match overrides the result above, whatever the revisions are.
  if (m_acceptedByAll.contains(b)) compatible = true;
  // A universal file: the maker mark after two characters (a four-character base number).
  if (b.size() >= 2) {
    // Everything after the second character must equal the mark, so with mark "XY" the number
    // "12xy" passes and "12XYZ" does not.
    for (const QString& mark : m_makerMarks)
      if (b.mid(2).compare(mark, Qt::CaseInsensitive) == 0) compatible = true;
  }
  return compatible;
}
