// One menu setting of a device: its six-letter mnemonic, default, numeric range or option list (with the option
// labels of the settings-table file), and one current value per menu table. A plain serialisable record; the
// device model owns the list of them.
#pragma once

#include <QString>
#include <QStringList>

class Device;

class DeviceSetting {
 public:
  static constexpr int kMaxTables = 9;

  DeviceSetting();

  // Minimum equals maximum (list settings have both at 0; the pages decide what that means for their control).
  [[nodiscard]] bool IsReadOnly() const { return m_nMin == m_nMax; }
  // The device takes a single value: fewer than two options, or, without options, a range whose ends meet. A switch
  // the device answers as the list "0|1" has minimum = maximum = 0 and still takes both.
  [[nodiscard]] bool OffersOneValue() const {
    return m_strarrayList.isEmpty() ? m_nMin == m_nMax : m_strarrayList.size() < 2;
  }
  // The value of the device's current table.
  [[nodiscard]] QString GetCurrentValue(const Device& device) const;
  // Replaces the value of the current table, or of every table of the device for a setting that is the same for all
  // tables.
  void SetCurrentValue(const Device& device, const QString& value);
  // Every table's value becomes the default.
  void DefaultAllCurrentValues(const Device& device);
  // The value of table `table`; "" outside 0 .. kMaxTables - 1.
  [[nodiscard]] QString ValueIn(int table) const;
  void SetValueIn(int table, const QString& value);

  bool operator==(const DeviceSetting&) const = default;

  // Serialised fields, in declaration order.
  QString m_strCmd;
  QString m_strDefault;
  int m_nMin = 0;
  int m_nMax = 1000;
  bool m_bSameForAllTables = false;
  QStringList m_strarrayList;      // option values the device accepts
  QStringList m_strarrayFileList;  // option labels of the settings-table file, parallel to the values
  QStringList m_strarrayCurrent;   // kMaxTables entries: the value of each table
  bool m_bDefaultModified = false;
};
