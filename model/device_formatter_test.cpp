// The data formatter's part of the device model: tables, reading entries from the settings, writing them back.
#include <gtest/gtest.h>

#include "model/device.h"
#include "model/device_test_support.h"
#include "model/progress_reporter.h"
#include "model/scripted_device_link.h"
#include "model/vantor_rf_base_device.h"

using namespace device_test;

namespace {

// A settings table in memory: one row per line "Command,Type,Default,Group List".
VantorDeviceDataFile MemoryTabFile(const QStringList& rows) {
  // Exercises reading, editing, resetting and writing formatter entries against a scripted link,
  // with settings tables built in memory. The fixture turns a short list of setting values into
  // the answers a device would give, and the tests then compare the resulting lists and commands.
  // Several tests reach the main entry lists through static accessors, so those lists are shared
  // between devices and are filled anew by each read.
  QByteArray text;
  for (const QString& row : rows) {
    const QStringList f = row.split(u',');
    // The four fields of a row go to the columns that vary, and the rest are fixed. A field left
    // out of the row becomes empty text.
    text += (f.value(0) + ",Configure.Data Format,Label," + f.value(1) + ",None,0,200," + f.value(2) + "," +
             f.value(3) + ",N,N,help.htm\n")
                .toLatin1();
  }
  VantorDeviceDataFile file(QString(), VantorDeviceDataFile::TabFileTitles(), QStringLiteral(","));
  // EXPECT is used because the fatal ASSERT macros need a function that returns void.
  EXPECT_EQ(file.LoadData(text), 0);
  return file;
}

class DeviceFormatter : public ::testing::Test {
 protected:
  void SetUp() override {
    Device::SetTiming(DeviceTiming{0, 0, 0});
    // Makes table 0 the current one for devices that ask.
    link.queries[QByteArrayLiteral("CURTBL.")] = "0";
  }

  // Reads a one-table device whose "?." answer holds `values` ("PREBK2990d0a|6241" ...).
  void ReadDevice(Device& device, const QList<QByteArray>& values) {
    // One list of values feeds three answers, which must name the same settings. Items end in 0x06
    // and are joined by ";", and a "." closes the answer: C39ENA1 and SUFBK2 give "C39ENA1", 0x06,
    // ";SUFBK2", 0x06, ".". The first six characters are the mnemonic, so the defaults answer
    // carries names with empty values.
    QByteArray answer, ranges, defaults;
    for (const QByteArray& v : values) {
      answer += (answer.isEmpty() ? "" : ";") + v + '\x06';
      ranges += (ranges.isEmpty() ? "" : ";") + v.left(6) + "0-200\x06";
      defaults += (defaults.isEmpty() ? "" : ";") + v.left(6) + '\x06';
    }
    link.answers[QByteArrayLiteral("?.")] = answer + '.';
    link.answers[QByteArrayLiteral("*.")] = ranges + '.';
    link.answers[QByteArrayLiteral("^.")] = defaults + '.';
    // A failed ASSERT leaves this helper but not the test that called it, so the test would run on
    // with an unread device.
    ASSERT_TRUE(device.CreateSettingsTable(MemoryTabFile({"TERMID,UNUSED,1,Any Terminal|PC|Host"}), &progress))
        << device.LastError().toStdString();
  }

