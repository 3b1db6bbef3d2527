// Control characters in prefixes, suffixes, data formats, string sets and typed commands: the shared name tables
// and the conversions between the bracketed display forms and the bytes sent to the device, plus the small number
// and text helpers the model uses throughout. All functions are stateless.
//
// Text that comes from a window is Latin-1: every function that turns text into bytes refuses a character above
// U+00FF instead of cutting it to its low 8 bits, so a stray Unicode character can never become another byte.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

// Three-character names of the codes 0 to 31; two-letter names carry a leading blank.
inline constexpr char FUNCTION_CHAR_NAMES[32][4] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", " BS", " HT", " LF", " VT", " FF", " CR", " SO", " SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", " EM", "SUB", "ESC", " FS", " GS", " RS", " US",
};

// Descriptions of the codes 0 to 31, as the control-character picker shows them.
inline constexpr char FUNCTION_CHAR_DESC[32][24] = {
    "Null",
    "Start of Heading",
    "Start of Text",
    "End of Text",
    "End of Transmission",
    "Enquiry",
    "Acknowledge",
    "Bell",
    "Backspace",
    "Horizontal Tab",
    "Linefeed",
    "Vertical Tab",
    "Formfeed",
    "Carriage Return",
    "Shift Out",
    "Shift In",
    "Data Link Escape",
    "Device Control 1",
    "Device Control 2",
    "Device Control 3",
    "Device Control 4",
    "Negative Acknowledge",
    "Synchonous Idle",
    "End Transmission Block",
    "Cancel",
    "End of Medium",
    "Substitute",
    "Escape",
    "File Separator",
    "Group Separator",
    "Record Separator",
    "Unit Separator",
};

// Expanded display form of the first `count` bytes (at most all of them, none for a negative count): codes 0 to 31 as
// left + table name + right ("[ CR]"), codes 127 and above as left + "0x" + two lower-case hex digits + right
// ("[0x80]"), every other byte as itself.
[[nodiscard]] QString MfxExpandASCIICtrlChar(QByteArrayView bytes, qsizetype count, QStringView left,
                                             QStringView right);

// Reverse of the expansion: replaces `out` with the bytes of `text` and returns their number, never more than the
// length of the text. Returns -1 and leaves `out` empty when the text holds a character above U+00FF.
[[nodiscard]] int RemoveASCIICtrlExpansion(QStringView text, QStringView left, QStringView right, QByteArray& out);

// The code whose table name equals the first three characters of the text (compared in upper case), or -1.
[[nodiscard]] int IsFunctionName(QStringView text);

// The typed form of the command center and the string sets ("[CR]", "[CR ]", "[ESC]", "[TAB]", "[0x41]", "[x41]")
// turned into the bytes to transmit; nothing when the text holds a character above U+00FF.
[[nodiscard]] std::optional<QByteArray> DisplayFormatToXmitFormat(QStringView text);

// Hexadecimal value: the digits after the first "X" (any case) when there is one, read from the start up to the
// first other character; 0 when there are none. A value beyond the int range is clamped to INT_MAX.
[[nodiscard]] int MfxHexAtoi(QStringView text);

// Decimal value: a whole decimal number (blanks, sign, digits, fraction, exponent) truncated toward zero, otherwise
// the leading run of digits, otherwise 0. Values beyond the int range are clamped to INT_MIN or INT_MAX.
[[nodiscard]] int ConvertAToI(QStringView text);

// The text without white space at either end.
[[nodiscard]] QString RemoveWhiteSpaces(QStringView text);

// Copies the first `count` characters of the text (all when it is shorter) into `out` as bytes, followed by a NUL.
// Returns false and writes nothing when a character is above U+00FF or `out` has no room for the bytes and the NUL.
[[nodiscard]] bool ConvertStringToChar(std::span<char> out, QStringView text, qsizetype count);
