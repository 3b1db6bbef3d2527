#include "model/vantor_rf_base_device.h"

#include "model/device_internal.h"
#include "model/device_link.h"

bool VantorRFBaseDevice::SetCurrentTableIndex(int table, bool offline) {
  if (table < 0 || table >= kMaxTables) return false;
  if (!offline) {
    const DeviceLink::Answer answer = Link().SendMenuCommand("CURTBL" + QByteArray::number(table) + '.', false, false);
    // Stations in the field do not all acknowledge a selection, so the table is taken as selected whatever the
    // answer; how the station answered is kept for the technician and for a write.
    const auto entries = answer.ok && !answer.cut ? ParseMenuAnswer(answer.bytes, nullptr) : std::nullopt;
    const char status = entries && !entries->isEmpty() ? entries->first().status : char{0};
    NoteTableSelection(status == kStatusAck                           ? TableSelection::Confirmed
                       : status == kStatusNak || status == kStatusEnq ? TableSelection::Refused
                                                                      : TableSelection::Unconfirmed);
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
