/*
 * Builds one configuration page from settings rows held in memory and checks the write text,
 * cloning text, printed rows, display names and typed-value check made from it. Each test that
 * needs a page makes its own Pages, so values set in one test never reach another. The control
 * records are fixed once Pages is built; later changes go into the device's settings, and the text
 * functions combine the two. Expected texts follow the row order of kPage, so moving or adding a
 * row there changes them.
 */
#include "model/config/configuration_texts.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/config/configure_page_plan.h"
#include "model/device.h"
#include "model/vantor_device_data_file.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to stand in the
// namespace of QString, which these macros open when Qt is built with one. A failed comparison
// then shows the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// One page of every kind of control the texts look at, built offline from a settings-table file.
const QByteArray kPage =
    "BEPGRD,Configure.Beeper,Beep on Good Read,CHECK,Good Read,0,1,1, ,N,N,beep.htm\n"
    "BEPFIX,Configure.Beeper,Fixed Tone,CHECK,Good Read,1,1,1, ,N,N,beep.htm\n"
    "BEPCNT,Configure.Beeper,Number of Beeps,EDIT,Good Read,1,20,1, ,N,N,beep.htm\n"
    "BEPNAM,Configure.Beeper,Tone Name,EDIT,Good Read,0,0,x, ,N,N,beep.htm\n"
    "BEPVOL,Configure.Beeper,Beeper Volume,RADIO1,None,0,3,High,Off|Low|Medium|High,N,N,beep.htm\n"
    "232PAR,Configure.Beeper,Parity,COMBOBOX,Line Settings,0,4,None,None|Even|Odd|Mark|Space,N,N,comm.htm\n"
    "PREBLK,Configure.Beeper,Prefix,BLOCK,Data Edit,0,0, , ,N,N,pre.htm\n"
    "OCRTMP,Configure.Beeper,Template,BLOCK_STRING,OCR,0,0, , ,N,N,ocr.htm\n"
    "BEPDFT,Configure.Beeper,Default Beeper Settings,DEFCMD,None,0,0, , ,N,N,beep.htm\n";

// Sizes do not matter to the texts; the plan needs some.
class FixedMetrics : public PageMetrics {
 public:
  QSize TextExtent(const QString& text) const override { return {7 * int(text.size()), 13}; }
};

// Loads the file, fills the device from it and plans the pages over both, in that order, since
// each step reads what the one before produced. The records are copied out because the plans are
// local to the constructor.
struct Pages {
  VantorDeviceDataFile file;
  std::unique_ptr<Device> device = std::make_unique<Device>();
  ControlRecords records;

  Pages() {
    file.SetupDataFile(QString(), VantorDeviceDataFile::TabFileTitles(), QStringLiteral(","));
    // EXPECT is used here because GoogleTest's ASSERT macros return from the function, which a
    // constructor does not allow; a failed load is reported and construction goes on.
    EXPECT_EQ(file.LoadData(kPage), VantorDeviceDataFile::LOAD_OK);
    device->DetermineNumberOfTables(true);
    device->CreateSettingsFromFile(file);
    SyncDeviceToFile(*device, file);
    const FixedMetrics metrics;
    const std::vector<ConfigurePagePlan> plans =
        ConfigurePagePlanner(*device, file, metrics, QStringLiteral("Data Format")).PlanAll();
    // All nine rows carry the same second field and so give a single plan, although their last
    // fields differ.
    EXPECT_EQ(plans.size(), 1U);
    for (const ConfigurePagePlan& plan : plans) {
      const std::vector<ControlInfo> page = ControlRecordsOf(plan);
      records.insert(records.end(), page.begin(), page.end());
    }
  }
  // The lookup result is dereferenced unchecked, so the mnemonic must be one of those in kPage.
  DeviceSetting& Setting(const char* mnemonic) { return *device->FindSetting(QString::fromLatin1(mnemonic)); }
  void Set(const char* mnemonic, const QString& value) { Setting(mnemonic).SetCurrentValue(*device, value); }
  ControlRecords Records() const { return records; }
};

TEST(ConfigurationTexts, TheWriteTextHasOneEntryPerGroupAndClearsBlocksFirst) {
  Pages pages;
  pages.Set("BEPCNT", QStringLiteral("7"));
  pages.Set("PREBLK", QStringLiteral("5D"));
  pages.Set("OCRTMP", QStringLiteral("ddd"));
  const SettingsText write = BuildWriteText(pages.Records(), *pages.device);
  const QString volume = pages.Setting("BEPVOL").GetCurrentValue(*pages.device);
  const QString parity = pages.Setting("232PAR").GetCurrentValue(*pages.device);
  // The volume and parity are read back rather than spelled out, so the expectation holds in
  // whatever form a list value is stored. An empty volume would weaken it to a bare mnemonic,
  // hence the stop here.
  ASSERT_FALSE(volume.isEmpty());
  // The read-only check box, the 0..0 text box and the command button give nothing; the four radio buttons one.
  EXPECT_EQ(write.text, QStringLiteral("BEPGRD1;BEPCNT7;BEPVOL") + volume + QStringLiteral(";232PAR") + parity +
                            QStringLiteral(";PREDFT;PREBLK5D;OCRTMP00;OCRTMPddd;"));
  EXPECT_TRUE(write.refused.isEmpty());
}

