#include "model/vantor_rf_base_device.h"

#include "model/device_internal.h"
#include "model/device_link.h"

bool VantorRFBaseDevice::SetCurrentTableIndex(int table, bool offline) {
  if (table < 0 || table >= kMaxTables) return false;
  if (!offline) {
    const DeviceLink::Answer answer = Link().SendMenuCommand("CURTBL" + QByteArray::number(table) + '.', false, false);
    // Reading or writing another table than the one asked for would be silent damage: the selection must be taken.
    const auto entries = answer.ok && !answer.cut ? ParseMenuAnswer(answer.bytes, nullptr) : std::nullopt;
    if (!entries || entries->isEmpty() || entries->first().status != kStatusAck) return false;
  }
  SetCurrentTable(table);
  return true;
}

unsigned VantorRFBaseDevice::DetermineNumberOfTables(bool offline) {
  unsigned tables = kFallbackTables;
  if (!offline) {
    const auto entry = QueryTableCountEntry(Link());
    if (entry && entry->status == kStatusAck) tables = TablesOfRange(*entry);
  }
  SetNumberOfTables(static_cast<int>(tables));
  return tables;
}
