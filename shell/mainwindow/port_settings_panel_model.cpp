/*
 * Translates between the panel's list positions, its field texts and the settings store, without
 * keeping state between calls. Defaults turns stored values into positions for filling the panel.
 * ParseFields turns the texts into checked settings for opening the port and stops at the first
 * field that fails. ValuesToSave and Store lead back to the store. Positions index the text lists
 * here, so reordering a list changes the meaning of stored positions and must be matched in
 * ParityPositionOfCode and the HandShaking enum.
 */
#include "shell/mainwindow/port_settings_panel_model.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>

#include "services/application_settings.h"

namespace {

const QString kBaudRate = QStringLiteral("PortSettingsWindow\\Baudrate");
const QString kDataBits = QStringLiteral("PortSettingsWindow\\DataBits");
const QString kStopBits = QStringLiteral("PortSettingsWindow\\StopBits");
const QString kParity = QStringLiteral("PortSettingsWindow\\Parity");
const QString kHandShaking = QStringLiteral("PortSettingsWindow\\HandShaking");

constexpr int kDefaultBaudPosition = 5;
// Position 4 in DataBitsTexts is "8".
constexpr int kDefaultDataBitsPosition = 4;

// The position whose number, as text, is the stored value; none when missing or out of range.
std::optional<int> StoredPosition(const QString& path, int count) {
  // Texts are compared instead of parsed, so " 1 " is accepted but "01" is not. With a count of 2,
  // a stored "2" gives none.
  const auto stored = CApplicationSettings::ReadSetting(path);
  if (!stored) return std::nullopt;
  for (int p = 0; p < count; ++p) {
    if (QString::number(p) == stored->trimmed()) return p;
  }
  return std::nullopt;
}

// A character device that the kernel files under the tty subsystem, or a pseudo-terminal's slave (devpts devices
// have no entry in sysfs).
bool IsTerminalDevice(const QString& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a serial device is judged by the device it points
  // to.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned major = ::major(info.st_rdev);
  const unsigned minor = ::minor(info.st_rdev);
  constexpr unsigned kPtySlaveFirst = 136;
  constexpr unsigned kPtySlaveLast = 143;
  if (major >= kPtySlaveFirst && major <= kPtySlaveLast) return true;
  const QString subsystem = QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(major).arg(minor);
  // The subsystem entry is a link that has to be resolved before its end tells anything: device
  // 4:64 leads to a path ending in "/tty". A missing entry resolves to an empty string and answers
  // false.
  return QFileInfo(subsystem).canonicalFilePath().endsWith(QLatin1String("/tty"));
}

}  // namespace

// The first letters must stay distinct and equal to the codes in ParityPositionOfCode, since
// ParseFields takes the parity from the first letter.
QStringList PortSettingsPanelModel::ParityTexts() {
  return {QStringLiteral("None"), QStringLiteral("Even"), QStringLiteral("Odd"), QStringLiteral("Mark"),
          QStringLiteral("Space")};
}

