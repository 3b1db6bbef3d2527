/*
 * Keeps one text per table and passes reads and writes through a pair of functions that check the
 * table index; the functions given a Device take from it just the table number or the number of
 * tables.
 */
#include "model/device_setting.h"

#include <algorithm>

#include "model/device.h"

DeviceSetting::DeviceSetting() {
  for (int t = 0; t < kMaxTables; ++t) m_strarrayCurrent.append(QString());
}

QString DeviceSetting::ValueIn(int table) const {
  return table >= 0 && table < m_strarrayCurrent.size() ? m_strarrayCurrent.at(table) : QString();
}

void DeviceSetting::SetValueIn(int table, const QString& value) {
  if (table < 0 || table >= kMaxTables) return;
  // A record read from a file may hold fewer entries; it grows to the room it is meant to have.
  while (m_strarrayCurrent.size() <= table) m_strarrayCurrent.append(QString());
  m_strarrayCurrent[table] = value;
}

QString DeviceSetting::GetCurrentValue(const Device& device) const {
  return ValueIn(device.GetCurrentTable());
}

void DeviceSetting::SetCurrentValue(const Device& device, const QString& value) {
  if (!m_bSameForAllTables) {
    SetValueIn(device.GetCurrentTable(), value);
    return;
  }
  // The clamp keeps the loop inside the nine entries and lets it write table 0 at least: a count
  // of 0 gives 1, a count of 12 gives 9.
  const int tables = std::clamp(device.GetNumberOfTables(), 1, kMaxTables);
  for (int t = 0; t < tables; ++t) SetValueIn(t, value);
}

void DeviceSetting::DefaultAllCurrentValues(const Device& device) {
  const int tables = std::clamp(device.GetNumberOfTables(), 1, kMaxTables);
  for (int t = 0; t < tables; ++t) SetValueIn(t, m_strDefault);
}
