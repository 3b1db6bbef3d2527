// What every data-formatter window shares: its message boxes (a warning with OK, titled with the product's message
// title) and its help page. Tests install a hook that records messages instead of showing a modal box.
#pragma once

#include <QString>

#include <functional>

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

void ShowFormatterMessage(QWidget* parent, const QString& text);
// The message of `key` from the message table.
void ShowFormatterMessageKey(QWidget* parent, const char* key);

// While a hook is installed it receives every message in place of the box; an empty hook shows boxes again.
using FormatterMessageHook = std::function<void(const QString& text)>;
void SetFormatterMessageHook(FormatterMessageHook hook);

// The help page of the data-formatter window and its wizards.
inline constexpr const char* kFormatterHelpTopic = "configure_data_formatter_wizard.htm";
// Makes `button` open that page in the help viewer; the button's window names it for F1 too.
void ConnectFormatterHelp(QPushButton* button);

// Appends the row of "OK" (the default button) and "Cancel" to a dialog's layout, after `leading` when given; Cancel
// rejects the dialog, OK is connected by the caller. Returns OK.
QPushButton* AddOkCancelRow(QDialog* dialog, QBoxLayout* layout, QWidget* leading = nullptr);