QStringList PortSettingsPanelModel::DataBitsTexts() {
  return {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")};
}

QStringList PortSettingsPanelModel::StopBitsTexts() {
  return {QStringLiteral("1"), QStringLiteral("2")};
}

QStringList PortSettingsPanelModel::HandShakingTexts() {
  return {QStringLiteral("0-None"), QStringLiteral("1-XonXoff"), QStringLiteral("2-RtsCts"), QStringLiteral("3-Both")};
}

// The panel greys out entries by this rule and ParseFields checks it again, so an unsupported
// entry selected by the program is refused as well.
bool PortSettingsPanelModel::IsSupported(HandShaking handShaking) {
  return handShaking == HandShaking::None || handShaking == HandShaking::RtsCts;
}

PortSettings PortSettingsPanelModel::Defaults(int portCount, const QStringList& baudRates) {
  PortSettings positions;
  const auto storedBaud = CApplicationSettings::ReadSetting(kBaudRate);
  // The baud rate is stored as its value, not its position, because the list of rates is the
  // caller's and may differ between calls.
  const qsizetype baud = storedBaud ? baudRates.indexOf(storedBaud->trimmed()) : -1;
  positions.nBaudRate = baud >= 0 ? static_cast<int>(baud) : kDefaultBaudPosition;
  const auto storedDataBits = CApplicationSettings::ReadSetting(kDataBits);
  const qsizetype dataBits = storedDataBits ? DataBitsTexts().indexOf(storedDataBits->trimmed()) : -1;
  positions.nDataBits = dataBits >= 0 ? static_cast<int>(dataBits) : kDefaultDataBitsPosition;
  // Stop bits and parity are read as positions, unlike data bits: a stored "1" selects the
  // stop-bits entry "2", while stored data bits "7" select position 3.
  positions.nStopBit = StoredPosition(kStopBits, static_cast<int>(StopBitsTexts().size())).value_or(0);
  positions.nParityBits = StoredPosition(kParity, static_cast<int>(ParityTexts().size())).value_or(0);
  // -1 is a combo box's "nothing selected", used when there is no port to choose.
  positions.nPortNumber = portCount > 0 ? 0 : -1;
  positions.nHandShaking = 0;
  return positions;
}

// Codes are upper case only; 'e' gives none.
std::optional<int> PortSettingsPanelModel::ParityPositionOfCode(int code) {
  switch (code) {
    case 'N':
      return 0;
    case 'E':
      return 1;
    case 'O':
      return 2;
    case 'M':
      return 3;
    case 'S':
      return 4;
    default:
      return std::nullopt;
  }
}

std::optional<int> PortSettingsPanelModel::FindPort(const QStringList& entries, const QString& port) {
  const QString wanted = port.trimmed();
  for (qsizetype k = 0; k < entries.size(); ++k) {
    if (entries[k].trimmed() == wanted) return static_cast<int>(k);
  }
  return std::nullopt;
}

bool PortSettingsPanelModel::NamesSerialDevice(const QString& text, const QStringList& listedPorts) {
  const QString path = text.trimmed();
  if (path.isEmpty()) return false;
  // A listed port that is gone now fails the opening, with its own message.
  if (FindPort(listedPorts, path)) return true;
  return IsTerminalDevice(path);
}

std::variant<ManualPortSettings, PortFieldError> PortSettingsPanelModel::ParseFields(
    const QString& port, const QString& baud, const QString& parity, const QString& dataBits, const QString& stopBits,
    int handShaking, const QStringList& listedPorts) {
  // The port is checked first, so a bad port is reported even when other fields are wrong as well.
  if (!NamesSerialDevice(port, listedPorts)) return PortFieldError::NotSerialDevice;
  ManualPortSettings settings;
  settings.port = port.trimmed();
  bool ok = false;
  settings.baud = baud.trimmed().toInt(&ok);
  if (!ok || settings.baud <= 0) return PortFieldError::InvalidFormat;
  settings.dataBits = dataBits.trimmed().toInt(&ok);
  if (!ok) return PortFieldError::InvalidFormat;
  const double stop = stopBits.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(stop) || stop < 0 || stop > 2) return PortFieldError::InvalidFormat;
  settings.stopBits = static_cast<int>(stop);
  const QString parityText = parity.trimmed();
  // The empty check must come first, as at(0) needs a character. A letter outside Latin-1 becomes
  // 0 and matches no code.
  if (parityText.isEmpty() || !ParityPositionOfCode(parityText.at(0).toLatin1())) return PortFieldError::InvalidFormat;
  settings.parity = parityText.at(0).toLatin1();
  // No selection, -1, counts as no flow control.
  if (handShaking < 0) handShaking = 0;
  if (handShaking >= HandShakingTexts().size()) return PortFieldError::InvalidFormat;
  settings.handShaking = static_cast<HandShaking>(handShaking);
  if (!IsSupported(settings.handShaking)) return PortFieldError::InvalidFormat;
  // "8", "None" and "1" give "8N1".
  settings.framing = dataBits.trimmed() + QChar::fromLatin1(settings.parity) + stopBits.trimmed();
  return settings;
}

SavedPortSettings PortSettingsPanelModel::ValuesToSave(const QString& baudText, const QString& dataBitsText,
                                                       int stopBits, int parity, int handShaking) {
  SavedPortSettings values;
  // A list with nothing selected reports -1, which is saved as position 0; the same goes for the
  // next two values.
  values.handShaking = std::max(0, handShaking);
  values.stopBits = std::max(0, stopBits);
  values.parity = std::max(0, parity);
  values.dataBits = dataBitsText;
  bool ok = false;
  const int baud = baudText.trimmed().toInt(&ok);
  // Tells the caller that the text was no whole number and that 921600 is saved in its place.
  values.baudReplaced = !ok;
  values.baudRate = ok ? baud : 921600;
  return values;
}

void PortSettingsPanelModel::Store(const SavedPortSettings& values) {
  // The batch needs a name: an unnamed temporary would end before the first write.
  const CApplicationSettings::WriteBatch save;  // one replacement of the settings file
  CApplicationSettings::WriteSetting(kDataBits, values.dataBits);
  CApplicationSettings::WriteSetting(kHandShaking, values.handShaking);
  CApplicationSettings::WriteSetting(kStopBits, values.stopBits);
  CApplicationSettings::WriteSetting(kParity, values.parity);
  CApplicationSettings::WriteSetting(kBaudRate, values.baudRate);
}