  SettingsSandbox sandbox;
  ScriptedDeviceLink link;
  RecordingProgressReporter progress{4};
};

TEST_F(DeviceFormatter, PrefixesAndFormatsReadAndWrittenBack) {
  Device device(&link);
  // C39ENA1 is needed for code ID 62 to map to Code 39. The "|" that closes the format value must
  // not produce a second, empty entry.
  ReadDevice(device, {"C39ENA1", "PREBK2990d0a|6241", "SUFBK2", "DFMBK30000629999F10d|", "PRE_EN1", "SUF_EN0",
                      "DFM_EN2", "CODIDX0"});
  EXPECT_TRUE(device.m_bDataEditWizardMode);
  const QList<PreSufEntry>& prefixes = Device::PrefixSuffixLists()[0];
  ASSERT_EQ(prefixes.size(), 2);
  EXPECT_TRUE(prefixes[0].IsAPrefix());
  EXPECT_EQ(prefixes[0].GetSymbology(), "All Symbologies");
  EXPECT_EQ(prefixes[0].GetData(), "[ CR][ LF]");
  EXPECT_EQ(prefixes[1].GetSymbology(), "Code 39");
  EXPECT_EQ(prefixes[1].GetData(), "A");
  const QList<FormatKeyEntry>& formats = Device::FormatListsOfTables()[0];
  ASSERT_EQ(formats.size(), 1);
  EXPECT_EQ(formats[0].GetPrimary(), 0);
  EXPECT_EQ(formats[0].GetPrimaryText(), "Pri");
  EXPECT_EQ(formats[0].GetTermID(), "Any Terminal");
  EXPECT_EQ(formats[0].GetSymbology(), "Code 39");
  EXPECT_EQ(formats[0].GetCodeLength(), "9999");
  EXPECT_EQ(formats[0].GetData(), "{F1}[ CR]");

  QStringList commands;
  EXPECT_TRUE(device.FormPrefixSuffixCommands(commands));
  EXPECT_TRUE(device.FormDataFormatterCommands(commands));
  // Each group runs from clearing commands through entries to state settings. DFMRQD and AIMIDX
  // are not among the device's settings, so no commands appear for them.
  EXPECT_EQ(commands, QStringList({"PRECA2.", "SUFCA2.", "PREBK2990d0a.", "PREBK26241.", "PRE_EN1.", "SUF_EN0.",
                                   "CODIDX0.", "DFMCA3.", "DFMBK30000629999F10d.", "DFM_EN2."}));
  // Reading the same bytes again gives the same entries, not a second copy of them.
  ReadDevice(device, {"C39ENA1", "PREBK2990d0a|6241", "SUFBK2", "DFMBK30000629999F10d|"});
  EXPECT_EQ(Device::PrefixSuffixLists()[0].size(), 2);
}

TEST_F(DeviceFormatter, AShortLastEntryIsReadSoThatWritingBackKeepsIt) {
  // Answers whose only entry has no closing "|": writing back clears the lists first, so an entry not read is gone.
  Device device(&link);
  // The values are cut to the least an entry can hold: a prefix with a code ID and no data, and a
  // format with slot 0, terminal 000, code ID 99 and length 9999 but no commands.
  ReadDevice(device, {"C39ENA1", "PREBK299", "SUFBK26241", "DFMBK30000999999"});
  QStringList commands;
  EXPECT_TRUE(device.FormPrefixSuffixCommands(commands));
  EXPECT_TRUE(device.FormDataFormatterCommands(commands));
  EXPECT_EQ(commands, QStringList({"PRECA2.", "SUFCA2.", "PREBK299.", "SUFBK26241.", "DFMCA3.", "DFMBK30000999999."}));
}

TEST_F(DeviceFormatter, AnEntryThatCannotBeSentIsRefusedNotSentHalf) {
  Device device(&link);
  ReadDevice(device, {"PREBK2", "SUFBK2", "DFMBK3"});
  PreSufEntry bad;
  bad.SetIsAPrefix(true);
  bad.SetSymbology(QStringLiteral("All Symbologies"));
  // The euro sign is not a Latin-1 character, so it cannot be written as a single byte and the
  // entry's data is refused.
  bad.SetData(QStringLiteral("\u20ac"), QStringLiteral("["), QStringLiteral("]"));
  Device::PrefixSuffixLists()[0].append(bad);
  FormatKeyEntry format;
  format.SetCodeLength(QStringLiteral("1.2"));  // would end the command early
  Device::FormatListsOfTables()[0].append(format);
  QStringList commands, refused;
  EXPECT_FALSE(device.FormPrefixSuffixCommands(commands, &refused));
  EXPECT_FALSE(device.FormDataFormatterCommands(commands, &refused));
  // The clearing commands are still there although the entries were dropped, which is why callers
  // need the false result.
  EXPECT_EQ(commands, QStringList({"PRECA2.", "SUFCA2.", "DFMCA3."}));
  EXPECT_EQ(refused, QStringList({"PREBK2", "DFMBK3"}));
}

TEST_F(DeviceFormatter, SymbologyTableFollowsTheDevicesSettings) {
  // The first case has two settings that share a row and one, XXXENA, that no table knows. The
  // second has CIDNEW and so uses the extended names, with both UPC-E settings in one row. The
  // third lacks CIDNEW and folds its four settings into two rows.
  const struct {
    QList<QByteArray> settings;
    QStringList names;
  } cases[] = {
      {{"R25ENA1", "A25ENA1", "XXXENA1", "C39B321", "EANEMU1"},
       {"All Symbologies", "No Read", "Industrial 2 of 5 / IATA 2 of 5 ", "Code 32 Pharmaceutical (PARAF)",
        "UCC/EAN-128"}},
      {{"CIDNEW1", "UPEEN01", "UPEEN11", "UPAENA1"},
       {"All Symbologies", "No Read", "UPC-E", "UPC-A / UPC-A With Extended Coupon Code"}},
      {{"UPAENA1", "UE0ENA1", "E13ENA1", "EA8ENA1"}, {"All Symbologies", "No Read", "UPC", "EAN/JAN"}},
  };
  for (const auto& c : cases) {
    Device device(&link);
    ReadDevice(device, c.settings);
    EXPECT_EQ(device.m_strarraySymbolName, c.names);
    // Names and code IDs are looked up by common index, so the lists must be equally long.
    EXPECT_EQ(device.m_strarrayCodeID.size(), c.names.size());
  }
  Device device(&link);
  // CIDNEW comes after the UPC-E setting here to show that its place in the answer does not
  // matter.
  ReadDevice(device, {"UPEEN01", "CIDNEW1"});
  EXPECT_EQ(device.MapCodeIDToSymbology(QStringLiteral("45")), "UPC-E");
  EXPECT_EQ(device.MapCodeIDToSymbology(QStringLiteral("9c")), "No Read");
  EXPECT_EQ(device.MapSymbologyToCodeID(QStringLiteral("No Read")), "9C");
  // 77 is listed for Data Matrix, but this device has no IDMENA setting, so the ID stays unknown.
  EXPECT_EQ(device.MapCodeIDToSymbology(QStringLiteral("77")), "");
  EXPECT_EQ(device.MapTerminalToID(QStringLiteral("Host")), "002");
  EXPECT_EQ(device.MapIDToTerminal(QStringLiteral("1")), "PC");
  EXPECT_EQ(device.MapIDToTerminal(QStringLiteral("9")), "");
}

TEST_F(DeviceFormatter, StateSettingsOfTheCurrentTableOnly) {
  // The using declarations make SetNumberOfTables callable from the test and inherit the base
  // class's constructors.
  struct Tables : VantorRFBaseDevice {
    using VantorRFBaseDevice::SetNumberOfTables;
    using VantorRFBaseDevice::VantorRFBaseDevice;
  } base(&link);
  base.SetNumberOfTables(5);
  ASSERT_TRUE(base.CreateSettingsFromFile(
      MemoryTabFile({"PRE_EN,UNUSED,1, ", "SUF_EN,UNUSED,1, ", "CODIDX,UNUSED,0, ", "DFM_EN,UNUSED,0, "})));
  ASSERT_TRUE(base.SetCurrentTableIndex(3, true));
  // The fourth value is for AIMIDX, which this device lacks. It is dropped, and reading back gives
  // HIDE_BUTTON.
  base.SetPrefixCommands(QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"));
  base.SetFormatterCommands(QStringLiteral("2"), QStringLiteral("1"));
  QString prefix, suffix, codeId, aimId, format, aux;
  base.GetPrefixCommands(prefix, suffix, codeId, aimId);
  base.GetFormatterCommands(format, aux);
  EXPECT_EQ(QStringList({prefix, suffix, codeId, aimId, format, aux}),
            QStringList({"0", "2", "1", "HIDE_BUTTON", "2", "HIDE_BUTTON"}));
  // The other tables keep the default of 1 while table 3 now holds 0.
  for (int t : {0, 2, 4}) EXPECT_EQ(base.FindSetting(QStringLiteral("PRE_EN"))->ValueIn(t), "1") << t;
  EXPECT_FALSE(base.IsAuxPortPresent());
  EXPECT_EQ(Device::GetPrefixSuffixCodeIDString(), "\\[0x80]");
}

TEST_F(DeviceFormatter, TerminalsAndDefaultsFromTheTabFile) {
  Device device(&link);
  device.m_nTables = 3;
  // The COMBOBOX row comes first and must be passed over. The spaces around PC in the second row
  // test the trimming.
  ASSERT_TRUE(device.CreateSettingsFromFile(MemoryTabFile(
      {"TERMID,COMBOBOX,PC,Any Terminal|PC", "TERMID,UNUSED,1,Any Terminal| PC |Host", "PREBK2,UNUSED, , ",
       "SUFBK2,UNUSED,990d, ", "DFMBK3,UNUSED,0000999999F10d, ", "AXPBK2,UNUSED,6241, "})));
  EXPECT_EQ(device.m_strarrayTerminalName, QStringList({"Any Terminal", "PC", "Host"}));
  EXPECT_EQ(device.m_strarrayTerminalNumber, QStringList({"000", "001", "002"}));
  EXPECT_TRUE(device.IsAuxPortPresent());
  ASSERT_EQ(device.m_ObArrayAuxPrefixSuffix.size(), 1);
  // The default "6241" is code ID 62 followed by the byte 41, the letter A.
  EXPECT_EQ(device.m_ObArrayAuxPrefixSuffix[0].GetData(), "A");
  // Back to the defaults for the current table only, then for all.
  Device::PrefixSuffixLists()[1].clear();
  Device::PrefixSuffixLists()[0].clear();
  device.DefaultDataEditCmds(false);
  // The one entry is the suffix from "990d"; the blank PREBK2 default adds none.
  EXPECT_EQ(Device::PrefixSuffixLists()[0].size(), 1);
  EXPECT_TRUE(Device::PrefixSuffixLists()[1].isEmpty());
  EXPECT_EQ(Device::FormatListsOfTables()[0].size(), 1);
  // Still one, because the auxiliary list is emptied before its defaults are loaded again.
  EXPECT_EQ(device.m_ObArrayAuxPrefixSuffix.size(), 1);
  device.DefaultDataEditCmds(true);
  for (int t = 0; t < 3; ++t) EXPECT_EQ(Device::PrefixSuffixLists()[t].size(), 1) << t;
  // Table 3 lies beyond the device's three tables, so it is cleared but not refilled.
  EXPECT_TRUE(Device::PrefixSuffixLists()[3].isEmpty());
}

TEST(DeviceFormatterPrint, FiltersStateCommandsThatACloneCodeNeedsNot) {
  QStringList commands = {"PRECA2.",  "PRE_EN1.", "PRE_EN0.", "PREBK2990d.", "AIMIDX0.",
                          "AIMIDX1.", "DFMRQD1.", "AXDCA3.",  "SUF_EN2."};
  Device::FilterPSDFCommandsForPrint(commands);
  // SUF_EN2 and AIMIDX1 survive because the filter names SUF_EN1 and AIMIDX0, value included.
  EXPECT_EQ(commands, QStringList({"PRE_EN0.", "PREBK2990d.", "AIMIDX1.", "SUF_EN2."}));
}

}  // namespace
