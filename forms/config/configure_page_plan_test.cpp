/*
 * Tests the page planner on plans alone, without building a page. Small tables written as text are
 * loaded by TabFile, turned into a device by OfflineDevice and planned by Plan with fixed
 * character sizes, so positions can be checked as exact numbers. Two tests address helpers
 * directly: the mapping of option labels and the comparison of radio values. The last one swaps in
 * real font measurements and puts every product of the data set through the shared soundness
 * check.
 */
#include "model/config/configure_page_plan.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QSet>

#include <memory>

#include "forms/config/configure_page_checks.h"
#include "forms/config/font_page_metrics.h"
#include "model/config/control_info.h"
#include "model/device.h"
#include "model/vantor_device_data_file.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

// Every character 10 wide and 16 high, so sizes in the cases below can be followed by hand.
class FixedMetrics : public PageMetrics {
 public:
  // "Three" measures 50 by 16. Only the text extent is replaced; the minimum control sizes stay
  // those of the base class.
  QSize TextExtent(const QString& text) const override { return {10 * int(text.size()), 16}; }
};

VantorDeviceDataFile TabFile(const QByteArray& rows) {
  VantorDeviceDataFile file;
  file.SetupDataFile(QString(), VantorDeviceDataFile::TabFileTitles(), QStringLiteral(","));
  // The rows are parsed from the byte array, so a test needs no file on disk.
  EXPECT_EQ(file.LoadData(rows), VantorDeviceDataFile::LOAD_OK);
  return file;
}

std::unique_ptr<Device> OfflineDevice(const VantorDeviceDataFile& file) {
  auto device = std::make_unique<Device>();
  // The settings are created from the table before the sync runs on them. No device name is set
  // here.
  device->CreateSettingsFromFile(file);
  SyncDeviceToFile(*device, file);
  return device;
}

std::vector<ConfigurePagePlan> Plan(const VantorDeviceDataFile& file, const Device& device) {
  const FixedMetrics metrics;
  return ConfigurePagePlanner(device, file, metrics, QStringLiteral("Data Formatter Wizard")).PlanAll();
}

TEST(ConfigurePagePlan, TreeItemsFollowNodeRuns) {
  // Node A returns after B, so there are three runs and not two nodes: rows 0 and 1, row 2, and
  // row 3. A change of node name from one row to the next starts a new item.
  const VantorDeviceDataFile file = TabFile(
      "AAAAA1,Configure.A,One,CHECK,None,0,1,0, ,N,N,a.htm\n"
      "AAAAA2,Configure.A,Two,CHECK,None,0,1,0, ,N,N,a.htm\n"
      "BBBBB1,Configure.B,Three,CHECK,None,0,1,0, ,N,N,b.htm\n"
      "AAAAA3,Configure.A,Four,CHECK,None,0,1,0, ,N,N,a.htm\n");
  const std::vector<TreeItem> items = ConfigurePagePlanner::DetermineTreeInfo(file);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].rowCount, 2);
  EXPECT_EQ(items[1].firstRow, 2);
  EXPECT_EQ(items[2].node, "Configure.A");
  EXPECT_EQ(items[2].firstRow, 3);
  const auto device = OfflineDevice(file);
  const auto pages = Plan(file, *device);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[2].node, "Configure.A");
  // Row 3 is the row in the whole file, although it is the first one on its page.
  EXPECT_EQ(PlannedRows(pages[2]), std::vector<int>{3});
}

