/*
 * Checks how the panel model turns stored values and field texts into list positions and port
 * settings, and back into stored values. The tests of defaults and of storing write to a settings
 * sandbox, while those of device names and manual openings use a pseudo-terminal pair, so no
 * serial hardware is needed. The last test joins both directions: it stores chosen values and
 * expects Defaults to select them again. Expected positions count from zero in the model's lists
 * and in kRates, so a reordering of either changes them.
 */
#include "shell/mainwindow/port_settings_panel_model.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>

#include "services/application_settings.h"
#include "services/testing/settings_sandbox.h"
#include "tests/devsim/pty_pair.h"
#include "tests/qtsupport/widget_test_support.h"

// GoogleTest finds PrintTo through the namespace of its argument, so the function has to stand
// where QString is declared, also when Qt is built inside a namespace of its own.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The order matters, since the tests count positions here: 115200 is 3, 19200 is 7 and 9600 is 8.
// The sixth entry, taken when no stored rate matches, is position 5, 38400.
const QStringList kRates = {QStringLiteral("921600"), QStringLiteral("460800"), QStringLiteral("230400"),
                            QStringLiteral("115200"), QStringLiteral("57600"),  QStringLiteral("38400"),
                            QStringLiteral("28800"),  QStringLiteral("19200"),  QStringLiteral("9600")};

// A null value writes nothing and so leaves the setting absent, which is how a row asks for the
// case of nothing stored.
void Store(const char* path, const char* value) {
  if (value != nullptr) CApplicationSettings::WriteSetting(QString::fromLatin1(path), QString::fromLatin1(value));
}

TEST(PortSettingsPanelModel, DefaultsFromStoredValues) {
  struct Row {
    const char* baud;
    const char* dataBits;
    const char* stopBits;
    const char* parity;
    int ports;
    PortSettings expected;  // port, baud, parity, data bits, stop bits, hand shaking
  };
  // Data bits start at 4, so "7" is position 3 and "8" position 4. Stored stop bits and parity are
  // positions already: "3" stays 3. With no ports the port position is -1, no selection.
  const Row rows[] = {
      // Nothing stored: the sixth rate, "8", one stop bit, no parity.
      {nullptr, nullptr, nullptr, nullptr, 2, {0, 5, 0, 4, 0, 0}},
      // A rate not in the list also takes the sixth entry.
      {"12345", "7", "1", "3", 1, {0, 5, 3, 3, 1, 0}},
      {"115200", "8", "0", "2", 1, {0, 3, 2, 4, 0, 0}},
      // Positions out of range or no number, data bits not in the list.
      {"9600", "9", "5", "x", 0, {-1, 8, 0, 4, 0, 0}},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // A sandbox for each row keeps the values of one row from the next; a null in a row relies on
    // the setting being absent.
    SettingsSandbox sandbox;
    const Row& row = rows[i];
    Store("PortSettingsWindow\\Baudrate", row.baud);
    Store("PortSettingsWindow\\DataBits", row.dataBits);
    Store("PortSettingsWindow\\StopBits", row.stopBits);
    Store("PortSettingsWindow\\Parity", row.parity);
    EXPECT_EQ(PortSettingsPanelModel::Defaults(row.ports, kRates), row.expected) << "row " << i;
  }
}

TEST(PortSettingsPanelModel, ParityOfTheOpenPortsLetter) {
  const QStringList parities = PortSettingsPanelModel::ParityTexts();
  // The position is turned back into its text, so the test holds the table of codes and the order
  // of ParityTexts together.
  for (const auto& [code, text] : {std::pair{'E', "Even"}, std::pair{'M', "Mark"}, std::pair{'N', "None"},
                                   std::pair{'O', "Odd"}, std::pair{'S', "Space"}}) {
    const auto position = PortSettingsPanelModel::ParityPositionOfCode(code);
    ASSERT_TRUE(position) << code;
    EXPECT_EQ(parities.at(*position), QString::fromLatin1(text));
  }
  // Codes match exactly: a lower-case e is 101, not the 69 that stands for Even.
  for (int other : {0, int{'e'}, int{'X'}, 255})
    EXPECT_FALSE(PortSettingsPanelModel::ParityPositionOfCode(other)) << other;
}

