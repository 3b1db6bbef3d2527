// The installed revision-compatibility table (kdrevcmp.dat): any file loads into a table, or an empty one, and every
// row it took is honoured by the rules that use it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_input_file.h"
#include "model/device_name.h"
#include "model/revision_compatibility.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

DeviceName Named(const QString& base, quint32 revision) {
  return DeviceName::FromStored(base, revision, 0, 0, QString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  RevisionCompatibility table;
  // A file with malformed rows keeps its good ones; the result only says whether every row was good.
  (void)table.Load(FuzzInputFile(data, size, QStringLiteral("kdrevcmp.dat")));
  const auto acceptedAnyway = [&](const QString& base) {
    if (table.m_acceptedByAll.contains(base)) return true;
    for (const QString& mark : table.m_makerMarks)
      if (base.size() >= 2 && base.mid(2).compare(mark, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  for (const RevisionCompatibility::Pair& pair : table.m_pairs)
    Check(table.IsCompatibleDevice(Named(pair.self, 3), Named(pair.other, 9)));
  for (const QString& base : table.m_acceptedByAll)
    Check(table.IsCompatibleImager(Named(QStringLiteral("x"), 1), Named(base, 8)));
  for (const QString& base : table.m_splitAtOne) {
    Check(table.IsCompatibleImager(Named(base, 0), Named(base, 1)) &&
          table.IsCompatibleImager(Named(base, 2), Named(base, 5)));
    if (!acceptedAnyway(base)) Check(!table.IsCompatibleImager(Named(base, 1), Named(base, 2)));
  }
  for (const QString& base : table.m_splitAtSix) {
    if (table.m_splitAtOne.contains(base)) continue;  // the first rule that names a base number decides
    Check(table.IsCompatibleImager(Named(base, 4), Named(base, 12)));
    if (!acceptedAnyway(base)) Check(!table.IsCompatibleImager(Named(base, 6), Named(base, 7)));
  }
  return 0;
}
