// Helpers the device model's source files share; not part of its interface.
#pragma once

#include <QString>

#include <optional>

#include "model/settings_answer.h"

class DeviceLink;

// The port the program connects on ("Preferences\CommPort").
[[nodiscard]] QString DefaultCommPort();
// The device's answer entry to "curtbl*."; nullopt when the exchange failed or the answer was damaged.
[[nodiscard]] std::optional<AnswerEntry> QueryTableCountEntry(DeviceLink& link);
// The number of tables a table-range entry gives (1 without a range), kept within 1 .. 9.
[[nodiscard]] unsigned TablesOfRange(const AnswerEntry& entry);
