/*
 * Holds the parts of the device model that work without an exchange with the device: shared
 * timing, lookup in the settings table, offline list settings, checks on text to be written and
 * creation by class. AdjustGroupStrings gives an offline setting its options and default, and
 * GetOptionsRange hands options out, turning a numeric range into a list on first use.
 * AppendWriteEntry passes each entry through CheckValueToWrite before it joins a command text. The
 * formatter lists are static, so constructing any device clears them for all, and the timing is
 * guarded by a mutex.
 */
#include "model/device.h"

#include <QFileInfo>

#include <algorithm>
#include <mutex>

#include "model/device_link.h"
#include "model/image_device.h"
#include "model/progress_reporter.h"
#include "model/revision_compatibility.h"
#include "model/settings_answer.h"
#include "model/text/control_text.h"
#include "model/vantor_rf_base_device.h"
#include "services/application_settings.h"

Device::PreSufLists Device::m_ObArrayPrefixSuffix;
Device::FormatLists Device::m_ObArrayFormat;

namespace {

std::mutex& timingMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a reference to the shared value, so callers must hold timingMutex() while they read or
// assign through it.
DeviceTiming& timing() {
  static DeviceTiming value;
  return value;
}

// The offline option values of the baud-rate list.
const QStringList& BaudRateOptions() {
  static const QStringList rates = {QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"),
                                    QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
                                    QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
                                    QStringLiteral("115200")};
  return rates;
}

// Offline values of the settings whose device values are words rather than positions.
struct NamedValue {
  const char16_t* label;
  const char16_t* value;
};
constexpr NamedValue kParity[] = {{u"None", u"N"}, {u"Even", u"E"}, {u"Odd", u"O"}, {u"Mark", u"M"}, {u"Space", u"S"}};
// The configuration pages show these labels for the LED values.
constexpr NamedValue kLed[] = {{u"High", u"HIGH"}, {u"Medium", u"LOW"}, {u"Low", u"OFF"}};

// Adds each device value to the options and translates the default from its label: with kLed,
// "Medium" gives HIGH, LOW, OFF and the default LOW. Labels must match exactly, case included;
// otherwise the default stays empty. The caller clears the option list first, since this only
// appends.
template <std::size_t N>
void ApplyNamed(DeviceSetting& setting, const QString& defaultValue, const NamedValue (&table)[N]) {
  setting.m_strDefault.clear();
  for (const NamedValue& named : table) {
    setting.m_strarrayList.append(QString::fromUtf16(named.value));
    if (defaultValue == QStringView(named.label)) setting.m_strDefault = QString::fromUtf16(named.value);
  }
}

}  // namespace

// The link is borrowed, not owned, and has to outlive the device.
Device::Device(DeviceLink* link)
    : m_pDeviceName(std::make_unique<DeviceName>()), m_pLink(link != nullptr ? link : &FacadeDeviceLink::Instance()) {
  // A new device object starts every table's formatter entries afresh.
  for (auto& list : m_ObArrayPrefixSuffix) list.clear();
  for (auto& list : m_ObArrayFormat) list.clear();
}

Device::~Device() = default;

void Device::SetTiming(const DeviceTiming& value) {
  const std::lock_guard lock(timingMutex());
  timing() = value;
}

// Copies the value under the lock, so the caller gets a consistent set of waits that a later
// SetTiming does not change.
DeviceTiming Device::Timing() {
  const std::lock_guard lock(timingMutex());
  return timing();
}

QString Device::GetStringLiteral(const QString& key) {
  return CApplicationSettings::GetStringLiteral(key);
}

// --- settings table
// ---------------------------------------------------------------------------------------------------

int Device::GetSettingsTableIndex(const QString& mnemonic) const {
  for (qsizetype i = 0; i < m_ObArraySettings.size(); ++i)
    if (m_ObArraySettings.at(i).m_strCmd == mnemonic) return static_cast<int>(i);
  return -1;
}

DeviceSetting* Device::FindSetting(const QString& mnemonic) {
  const int index = GetSettingsTableIndex(mnemonic);
  // The pointer aims into m_ObArraySettings; do not keep it across anything that adds, removes or
  // replaces settings.
  return index < 0 ? nullptr : &m_ObArraySettings[index];
}

const DeviceSetting* Device::FindSetting(const QString& mnemonic) const {
  const int index = GetSettingsTableIndex(mnemonic);
  return index < 0 ? nullptr : &m_ObArraySettings.at(index);
}

bool Device::GetOptionsRange(const QString& mnemonic, QStringList& options) {
  options.clear();
  DeviceSetting* setting = FindSetting(mnemonic);
  if (setting == nullptr) {
    // An unknown mnemonic still yields one entry, an empty string, along with the false result.
    options.append(QString());
    return false;
  }
  // Expands only when there is no list yet and the maximum is above 0; 3 to 6 becomes "3", "4",
  // "5", "6". The list is stored in the setting, so later calls reuse it. A range over the bound
  // is left as it is and gives no options.
  if (setting->m_strarrayList.isEmpty() && setting->m_nMax > 0) {
    // A numeric range shown as a list; bounded so that a damaged range cannot make millions of entries.
    constexpr qint64 kMaxOptions = 100000;
    // Computed in 64 bits, since the difference could overflow an int; an inverted range gives 0
    // or less and is skipped.
    const qint64 count = qint64{setting->m_nMax} - setting->m_nMin + 1;
    if (count > 0 && count <= kMaxOptions) {
      for (qint64 v = setting->m_nMin; v <= setting->m_nMax; ++v) setting->m_strarrayList.append(QString::number(v));
      setting->m_nMin = 0;
      setting->m_nMax = 0;
    }
  }
  options = setting->m_strarrayList;
  // Only the caller's copy loses the trailing bar; the list in the setting keeps it.
  if (!options.isEmpty() && options.back().endsWith(u'|')) options.back().chop(1);
  return true;
}