TEST(PortSettingsPanelModel, OnlyPathsOfTerminalDevicesNameSerialPorts) {
  SettingsSandbox sandbox;
  devsim::PtyPair pty;
  const QString slave = QString::fromStdString(pty.SlavePath());
  const QString link = sandbox.Path(QStringLiteral("scanner"));
  std::filesystem::create_symlink(pty.SlavePath(), link.toStdString());
  const QString plain = sandbox.Path(QStringLiteral("plain.txt"));
  ASSERT_TRUE(SettingsSandbox::WriteFile(plain, "x"));
  // This path is never created, so it can count as a serial device through the list alone.
  const QString gone = sandbox.Path(QStringLiteral("gone"));
  const QStringList listed = {gone};

  struct Row {
    QString text;
    bool serial;
  };
  const Row rows[] = {
      {slave, true},
      {QStringLiteral("  ") + link + QStringLiteral(" "), true},  // a symbolic link to one, with blanks around
      {gone, true},                                               // listed, though gone now: the opening says so
      {QStringLiteral("COM3"), false},
      {QStringLiteral("3"), false},
      {QString(), false},
      {QStringLiteral("/dev/null"), false},  // a character device, but no terminal
      {plain, false},
      {sandbox.Path(QString()), false},  // a folder
  };
  for (const Row& row : rows) {
    EXPECT_EQ(PortSettingsPanelModel::NamesSerialDevice(row.text, listed), row.serial) << row.text.toStdString();
  }
}

TEST(PortSettingsPanelModel, FieldsOfAManualOpening) {
  devsim::PtyPair pty;
  const QString port = QString::fromStdString(pty.SlavePath());
  // Seven data bits, the letter of Mark and two stop bits make the framing 7M2. The list of ports
  // is empty, so the port has to be accepted as a terminal device.
  const auto parsed =
      PortSettingsPanelModel::ParseFields(port, QStringLiteral("57600"), QStringLiteral("Mark"), QStringLiteral("7"),
                                          QStringLiteral("2"), static_cast<int>(HandShaking::RtsCts), {});
  // get_if gives null when the result holds an error, so the assertion must end the test before
  // the fields are read.
  const auto* settings = std::get_if<ManualPortSettings>(&parsed);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->port, port);
  EXPECT_EQ(settings->baud, 57600);
  EXPECT_EQ(settings->framing, QStringLiteral("7M2"));
  EXPECT_EQ(settings->parity, 'M');
  EXPECT_EQ(settings->dataBits, 7);
  EXPECT_EQ(settings->stopBits, 2);
  EXPECT_EQ(settings->handShaking, HandShaking::RtsCts);

  struct Row {
    QString port;
    QString baud;
    int handShaking;
    PortFieldError error;
  };
  // Each row spoils one field and leaves the others usable, so the error can be tied to that
  // field.
  const Row rows[] = {
      {QStringLiteral("COM1"), QStringLiteral("9600"), 0, PortFieldError::NotSerialDevice},
      {port, QString(), 0, PortFieldError::InvalidFormat},  // no rate selected
      {port, QStringLiteral("fast"), 0, PortFieldError::InvalidFormat},
      // Software flow control would eat bytes of the device's binary data.
      {port, QStringLiteral("9600"), static_cast<int>(HandShaking::XonXoff), PortFieldError::InvalidFormat},
      {port, QStringLiteral("9600"), static_cast<int>(HandShaking::Both), PortFieldError::InvalidFormat},
  };
  for (const Row& row : rows) {
    const auto refused = PortSettingsPanelModel::ParseFields(
        row.port, row.baud, QStringLiteral("None"), QStringLiteral("8"), QStringLiteral("1"), row.handShaking, {});
    ASSERT_TRUE(std::holds_alternative<PortFieldError>(refused)) << row.port.toStdString() << row.baud.toStdString();
    EXPECT_EQ(std::get<PortFieldError>(refused), row.error);
  }
}

TEST(PortSettingsPanelModel, ValuesStoredAtShutDown) {
  SettingsSandbox sandbox;
  // Rate and data bits go in as texts, stop bits and parity as positions: "19200" comes back as
  // position 7 and "7" as position 3.
  const SavedPortSettings chosen =
      PortSettingsPanelModel::ValuesToSave(QStringLiteral("19200"), QStringLiteral("7"), 1, 2, 0);
  EXPECT_FALSE(chosen.baudReplaced);
  PortSettingsPanelModel::Store(chosen);
  // What is stored is what the next start selects.
  EXPECT_EQ(PortSettingsPanelModel::Defaults(1, kRates), (PortSettings{0, 7, 2, 3, 1, 0}));

  // No rate and no selections: 921600 and first entries.
  const SavedPortSettings empty = PortSettingsPanelModel::ValuesToSave(QString(), QStringLiteral("8"), -1, -1, -1);
  // The flag tells a substituted 921600 from one that was selected; the number alone could not.
  EXPECT_TRUE(empty.baudReplaced);
  EXPECT_EQ(empty.baudRate, 921600);
  EXPECT_EQ(empty.stopBits, 0);
  EXPECT_EQ(empty.parity, 0);
  EXPECT_EQ(empty.handShaking, 0);
}

}  // namespace