// Equal limits normally mark a setting as fixed, as with BEPFIX at 1..1. An option list with more
// than one entry overrules that, so both texts must look at the list as well as the limits.
TEST(ConfigurationTexts, ASwitchAnsweredAsTheListZeroOneIsWrittenAndCloned) {
  Pages pages;
  // What a device's range answer "0|1" leaves: two options, minimum = maximum = 0.
  DeviceSetting& good = pages.Setting("BEPGRD");
  good.m_strarrayList = {"0", "1"};
  good.m_nMin = good.m_nMax = 0;
  // 0 differs from the default 1 in kPage; with the default value the cloning text would leave the
  // setting out for that reason alone.
  pages.Set("BEPGRD", QStringLiteral("0"));
  EXPECT_TRUE(BuildWriteText(pages.Records(), *pages.device).text.startsWith(QStringLiteral("BEPGRD0;")));
  EXPECT_TRUE(CreateCloneCodeString(pages.Records(), *pages.device).text.contains(QStringLiteral("BEPGRD0")));
  // A single option is fixed: neither written nor cloned.
  good.m_strarrayList = {"1"};
  // The value is still 0 and still differs from the default, so the single option is what keeps
  // the entry out.
  EXPECT_FALSE(BuildWriteText(pages.Records(), *pages.device).text.contains(QStringLiteral("BEPGRD")));
  EXPECT_FALSE(CreateCloneCodeString(pages.Records(), *pages.device).text.contains(QStringLiteral("BEPGRD")));
}

TEST(ConfigurationTexts, AValueThatWouldEndOrSplitACommandIsLeftOutAndNamed) {
  Pages pages;
  // One value for each kind of breaking character: the separator, the full stop that closes a
  // command text, and a control byte. Each pass overwrites the value of the previous one.
  for (const QString& bad : {QStringLiteral("5;DEFALT"), QStringLiteral("a.b"), QStringLiteral("x\ry")}) {
    pages.Set("PREBLK", bad);
    const SettingsText write = BuildWriteText(pages.Records(), *pages.device);
    EXPECT_FALSE(write.text.contains(QStringLiteral("PREBLK"))) << write.text.toStdString();
    EXPECT_TRUE(write.text.contains(QStringLiteral("PREDFT;")));  // clearing alone is harmless
    EXPECT_EQ(write.refused, QStringList{QStringLiteral("PREBLK")});
    ASSERT_EQ(write.reasons.size(), 1);
    EXPECT_TRUE(write.reasons[0].contains(QStringLiteral("PREBLK")));
    const SettingsText clone = CreateCloneCodeString(pages.Records(), *pages.device);
    // The whole value is searched for, since the header itself contains DEFALT and a full stop.
    EXPECT_FALSE(clone.text.contains(bad));
    EXPECT_EQ(clone.refused, QStringList{QStringLiteral("PREBLK")});
  }
}

TEST(ConfigurationTexts, TheCloningTextCarriesOnlyWhatDiffersFromTheDefaults) {
  Pages pages;
  // A configuration at its defaults: the header, and the header's "." kept.
  for (DeviceSetting& s : pages.device->m_ObArraySettings) s.SetCurrentValue(*pages.device, s.m_strDefault);
  EXPECT_EQ(CreateCloneCodeString(pages.Records(), *pages.device).text, QStringLiteral("~DEFALT."));

  // A changed radio group adds one entry; a read-only check box never; the last ";" becomes ".".
  const DeviceSetting& volume = pages.Setting("BEPVOL");
  // Takes the first option unless that is the default, then the second, so the setting is sure to
  // differ from its default.
  const QString other = volume.m_strarrayList.value(0) == volume.m_strDefault ? volume.m_strarrayList.value(1)
                                                                              : volume.m_strarrayList.value(0);
  pages.Set("BEPVOL", other);
  pages.Set("BEPFIX", QStringLiteral("0"));
  pages.Set("BEPCNT", QStringLiteral("3"));
  // BEPVOL was set first but comes after BEPCNT, because entries follow page order. BEPFIX now
  // holds 0 against a default of 1 and still gives nothing, as its limits are both 1.
  EXPECT_EQ(CreateCloneCodeString(pages.Records(), *pages.device).text,
            QStringLiteral("~DEFALT.BEPCNT3;BEPVOL") + other + u'.');
}