// The leading :: in the body picks the free function; without it the call would find this member
// again and recurse without end.
void Device::DetermineRange(const QString& text, QStringList& options, int& minimum, int& maximum) {
  ::DetermineRange(text, options, minimum, maximum);
}

// The form of the values depends on the mnemonic: device words for parity and LED, rates for
// 232BDR, positions in groupList for other named settings. The default ends up as the current
// value of every table.
void Device::AdjustGroupStrings(DeviceSetting& setting, const QString& defaultValue, const QString& groupList) {
  setting.m_strarrayList.clear();
  const QString mnemonic = setting.m_strCmd;
  if (mnemonic == u"232PAR") {
    ApplyNamed(setting, defaultValue, kParity);
  } else if (mnemonic == u"SCNLED") {
    ApplyNamed(setting, defaultValue, kLed);
  } else if (mnemonic == u"232BDR") {
    setting.m_strDefault = defaultValue;
    setting.m_strarrayList = BaudRateOptions();
  } else if (mnemonic.isEmpty()) {
    setting.m_strDefault = defaultValue;
    setting.m_strarrayList.append(QStringLiteral("300"));
  } else {
    // The value of a list setting is the position of its label.
    // With a "|" after the last label, every label ends at a "|".
    const QString terminated = groupList + u'|';
    // "Off|On" becomes "Off|On|" and is cut into Off and On; an empty groupList yields one empty
    // label and so the single option "0".
    QStringList labels;
    for (qsizetype start = 0, bar; (bar = terminated.indexOf(u'|', start)) >= 0; start = bar + 1)
      labels.append(terminated.mid(start, bar - start));
    const QString wanted = RemoveWhiteSpaces(defaultValue);
    setting.m_strDefault.clear();
    // With the labels Off and On, a default of On is stored as "1". If no label matches, the
    // default stays empty; if several do, the last one wins.
    for (qsizetype i = 0; i < labels.size(); ++i) {
      setting.m_strarrayList.append(QString::number(i));
      if (RemoveWhiteSpaces(labels.at(i)) == wanted) setting.m_strDefault = QString::number(i);
    }
  }
  setting.m_nMin = 0;
  setting.m_nMax = 0;
  for (int t = 0; t < kMaxTables; ++t) setting.SetValueIn(t, setting.m_strDefault);
}

QString Device::CheckValueToWrite(const QString& mnemonic, const QString& value) {
  // Stops at the first offending character. The mnemonic argument only names the setting in the
  // message and is not checked itself.
  for (const QChar c : value) {
    const char16_t u = c.unicode();
    QString what;
    if (u > 0xFF) {
      what = QStringLiteral("the character U+%1, which the device cannot take").arg(u, 4, 16, QChar(u'0'));
    } else if (u < 0x20 || u == 0x7F) {
      what = QStringLiteral("the control character %1")
                 .arg(MfxExpandASCIICtrlChar(QByteArray(1, static_cast<char>(u)), 1, QStringLiteral("["),
                                             QStringLiteral("]")));
    } else if (u == u';' || u == u'.' || u == u'!' || u == u'@' || u == u'&') {
      what = QStringLiteral("\"%1\", which ends or joins commands on the device").arg(c);
    }
    if (!what.isEmpty()) {
      return QStringLiteral("The value of %1 holds %2; it was not written.").arg(mnemonic, what);
    }
  }
  return QString();
}

bool Device::AppendWriteEntry(QString& commands, const QString& mnemonic, const QString& value, QString* error) {
  // The joined text is passed so that the mnemonic's characters are checked too. The length test
  // runs only if they pass, so a bad character is reported first.
  QString why = CheckValueToWrite(mnemonic, mnemonic + value);
  if (why.isEmpty() && mnemonic.size() != 6) {
    why = QStringLiteral("\"%1\" is not a six-character setting name; it was not written.").arg(mnemonic);
  }
  if (!why.isEmpty()) {
    if (error != nullptr) *error = why;
    return false;
  }
  // Reached only when both checks passed: PRE_EN with 1 appends "PRE_EN1;", and repeated calls
  // build up one text.
  commands += mnemonic + value + u';';
  return true;
}

// --- class-specific operations with a base behaviour ----------------------------------------------------------------

QString Device::GetRequiredHeaderCommandsToPrint() const {
  return QStringLiteral("~DEFALT.");
}

bool Device::IsRevisionCompatible(const DeviceName& other) const {
  return RevisionCompatibility::Current()->IsCompatibleDevice(*m_pDeviceName, other);
}

int Device::ReportProgress(int, int, int, int, int) {
  return 1;
}

std::unique_ptr<Device> CreateDevice(DeviceRuntimeClass cls, DeviceLink* link) {
  switch (cls) {
    case DeviceRuntimeClass::Device:
      return std::make_unique<Device>(link);
    case DeviceRuntimeClass::ImageDevice:
      return std::make_unique<ImageDevice>(link);
    case DeviceRuntimeClass::VantorDevice:
      return std::make_unique<VantorDevice>(link);
    case DeviceRuntimeClass::VantorRFBaseDevice:
      return std::make_unique<VantorRFBaseDevice>(link);
  }
  // Reached only for a value outside the cases above, so the caller gets a plain Device and never
  // a null pointer.
  return std::make_unique<Device>(link);
}
