/*
 * Turns control records and the device's current settings into a command text to send, a clone
 * text to print, rows for a printed table, and messages about typed values. The builders walk the
 * controls in order, look up each one's setting through SettingOf and let the control type decide
 * what it contributes. The two command builders share Append, which gathers refused entries beside
 * the text, and RadioRuns, which reduces a radio group to one entry. The clone text also leaves
 * out defaults and adds header, formatter and trailer commands.
 */
#include "model/config/configuration_texts.h"

#include <limits>

#include "model/config/configure_page_plan.h"
#include "model/device.h"
#include "services/application_settings.h"
#include "services/message_format.h"

namespace {

// The setting of a record; nullptr for a control without one or with an index outside the model.
const DeviceSetting* SettingOf(const ControlInfo& info, const Device& device) {
  const int index = info.m_nSettingsTableIndex;
  // An index equal to the size is already outside. The returned pointer refers into the device's
  // own list, so it holds only while that list is unchanged.
  if (index < 0 || index >= device.m_ObArraySettings.size()) return nullptr;
  return &device.m_ObArraySettings[index];
}

// Appends one entry, or names the setting whose value cannot be sent.
void Append(SettingsText& out, const DeviceSetting& setting, const QString& mnemonic, const QString& value) {
  QString why;
  if (Device::AppendWriteEntry(out.text, mnemonic, value, &why)) return;
  // A command is listed once, with the reason of its first refusal. Both lists grow together, so
  // equal indexes belong together.
  if (!out.refused.contains(setting.m_strCmd)) {
    out.refused.append(setting.m_strCmd);
    out.reasons.append(why);
  }
}

bool IsOneOf(const QString& command, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (command == QLatin1String(name)) return true;
  }
  return false;
}

// Radio buttons of one setting stand one after the other; the group gives one entry.
class RadioRuns {
 public:
  // True for the first button of a run.
  bool Starts(const ControlInfo& info, const DeviceSetting& setting) {
    if (info.m_nCtrlType != CTRL_RADIO_BUTTON) return false;
    // Buttons with commands A, A, B, A give true, false, true, true. Other control types return
    // earlier and leave m_previous alone, so a text box between two buttons does not split their
    // run.
    const bool first = setting.m_strCmd != m_previous;
    m_previous = setting.m_strCmd;
    return first;
  }

 private:
  QString m_previous;
};

}  // namespace

SettingsText BuildWriteText(const ControlRecords& controls, const Device& device) {
  SettingsText out;
  RadioRuns radios;
  for (const ControlInfo& info : controls) {
    const DeviceSetting* setting = SettingOf(info, device);
    if (setting == nullptr) continue;
    const QString& command = setting->m_strCmd;
    const QString value = setting->GetCurrentValue(device);
    switch (info.m_nCtrlType) {
      case CTRL_CHECK_BUTTON:
        if (!setting->OffersOneValue()) Append(out, *setting, command, value);
        break;
      case CTRL_TEXT_BOX:
        if (!setting->IsReadOnly()) Append(out, *setting, command, value);
        break;
      case CTRL_COMBO_BOX:
        Append(out, *setting, command, value);
        break;
      case CTRL_RADIO_BUTTON:
        if (radios.Starts(info, *setting)) Append(out, *setting, command, value);
        break;
      case CTRL_BLOCK:
        // The block is cleared on the device before its entries are written again.
        if (IsOneOf(command, {"PREBLK", "SUFBLK", "DFMBLK", "AXPBLK", "AXSBLK", "AXDBLK", "SEQBLK"})) {
          // The clearing command keeps the first three letters: "PREBLK" gives "PREDFT;". It must
          // stand before the block's entries, or it would clear what they had just written.
          out.text += command.left(3) + QStringLiteral("DFT;");
        }
        Append(out, *setting, command, value);
        break;
      case CTRL_BLOCK_STRING:
        // These settings get an entry with value 00 ahead of the real one: "OCRTMP" gives
        // "OCRTMP00;" first.
        if (IsOneOf(command, {"OCRTMP", "OCRGPI", "OCRGPJ", "OCRCHK"})) out.text += command + QStringLiteral("00;");
        Append(out, *setting, command, value);
        break;
      // Buttons and read-only texts end up here and send nothing, whereas CreateCloneCodeString
      // takes them unless their setting is read-only.
      default:
        break;
    }
  }
  return out;
}

