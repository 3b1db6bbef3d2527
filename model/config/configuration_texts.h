// What the values of the configuration pages mean as text for the device and the user: the write text of one table,
// the cloning bar code's text, the rows of the printed configuration, the name a setting is shown by, and the check
// of a value typed into a page's text box. Plain functions over the pages' control records in page order (as
// ControlRecordsOf gives them for a plan and the built pages hold them), so they run without windows.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "model/config/control_info.h"

class Device;
class DeviceSetting;

using ControlRecords = std::vector<ControlInfo>;

// A text of "mnemonic value;" entries and the settings whose value cannot be sent inside a menu command (a ";" or a
// control byte would end or split the command on the device): they are left out and named here.
struct SettingsText {
  QString text;
  QStringList refused;  // mnemonics
  QStringList reasons;  // why, one per refused mnemonic
};

// The write text of the model's current table: check boxes and text boxes of writable settings, lists, one entry per
// radio group, blocks (the prefix, suffix and data-format blocks after their clearing entry) and block strings (the
// OCR templates after their "00" entry).
[[nodiscard]] SettingsText BuildWriteText(const ControlRecords& controls, const Device& device);

// The cloning bar code's text: the model's header commands, every setting whose value differs from its default, the
// prefix, suffix and data-format commands meant for a printed code, the trailer commands; its last ";" becomes ".".
[[nodiscard]] SettingsText CreateCloneCodeString(const ControlRecords& controls, Device& device);

// The printed configuration: one row per check box, checked radio button and text box, in step.
struct PrintRows {
  QStringList names;
  QStringList values;
  QStringList ranges;
};
[[nodiscard]] PrintRows PreparePrintString(const ControlRecords& controls, const Device& device);

// The name of the first control of the command's setting; the text itself when no control has it (a table heading).
[[nodiscard]] QString GetDisplayString(const ControlRecords& controls, const Device& device, const QString& command);

// A value typed into a text box of the setting.
enum class TypedValue { Accepted, Empty, OutOfRange };
[[nodiscard]] TypedValue CheckTypedValue(int ctrlType, const DeviceSetting& setting, const QString& text);
// "Please enter a value between  min  and  max ".
[[nodiscard]] QString RangeMessage(const DeviceSetting& setting);