TEST(ConfigurePagePlan, RowsThatGetNoControlTakeNoRoom) {
  // A node of UNUSED rows gives no page; a secured "S" row and a row without a setting get no control.
  const VantorDeviceDataFile file = TabFile(
      "UUUUU1,Configure.Hidden,One,UNUSED,None,0,1,0, ,N,N,h.htm\n"
      "UUUUU2,Configure.Hidden,Two,UNUSED,None,0,1,0, ,N,N,h.htm\n"
      "SSSSS1,Configure.Page,Secret,CHECK,G,0,1,0, ,S,N,p.htm\n"
      "YYYYY1,Configure.Page,Shown Y,CHECK,G,0,1,0, ,Y,N,p.htm\n"
      "NNNNN1,Configure.Page,Shown N,CHECK,G,0,1,0, ,N,N,p.htm\n"
      "LIMITS,Configure.Page,Fixed,CHECK,G,1,1,1, ,N,N,p.htm\n");
  auto device = OfflineDevice(file);
  // A row whose setting the device does not have.
  device->m_ObArraySettings.removeAt(device->GetSettingsTableIndex(QStringLiteral("NNNNN1")));
  const auto pages = Plan(file, *device);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].node, "Configure.Page");
  EXPECT_EQ(PlannedRows(pages[0]), (std::vector<int>{3, 5}));
  // The group's box starts at the page's corner although its first row has no control.
  EXPECT_EQ(pages[0].groups[0].m_oBox.topLeft(), QPoint(8, 8));
  // The first control stands 12 right of and 20 below the corner of the group's box: 8 + 12 = 20
  // and 8 + 20 = 28. The hidden row before it adds nothing.
  EXPECT_EQ(pages[0].controls[0].geometry.rect.topLeft(), QPoint(20, 28));
  // A check box whose minimum equals its maximum is shown disabled.
  EXPECT_FALSE(pages[0].controls[0].readOnly);
  EXPECT_TRUE(pages[0].controls[1].readOnly);
}

TEST(ConfigurePagePlan, UntitledRowsAreGroupsOfTheirOwn) {
  const VantorDeviceDataFile file = TabFile(
      "CCCCC1,Configure.P,One,CHECK,None,0,1,0, ,N,N,p.htm\n"
      "CCCCC2,Configure.P,Two,CHECK,None,0,1,0, ,N,N,p.htm\n");
  // The temporary device lives until the end of this statement, which is long enough for planning;
  // the pages are read after it is gone.
  const auto pages = Plan(file, *OfflineDevice(file));
  ASSERT_EQ(pages[0].groups.size(), 2u);
  EXPECT_FALSE(pages[0].groups[0].titled);
  // QRect::bottom() is the last pixel inside, so bottom() + 1 is the first free one and a gap of
  // 20 follows. A box at y 8 with height 16 ends at 23, and the next one would start at 44.
  EXPECT_EQ(pages[0].groups[1].m_oBox.y(), pages[0].groups[0].m_oBox.bottom() + 1 + 20);
}