SettingsText CreateCloneCodeString(const ControlRecords& controls, Device& device) {
  SettingsText out;
  out.text = device.GetRequiredHeaderCommandsToPrint();
  RadioRuns radios;
  for (const ControlInfo& info : controls) {
    const DeviceSetting* setting = SettingOf(info, device);
    if (setting == nullptr) continue;
    const QString value = setting->GetCurrentValue(device);
    bool contributes = false;
    switch (info.m_nCtrlType) {
      case CTRL_CHECK_BUTTON:
        contributes = !setting->OffersOneValue();
        break;
      case CTRL_BUTTON:
      case CTRL_TEXT_BOX:
      case CTRL_TEXT_READONLY:
        contributes = !setting->IsReadOnly();
        break;
      case CTRL_COMBO_BOX:
      case CTRL_BLOCK:
      case CTRL_BLOCK_STRING:
        contributes = true;
        break;
      case CTRL_RADIO_BUTTON:
        contributes = radios.Starts(info, *setting);
        break;
      default:
        break;
    }
    // A value equal to the default is left out, so the page's part of the text holds only what
    // differs from the defaults.
    if (contributes && value != setting->m_strDefault) Append(out, *setting, setting->m_strCmd, value);
  }
  QStringList formatter;
  QStringList refused;
  device.FormPrefixSuffixCommands(formatter, &refused);
  device.FormDataFormatterCommands(formatter, &refused);
  Device::FilterPSDFCommandsForPrint(formatter);
  for (QString command : formatter) {
    // A trailing period is exchanged for a semicolon, so "ABC." joins as "ABC;" and the text runs
    // on to the next command.
    if (command.endsWith(u'.')) command.chop(1);
    out.text += command + u';';
  }
  for (const QString& mnemonic : refused) {
    // A mnemonic already refused by Append keeps its more specific reason and is not listed twice.
    if (out.refused.contains(mnemonic)) continue;
    out.refused.append(mnemonic);
    out.reasons.append(QStringLiteral("An entry of %1 cannot be sent to the device; it was left out.").arg(mnemonic));
  }
  out.text += device.GetRequiredTrailerCommandsToPrint();
  // The last separator becomes the closing period: "A;B;" turns into "A;B.". An empty text stays
  // empty.
  if (out.text.endsWith(u';')) out.text.back() = u'.';
  return out;
}

PrintRows PreparePrintString(const ControlRecords& controls, const Device& device) {
  PrintRows rows;
  for (const ControlInfo& info : controls) {
    const DeviceSetting* setting = SettingOf(info, device);
    if (setting == nullptr) continue;
    const QString value = setting->GetCurrentValue(device);
    QString range;
    switch (info.m_nCtrlType) {
      case CTRL_CHECK_BUTTON:
        range = QStringLiteral("0-1");
        break;
      case CTRL_RADIO_BUTTON:
        // Only the button whose option matches the current value gives a row; the rest of its
        // group is skipped. An index outside the option list reads as an empty option.
        if (!RadioOptionMatches(value, setting->m_strarrayList.value(info.m_nGroupIndex))) continue;
        range = setting->m_strarrayList.join(QStringLiteral(", "));
        break;
      case CTRL_TEXT_BOX:
        // Without a default, or with equal limits, the range stays empty but the row is still
        // added.
        if (!setting->m_strDefault.isEmpty() && setting->m_nMin != setting->m_nMax) {
          range = FormatMessageText(QStringLiteral("{0:D}-{1:D}"), {setting->m_nMin, setting->m_nMax});
        }
        break;
      default:
        continue;
    }
    // The three lists are filled together, so one index addresses the name, value and range of the
    // same row.
    rows.names.append(info.m_strText.trimmed());
    rows.values.append(value.trimmed());
    rows.ranges.append(range);
  }
  return rows;
}

QString GetDisplayString(const ControlRecords& controls, const Device& device, const QString& command) {
  for (const ControlInfo& info : controls) {
    const DeviceSetting* setting = SettingOf(info, device);
    if (setting != nullptr && setting->m_strCmd == command) return info.m_strText;
  }
  // With no control for the command, the command itself serves as the label. If several controls
  // share it, the first one's text is used.
  return command;
}

TypedValue CheckTypedValue(int ctrlType, const DeviceSetting& setting, const QString& text) {
  if (text.isEmpty()) return TypedValue::Empty;
  // Read-only settings and blocks may hold free text, so they are accepted before the digit test.
  if (setting.IsReadOnly() || ctrlType == CTRL_BLOCK || ctrlType == CTRL_BLOCK_STRING) return TypedValue::Accepted;
  // Digits only, and a number that fits in 64 bits, within the setting's range.
  qint64 number = 0;
  for (const QChar c : text) {
    // Signs, spaces and digits of other scripts count as out of range, so "-5" is refused even if
    // the minimum is negative.
    if (c < u'0' || c > u'9') return TypedValue::OutOfRange;
    const int digit = c.unicode() - u'0';
    // The limit is tested before multiplying, since signed overflow is undefined. With
    // 922337203685477580 read so far, a 7 still fits and gives the 64-bit maximum, while an 8 is
    // refused.
    if (number > (std::numeric_limits<qint64>::max() - digit) / 10) return TypedValue::OutOfRange;
    number = number * 10 + digit;
  }
  // Both limits are included, and leading zeros do not matter: "007" is checked as 7.
  return number >= setting.m_nMin && number <= setting.m_nMax ? TypedValue::Accepted : TypedValue::OutOfRange;
}

QString RangeMessage(const DeviceSetting& setting) {
  // The looked-up words and the placeholders are joined first and the limits filled in afterwards,
  // so the minimum comes before the CMN_AND word and the maximum after it.
  const QString pattern = CApplicationSettings::GetStringLiteral(QStringLiteral("CONF_ENTER_VALUE_IN_RANGE")) +
                          QStringLiteral(" {0:D} ") +
                          CApplicationSettings::GetStringLiteral(QStringLiteral("CMN_AND")) + QStringLiteral(" {1:D} ");
  return FormatMessageText(pattern, {setting.m_nMin, setting.m_nMax});
}
