// Which firmware base part numbers accept settings or firmware made for another: product data kept in the file
// "kdrevcmp.dat" beside the device list, read once per device-list folder.
//
// Rows (Kind, Base Number, Other): "PAIR,a,b" a device with base number a accepts b; "REV1,a" the revisions of a
// split at 1 (up to 1 and above 1 do not mix); "REV6,a" the revisions of a split at 6, with 10 to 15 accepted by
// the lower part; "ANY,a" every imager accepts a; "MARK,xx" every imager accepts a base number that is the maker mark
// xx after its first two characters.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class DeviceName;

class RevisionCompatibility {
 public:
  // The table beside the device list in use; empty when the file is missing (then only equal base numbers match).
  [[nodiscard]] static std::shared_ptr<const RevisionCompatibility> Current();
  // Loads the table from a file; a missing or damaged file gives an empty table (false).
  bool Load(const QString& path);

  // The platform base rule: equal base numbers, or one of the accepted pairs.
  [[nodiscard]] bool IsCompatibleDevice(const DeviceName& self, const DeviceName& other) const;
  // The imagers' rule, with the revision splits and the universally accepted base numbers.
  [[nodiscard]] bool IsCompatibleImager(const DeviceName& self, const DeviceName& other) const;

  struct Pair {
    QString self;
    QString other;
  };
  QList<Pair> m_pairs;
  QStringList m_splitAtOne;
  QStringList m_splitAtSix;
  QStringList m_acceptedByAll;
  QStringList m_makerMarks;
};