TEST(ConfigurationTexts, PrintedRowsGiveEachKindItsRange) {
  Pages pages;
  pages.Set("BEPCNT", QStringLiteral(" 4 "));
  pages.Set("BEPNAM", QStringLiteral("tone"));
  const PrintRows rows = PreparePrintString(pages.Records(), *pages.device);
  ASSERT_EQ(rows.names.size(), rows.values.size());
  ASSERT_EQ(rows.names.size(), rows.ranges.size());
  // An unknown name gives an empty list, so the comparison fails cleanly instead of indexing with
  // -1.
  const auto row = [&](const QString& name) {
    const qsizetype i = rows.names.indexOf(name);
    return i < 0 ? QStringList() : QStringList{rows.values[i], rows.ranges[i]};
  };
  // A printed name is the group text followed by the control text; a control in group "None", such
  // as Beeper Volume below, prints its own text alone.
  EXPECT_EQ(row(QStringLiteral("Good Read Beep on Good Read")), (QStringList{"1", "0-1"}));
  EXPECT_EQ(row(QStringLiteral("Good Read Number of Beeps")), (QStringList{"4", "1-20"}));
  EXPECT_EQ(row(QStringLiteral("Good Read Tone Name")), (QStringList{"tone", ""}));  // minimum equals maximum
  // The radio group prints one row: the checked option's, with every option.
  const DeviceSetting& volume = pages.Setting("BEPVOL");
  EXPECT_EQ(rows.names.count(QStringLiteral("Beeper Volume")), 1);
  EXPECT_EQ(row(QStringLiteral("Beeper Volume")),
            (QStringList{volume.GetCurrentValue(*pages.device), volume.m_strarrayList.join(QStringLiteral(", "))}));
  // Lists, blocks and buttons are not printed.
  EXPECT_FALSE(rows.names.join(u'|').contains(QStringLiteral("Parity")));
  // The names are joined so that a label is also found inside a longer name with its group text in
  // front.
  EXPECT_FALSE(rows.names.join(u'|').contains(QStringLiteral("Prefix")));
}

TEST(ConfigurationTexts, ErrorEntriesAreShownByTheirControlsNames) {
  Pages pages;
  const ControlRecords records = pages.Records();
  EXPECT_EQ(GetDisplayString(records, *pages.device, QStringLiteral("BEPCNT")),
            QStringLiteral("Good Read Number of Beeps"));
  EXPECT_EQ(GetDisplayString(records, *pages.device, QStringLiteral("BEPVOL")), QStringLiteral("Beeper Volume"));
  EXPECT_EQ(GetDisplayString(records, *pages.device, QStringLiteral("Group Table  0")),
            QStringLiteral("Group Table  0"));
}

// The range binds text boxes whose limits differ: the whole text must be a number within them, so
// even a leading space is refused. With equal limits any text passes, and for blocks just
// emptiness is tested, which is why "5D0D" passes under 0..255.
TEST(ConfigurationTexts, TypedValuesAreCheckedAgainstTheRange) {
  DeviceSetting byte;
  byte.m_nMin = 0;
  byte.m_nMax = 255;
  DeviceSetting fixed;
  fixed.m_nMin = fixed.m_nMax = 3;
  struct Case {
    int kind;
    const DeviceSetting* setting;
    const char* text;
    TypedValue expected;
  } cases[] = {
      {CTRL_TEXT_BOX, &byte, "", TypedValue::Empty},
      {CTRL_TEXT_BOX, &byte, "0", TypedValue::Accepted},
      {CTRL_TEXT_BOX, &byte, "255", TypedValue::Accepted},
      {CTRL_TEXT_BOX, &byte, "300", TypedValue::OutOfRange},
      {CTRL_TEXT_BOX, &byte, "-1", TypedValue::OutOfRange},
      {CTRL_TEXT_BOX, &byte, "12a", TypedValue::OutOfRange},
      {CTRL_TEXT_BOX, &byte, " 12", TypedValue::OutOfRange},
      {CTRL_TEXT_BOX, &byte, "99999999999999999999", TypedValue::OutOfRange},  // more than 64 bits
      {CTRL_TEXT_BOX, &fixed, "anything", TypedValue::Accepted},               // read-only setting
      {CTRL_BLOCK, &byte, "5D0D", TypedValue::Accepted},
      {CTRL_BLOCK_STRING, &byte, "", TypedValue::Empty},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckTypedValue(c.kind, *c.setting, QString::fromLatin1(c.text)), c.expected) << c.text;
  }
  // The spacing is part of the expected text: one space before the minimum, two on either side of
  // "and", one at the end.
  EXPECT_EQ(RangeMessage(byte), QStringLiteral("Please enter a value between 0  and  255 "));
}

}  // namespace
