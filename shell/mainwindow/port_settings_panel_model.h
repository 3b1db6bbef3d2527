// The port-settings panel without its widgets: the fixed lists, the entries chosen from the stored values and from
// the open port, the settings a manual opening asks for, whether a port text names a serial device, and what is
// stored at shut-down. Positions are list positions, as the panel's six lists hold them.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// List positions of the six fields.
struct PortSettings {
  int nPortNumber = 0;
  int nBaudRate = 0;
  int nParityBits = 0;
  int nDataBits = 0;
  int nStopBit = 0;
  int nHandShaking = 0;

  bool operator==(const PortSettings&) const = default;
};

// Flow control of the port, by position in the hand-shaking list.
enum class HandShaking { None = 0, XonXoff = 1, RtsCts = 2, Both = 3 };

// What a manual opening asks of the port.
struct ManualPortSettings {
  QString port;  // device path
  int baud = 0;
  QString framing;  // data bits, parity letter, stop bits: "8N1"
  char parity = 'N';
  int dataBits = 8;
  int stopBits = 1;
  HandShaking handShaking = HandShaking::None;
};

// Why the fields cannot be used for an opening.
enum class PortFieldError {
  NotSerialDevice,  // the port text names no serial device
  InvalidFormat,    // a number field holds no number, or a flow control the link cannot carry
};

// The values stored at shut-down.
struct SavedPortSettings {
  int baudRate = 921600;
  QString dataBits;
  int stopBits = 0;
  int parity = 0;
  int handShaking = 0;
  bool baudReplaced = false;  // no baud rate was selected: the field shows 921600 from now on
};

class PortSettingsPanelModel {
 public:
  [[nodiscard]] static QStringList ParityTexts();       // None, Even, Odd, Mark, Space
  [[nodiscard]] static QStringList DataBitsTexts();     // 4 .. 8
  [[nodiscard]] static QStringList StopBitsTexts();     // 1, 2
  [[nodiscard]] static QStringList HandShakingTexts();  // 0-None .. 3-Both
  // The port used when the machine lists none.
  [[nodiscard]] static QString FallbackPort() { return QStringLiteral("/dev/ttyS0"); }

  // Whether the port can carry a flow control. Software flow control would take the XON and XOFF bytes out of the
  // binary frames and images the device sends, so the link offers hardware flow control only.
  [[nodiscard]] static bool IsSupported(HandShaking handShaking);

  // The entries chosen from the stored "PortSettingsWindow" values: a baud rate not in the list takes the sixth
  // entry, missing data bits take "8", stop bits and parity their first entry; the port is the first listed one and
  // hand shaking none.
  [[nodiscard]] static PortSettings Defaults(int portCount, const QStringList& baudRates);

  // The parity position of a parity letter's character code (69 Even, 77 Mark, 78 None, 79 Odd, 83 Space); none for
  // other codes.
  [[nodiscard]] static std::optional<int> ParityPositionOfCode(int code);

  // The position of a port among the entries (both trimmed); none when absent.
  [[nodiscard]] static std::optional<int> FindPort(const QStringList& entries, const QString& port);

  // True when the text (trimmed) is a path to a terminal device: a listed port, or a character device of the
  // kernel's tty subsystem or a pseudo-terminal. Nothing is opened.
  [[nodiscard]] static bool NamesSerialDevice(const QString& text, const QStringList& listedPorts);

  // The settings of a manual opening from the fields' texts and the hand-shaking position.
  [[nodiscard]] static std::variant<ManualPortSettings, PortFieldError> ParseFields(
      const QString& port, const QString& baud, const QString& parity, const QString& dataBits, const QString& stopBits,
      int handShaking, const QStringList& listedPorts);

  // The values to store from the fields (a position of -1, no selection, counts as 0).
  [[nodiscard]] static SavedPortSettings ValuesToSave(const QString& baudText, const QString& dataBitsText,
                                                      int stopBits, int parity, int handShaking);
  // Writes them to the "PortSettingsWindow" values.
  static void Store(const SavedPortSettings& values);
};
