// The simulated device reads the program's data set with its own reader; these tests hold the two readers to the
// same rows, so that device and program agree on every product's settings by construction.
#include "tests/devsim/product_files.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "model/vantor_device_data_file.h"

namespace devsim {
namespace {

// Brings Qt text back to one byte per character, the form in which the device's reader keeps the
// bytes of the file.
std::string Latin1(const QString& text) {
  return text.toLatin1().toStdString();
}

TEST(ProductFiles, SplitsRowsByTheDataFileRules) {
  struct Case {
    const char* row;
    std::size_t columns;
    std::optional<std::vector<std::string>> fields;
  };
  // In the fourth row columns 0 and 3 lose their inner blanks and become "TYPE", while column 2 is
  // only trimmed and stays "T Y P E". The last row has nothing after its second comma, so the
  // third field is missing.
  const Case cases[] = {
      {"a,b,c", 2, std::vector<std::string>{"a", "b,c"}},
      {"a,,c", 3, std::nullopt},
      {"a, ,c", 3, std::vector<std::string>{"a", "", "c"}},
      {" T Y P E ,x, T Y P E , T Y P E ,y", 5, std::vector<std::string>{"TYPE", "x", "T Y P E", "TYPE", "y"}},
      {"a,b,", 3, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(SplitRow(cases[i].row, cases[i].columns), cases[i].fields);
  }
}

TEST(ProductFiles, DeviceAndProgramReadTheSameProductsAndSettings) {
  const std::string folder = DataSetFolder();
  const auto products = LoadProductList(folder + "/kddevfil.dat");
  ASSERT_TRUE(products.has_value()) << folder;
  // A lower bound, so that two readers which both find nothing cannot agree by accident.
  ASSERT_GE(products->size(), 4u);

  VantorDeviceDataFile list(QString::fromStdString(folder + "/kddevfil.dat"), VantorDeviceDataFile::DeviceListTitles(),
                            ",");
  ASSERT_EQ(list.LoadData(), VantorDeviceDataFile::LOAD_OK);
  // Rows are paired by index from here on, so both readers must also skip the same lines. One
  // extra row on either side would shift every later comparison.
  ASSERT_EQ(list.GetNumTableEntries(), static_cast<int>(products->size()));

  for (std::size_t p = 0; p < products->size(); ++p) {
    const ProductRow& product = (*products)[p];
    SCOPED_TRACE(product.productId);
    QString programId;
    ASSERT_TRUE(list.GetItem(static_cast<int>(p), "ProdID", programId));
    EXPECT_EQ(Latin1(programId), product.productId);

    // Each product's settings table is found by its productId, so the device list has to be read
    // first.
    const auto settings = LoadSettingsTable(folder + "/" + product.productId + ".dat");
    ASSERT_TRUE(settings.has_value());
    EXPECT_GE(settings->size(), 100u);

    VantorDeviceDataFile table(QString::fromStdString(folder + "/" + product.productId + ".dat"),
                               VantorDeviceDataFile::TabFileTitles(), ",");
    ASSERT_EQ(table.LoadData(), VantorDeviceDataFile::LOAD_OK);
    ASSERT_EQ(table.GetNumTableEntries(), static_cast<int>(settings->size()));
    for (std::size_t r = 0; r < settings->size(); ++r) {
      const SettingRow& s = (*settings)[r];
      QStringList fields;
      ASSERT_TRUE(table.GetRow(static_cast<int>(r), fields));
      // Listed in the order of the file's columns, because entry k is compared with the program's
      // field k. Entry 10 is the program's own text and only keeps the later entry in place.
      const std::vector<std::string> device = {s.command,
                                               s.node,
                                               s.control,
                                               s.type,
                                               s.group,
                                               s.min,
                                               s.max,
                                               s.defaultValue,
                                               s.groupList,
                                               s.secured,
                                               Latin1(fields[10]),  // kept as a flag: compared below
                                               s.helpId};
      ASSERT_EQ(fields.size(), static_cast<qsizetype>(device.size()));
      for (std::size_t k = 0; k < device.size(); ++k) EXPECT_EQ(Latin1(fields[k]), device[k]) << s.command << " #" << k;
      // The device keeps a bool where the program keeps text; only an exact "Y" counts as true.
      EXPECT_EQ(s.sameAllTables, fields[10] == QLatin1String("Y")) << s.command;
    }
  }
}

}  // namespace
}  // namespace devsim