TEST(ConfigurePagePlan, ControlsByType) {
  const VantorDeviceDataFile file = TabFile(
      "RADIO1,Configure.P,Mode,RADIO2,None,0,3,Two,One|N/A|Two|Three,N,N,mode.htm\n"
      "COMBO1,Configure.P,Speed,COMBOBOX,Line,0,2,Slow,Slow|Fast|Medium,N,N,p.htm\n"
      "EDIT01,Configure.Data Format,Count,EDIT,Values,0,255,7, ,N,N,p.htm\n"
      "EDITRO,Configure.Data Format,Serial,EDIT_READONLY,Values,0,99,ABC123, ,N,N,p.htm\n"
      "BLOCK1,Configure.Data Format,Message,BLOCK_STRING,Values,0,0,NR, ,N,N,p.htm\n"
      "DEFCMD,Configure.Data Format,Defaults,DEFCMD,Values,0,0, , ,N,N,p.htm\n");
  const auto pages = Plan(file, *OfflineDevice(file));
  ASSERT_EQ(pages.size(), 2u);
  const PlannedControl& radio = pages[0].controls[0];
  EXPECT_EQ(radio.ctrlType, CTRL_GROUP_BOX);
  EXPECT_EQ(radio.layout.buttons, (QStringList{"One", "Two", "Three"}));
  // N/A at position 1 gets no button, so the three buttons stand for options 0, 2 and 3. This
  // index, not the button's own position, picks the value in the setting's list.
  EXPECT_EQ(radio.radioOptionIndex, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(radio.DisplayText(), "Mode");
  const PlannedControl& combo = pages[0].controls[1];
  EXPECT_EQ(combo.layout.labels, (QStringList{"Fast", "Medium", "Slow"}));
  // The labels are sorted for display, and this leads back to the file's order: Fast was at 1,
  // Medium at 2 and Slow at 0.
  EXPECT_EQ(combo.comboLabelIndex, (std::vector<int>{1, 2, 0}));
  // A named group goes before the control's own name. The radio row above has the group None and
  // shows just "Mode".
  EXPECT_EQ(combo.DisplayText(), "Line Speed");

  const ConfigurePagePlan& data = pages[1];
  EXPECT_EQ(data.controls[0].ctrlType, CTRL_TEXT_BOX);
  EXPECT_EQ(data.controls[0].layout.valueText, "255");  // sized for the largest value
  EXPECT_EQ(data.controls[0].treeNodeName, "Data Format");
  EXPECT_TRUE(data.controls[1].readOnly);
  EXPECT_EQ(data.controls[1].layout.valueText, "ABC123");  // sized for the value it shows
  EXPECT_FALSE(data.controls[2].readOnly);                 // a block is never read-only
  // A block is measured with 20 wide letters and not with its value NR.
  EXPECT_EQ(data.controls[2].layout.valueText, QString(20, u'W'));
  EXPECT_EQ(data.controls[3].buttonType, "DEFCMD");
  // The data-formatter box stands below the last group, its button inside it.
  ASSERT_TRUE(data.dataFormatterBox);
  EXPECT_FALSE(pages[0].dataFormatterBox);
  EXPECT_GT(data.dataFormatterFrame.top(), data.groups.back().frame.bottom());
  EXPECT_TRUE(data.dataFormatterFrame.contains(data.dataFormatterButton));
  EXPECT_TRUE(QRect(QPoint(0, 0), data.extent).contains(data.dataFormatterFrame));
}

TEST(ConfigurePagePlan, OnlineLabelsFollowTheDevicesOptions) {
  Device device;
  device.GetDeviceName().SetName(QStringLiteral("KD31201234-005"));  // an identified device is online
  ASSERT_FALSE(device.GetDeviceName().IsOffline());
  // Adds a setting whose option list holds the values the device offers; the labels have to come
  // out one for each option, in the same order.
  const auto add = [&](const char* mnemonic, QStringList options) {
    DeviceSetting setting;
    setting.m_strCmd = QLatin1String(mnemonic);
    setting.m_nMin = setting.m_nMax = 0;
    setting.m_strarrayList = options;
    device.m_ObArraySettings.append(setting);
  };
  add("LEVEL1", {"0", "2"});
  add("232PAR", {"N", "E", "O"});
  add("SCNLED", {"HIGH", "OFF"});
  add("232BDR", {"9600", "115200"});
  add("LETTER", {"A", "1", "7"});
  // For LEVEL1 the numbers 0 and 2 pick labels by position, so Half drops out. For 232PAR the
  // letters lead to the labels None, Even and Odd. SCNLED needs Low for OFF, although Medium
  // stands at position 1. For 232BDR the device's own rates replace the table's labels.
  const struct {
    const char* mnemonic;
    const char* groupList;
    QStringList labels;
  } cases[] = {
      {"LEVEL1", "Off|Half|Full", {"Off", "Full"}},
      {"232PAR", "None|Even|Odd|Mark|Space", {"None", "Even", "Odd"}},
      {"SCNLED", "High|Medium|Low", {"High", "Low"}},
      {"232BDR", "300|600", {"9600", "115200"}},
      // An option without a label of its own shows its value, so labels and values stay parallel.
      {"LETTER", "Zero|One", {"A", "One", "7"}},
  };
  for (const auto& c : cases) {
    QStringList labels;
    MapGroupOptions(QLatin1String(c.mnemonic), QLatin1String(c.groupList), device, labels);
    EXPECT_EQ(labels, c.labels) << c.mnemonic;
  }
  QStringList offline;
  Device offlineDevice;
  // This device has no LEVEL1 setting to choose by, so all the table's labels come back, trimmed.
  // N/A stays in the list, which keeps the positions of the labels behind it.
  MapGroupOptions(QStringLiteral("LEVEL1"), QStringLiteral(" Off | N/A |Full"), offlineDevice, offline);
  EXPECT_EQ(offline, (QStringList{"Off", "N/A", "Full"}));
}

TEST(ConfigurePagePlan, RadioValuesCompareAsTextFirst) {
  // Text is compared first and whole numbers second: "8" and "08" differ as text but are both 8.
  // An empty value is no number and must not pass for 0, while the blank in " 3" does no harm.
  const struct {
    const char* current;
    const char* option;
    bool match;
  } cases[] = {
      {"E", "E", true},     // a letter-valued setting
      {"0", "E", false},    // a letter never matches the number 0
      {"8", "08", true},    // numbers compare as numbers
      {"000", "0", true},   // whichever side has the leading zeros
      {"007", "8", false},  //
      {" 3", "3", true},    //
      {"3", "4", false},    //
      {"", "0", false},     //
      {"1", "1.5", false},  // an option that is no whole number only matches as text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RadioOptionMatches(QLatin1String(c.current), QLatin1String(c.option)), c.match)
        << c.current << " / " << c.option;
  }
}

// --- every product of the data set -----------------------------------------------------------------------------------

TEST(ConfigurePagePlan, EveryProductOfTheDataSetOffline) {
  // One metrics object serves all products, so a text that recurs is measured once and then comes
  // from its cache.
  const FontPageMetrics metrics(QFont(QStringLiteral("Microsoft Sans Serif"), 8));
  const QStringList ids = DataSetProductIds();
  ASSERT_FALSE(ids.isEmpty());
  for (const QString& id : ids) {
    VantorDeviceDataFile file;
    file.SetupDataFile(VantorDeviceDataFile::TabFilePath(DataSetHome(), id), VantorDeviceDataFile::TabFileTitles(),
                       QStringLiteral(","));
    // An unreadable table ends the whole test, while the EXPECT checks further down let the loop
    // go on to the next product.
    ASSERT_EQ(file.LoadData(), VantorDeviceDataFile::LOAD_OK) << id.toStdString();
    const auto device = OfflineDevice(file);
    const ConfigurePagePlanner planner(*device, file, metrics, QStringLiteral("Data Formatter Wizard"));
    const std::vector<ConfigurePagePlan> pages = planner.PlanAll();

    // Every row that should get a control is on exactly one page, in file order.
    QSet<int> expected;
    for (int row = 0; row < file.GetNumTableEntries(); ++row) {
      QString command, type, secured;
      file.GetItem(row, QStringLiteral("Command"), command);
      file.GetItem(row, QStringLiteral("Type"), type);
      file.GetItem(row, QStringLiteral("Secured"), secured);
      // The expected rows are worked out from the file, independently of the planner: the device
      // has the setting, the type is not UNUSED, and Secured is exactly Y or N.
      if (device->GetSettingsTableIndex(command) >= 0 && type != QLatin1String("UNUSED") &&
          (secured == QLatin1String("Y") || secured == QLatin1String("N"))) {
        expected.insert(row);
      }
    }
    QSet<int> planned;
    int dataFormatPages = 0;
    for (const ConfigurePagePlan& page : pages) {
      // Checked before the page's rows are added, so a row claimed by two pages is reported by
      // number. The comparison of the sets below could not tell, as a set drops duplicates.
      for (int row : PlannedRows(page)) EXPECT_FALSE(planned.contains(row)) << id.toStdString() << " row " << row;
      for (int row : PlannedRows(page)) planned.insert(row);
      dataFormatPages += page.dataFormatterBox ? 1 : 0;
      ExpectPlanSound(page, id.toStdString());
    }
    EXPECT_EQ(planned, expected) << id.toStdString();
    // A product without a data formatter box fails, and so does one with two.
    EXPECT_EQ(dataFormatPages, 1) << id.toStdString();
  }
}

}  // namespace
