/*
 * Tests saving and loading of whole configuration files, the description stream followed by the
 * device stream. Models built from the product data files are saved, loaded and compared field by
 * field, and the stored member names are checked with the generic reader. Hand-assembled device
 * streams cover forms the serializer does not write and values the loader has to refuse. Two tests
 * also watch the prefix/suffix and format lists, which are static and shared by all device
 * objects: a refused file must leave them alone, and a successful load must rebuild them.
 */
#include "model/dcf/configuration_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "model/dcf/dcf_names.h"
#include "model/dcf/device_serializer.h"
#include "model/dcf/nrbf_reader.h"
#include "model/dcf/nrbf_writer.h"
#include "model/device.h"
#include "model/vantor_device.h"
#include "model/vantor_device_data_file.h"

// Kept in the global namespace, where QString lives, because the test framework looks the printer
// up by its argument's namespace.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// The data folder is located through the environment variable IMVARA_SOURCE_DIR. Without it the
// path starts at "/data", and the LoadData checks of the callers report the failure.
QString dataFile(const QString& name) {
  return qEnvironmentVariable("IMVARA_SOURCE_DIR") + QStringLiteral("/data/config/dat files/") + name;
}

struct Product {
  QString prodId;
  DeviceRuntimeClass cls;
};

// Every product of the data set with the class its row names.
QList<Product> products() {
  VantorDeviceDataFile list(dataFile("kddevfil.dat"), VantorDeviceDataFile::DeviceListTitles(), QStringLiteral(","));
  EXPECT_EQ(list.LoadData(), 0);
  QList<Product> out;
  for (int row = 0; row < list.GetNumTableEntries(); ++row) {
    QString prodId, cls;
    list.GetItem(row, QStringLiteral("ProdID"), prodId);
    list.GetItem(row, QStringLiteral("Runtime Class"), cls);
    const QMap<QString, DeviceRuntimeClass> classes = {{"Device", DeviceRuntimeClass::Device},
                                                       {"ImageDevice", DeviceRuntimeClass::ImageDevice},
                                                       {"VantorDevice", DeviceRuntimeClass::VantorDevice},
                                                       {"VantorRFBaseDevice", DeviceRuntimeClass::VantorRFBaseDevice}};
    // The name is checked first because value() returns a default for an unknown key, which would
    // pass off a new class name in the data as a known class. The expectation does not end the
    // loop, so all unknown names are reported in one run.
    EXPECT_TRUE(classes.contains(cls)) << cls.toStdString();
    out.append({prodId, classes.value(cls)});
  }
  // An empty list would let the round-trip test pass without comparing a single model.
  EXPECT_FALSE(out.isEmpty());
  return out;
}

// A model of the product as the program builds it offline, with every field set away from its default.
std::unique_ptr<Device> offlineModel(const Product& p) {
  auto device = CreateDevice(p.cls);
  VantorDeviceDataFile tab(dataFile(p.prodId + ".dat"), VantorDeviceDataFile::TabFileTitles(), QStringLiteral(","));
  EXPECT_EQ(tab.LoadData(), 0) << p.prodId.toStdString();
  device->GetDeviceName().SetProdID(p.prodId);
  device->DetermineNumberOfTables(true);
  device->CreateSettingsFromFile(tab);
  device->SetCommPort("/dev/ttyUSB0");
  device->m_nCurrentTable = 2;
  device->m_nSynSpecRev = 0xFEFF;
  device->m_bUseCts = true;
  device->m_nDeviceType = 3;
  PreSufEntry aux;
  aux.SetIsAPrefix(true);
  aux.SetSymbology("All Symbologies");
  aux.SetData("AUX[ CR]", "[", "]");
  // The same entry twice makes each of its strings occur again in the stream, so this model has
  // repeats to be written either as references or in full.
  device->m_ObArrayAuxPrefixSuffix = {aux, aux};
  FormatKeyEntry format;
  format.SetTermID("000");
  format.SetSymbology("Code 128");
  format.SetCodeLength("9999");
  format.SetPrimary(1);
  format.SetData("{F1}", "[", "]");
  device->m_ObArrayAuxFormat = {format};
  if (!device->m_ObArraySettings.isEmpty()) {
    device->m_ObArraySettings[0].m_bDefaultModified = true;
    // Table index 8 is the last of the nine, so a per-table list that lost its tail in writing or
    // reading would show up in the comparison.
    device->m_ObArraySettings[0].SetValueIn(8, QStringLiteral("in the ninth table"));
  }
  // The cast is null for products whose class does not derive from VantorDevice; those have no
  // firmware size to set.
  if (auto* vantor = dynamic_cast<VantorDevice*>(device.get())) vantor->m_FirmWareFileSize = 123456;
  return device;
}

// Compares the fields that are stored, and the class name as well, since loading has to recreate
// the same runtime class and not just a Device with equal contents.
void expectSameModel(const Device& a, const Device& b) {
  EXPECT_STREQ(a.ClassName(), b.ClassName());
  EXPECT_EQ(a.m_strCommPort, b.m_strCommPort);
  // A null and an empty QString compare equal, so the line above cannot tell them apart. The file
  // stores them differently, and a port that was never set has to come back as null.
  EXPECT_EQ(a.m_strCommPort.isNull(), b.m_strCommPort.isNull());
  EXPECT_EQ(a.m_ObArraySettings.size(), b.m_ObArraySettings.size());
  EXPECT_TRUE(a.m_ObArraySettings == b.m_ObArraySettings);
  EXPECT_TRUE(a.m_ObArrayAuxPrefixSuffix == b.m_ObArrayAuxPrefixSuffix);
  EXPECT_TRUE(a.m_ObArrayAuxFormat == b.m_ObArrayAuxFormat);
  EXPECT_EQ(a.m_strarrayTerminalNumber, b.m_strarrayTerminalNumber);
  EXPECT_EQ(a.m_strEORCharacter, b.m_strEORCharacter);
  EXPECT_EQ(a.m_strarraySymbolName, b.m_strarraySymbolName);
  EXPECT_EQ(a.m_strarrayCodeID, b.m_strarrayCodeID);
  EXPECT_EQ(a.m_strarrayTerminalName, b.m_strarrayTerminalName);
  EXPECT_EQ(a.m_nCurrentTable, b.m_nCurrentTable);
  EXPECT_EQ(a.m_nTables, b.m_nTables);
  EXPECT_EQ(a.m_bDataEditWizardMode, b.m_bDataEditWizardMode);
  EXPECT_EQ(a.m_bNewCodeIdSupport, b.m_bNewCodeIdSupport);
  EXPECT_EQ(a.m_nDeviceType, b.m_nDeviceType);
  const DeviceName& na = a.GetDeviceName();
  const DeviceName& nb = b.GetDeviceName();
  EXPECT_EQ(na.GetBaseNumberString(), nb.GetBaseNumberString());
  EXPECT_EQ(na.GetRevNumber(), nb.GetRevNumber());
  EXPECT_EQ(na.GetDeviceIndex(), nb.GetDeviceIndex());
  EXPECT_EQ(na.GetDeviceID(), nb.GetDeviceID());
  EXPECT_EQ(na.GetProdIDString(), nb.GetProdIDString());
  EXPECT_EQ(a.m_nSynSpecRev, b.m_nSynSpecRev);
  EXPECT_EQ(a.m_bUseCts, b.m_bUseCts);
  const auto* va = dynamic_cast<const VantorDevice*>(&a);
  const auto* vb = dynamic_cast<const VantorDevice*>(&b);
  // Both models must be on the same side of the cast before either pointer is used. The assertion
  // leaves this helper when they are not, so `vb` is valid wherever `va` is.
  ASSERT_EQ(va == nullptr, vb == nullptr);
  if (va) {
    EXPECT_EQ(va->m_FirmWareFileSize, vb->m_FirmWareFileSize);
  }
}

// The member names of the device object's class record, read back with the generic reader.
QStringList deviceMembers(const QByteArray& file) {
  // The first read is needed for its end offset alone: the device stream starts exactly where the
  // description stream stops.
  qsizetype end = 0;
  EXPECT_TRUE(nrbf::Reader::ReadStream(file, 0, &end));
  const auto graph = nrbf::Reader::ReadStream(file, end);
  EXPECT_TRUE(graph);
  // The expectation above does not leave the function, so a graph that could not be read has to be
  // caught here before it is dereferenced.
  if (!graph) return {};
  return graph->ClassOf(*graph->AsClass(nrbf::Value::Ref(graph->RootId()))).memberNames;
}

// Gives each test its own temporary folder, which is removed with the fixture, so file names can
// repeat between tests.
class ConfigurationFile : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return m_dir.filePath(name); }
  QString write(const QString& name, const QByteArray& bytes) {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path(name);
  }
  // Returns the raw bytes, for checks on the stored form that a load would hide.
  static QByteArray read(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  QTemporaryDir m_dir;
};

TEST_F(ConfigurationFile, RoundTripsEveryDeviceClassOfTheDataSetExactly) {
  for (const Product& p : products()) {
    SCOPED_TRACE(p.prodId.toStdString());
    const auto device = offlineModel(p);
    // Guards the strength of the test: without settings, neither the nested setting records nor
    // the value in the ninth table would be covered.
    ASSERT_FALSE(device->m_ObArraySettings.isEmpty());
    const QString file = path(p.prodId + ".dcf");
    QString error;
    ASSERT_TRUE(dcf::SaveConfiguration(file, ConfigurationFileInfo("Bench setup\r\nline 2"), *device, &error))
        << error.toStdString();

    // The first pass loads the bytes SaveConfiguration wrote. The second joins the two serialized
    // streams by hand with the reference option off, so the reader is shown not to depend on how
    // repeated strings are stored.
    for (const bool referRepeats : {true, false}) {
      // The same model with every repeated string written in full reads back alike.
      const QByteArray bytes = referRepeats ? read(file)
                                            : ConfigurationFileInfo("Bench setup\r\nline 2").Serialize() +
                                                  DeviceSerializer::Serialize(*device, false);
      auto loaded = dcf::LoadConfiguration(write("check.dcf", bytes), &error);
      ASSERT_TRUE(loaded) << error.toStdString();
      EXPECT_EQ(loaded->info.m_strFileDescription, "Bench setup\r\nline 2");
      expectSameModel(*device, *loaded->device);
    }

    // The members in the order and with the names other readers of these files expect.
    const QStringList members = deviceMembers(read(file));
    // These 17 members are shared by all four classes. The comparison is on ordered lists, so
    // moving a member in the serializer fails here even though loading by name would still work.
    const QStringList common = {"m_strCommPort",
                                "m_ObArraySettings",
                                "m_ObArrayAuxPrefixSuffix",
                                "m_ObArrayAuxFormat",
                                "m_strarrayTerminalNumber",
                                "m_strEORCharacter",
                                "m_strarraySymbolName",
                                "m_strarrayCodeID",
                                "m_strarrayTerminalName",
                                "m_nCurrentTable",
                                "m_nTables",
                                "m_bDataEditWizardMode",
                                "m_bNewCodeIdSupport",
                                "m_nDeviceType",
                                "m_pDeviceName",
                                "m_nSynSpecRev",
                                "m_bUseCts"};
    // The firmware size stands first under its plain name in the class that declares it, and last
    // under the qualified name in the class that inherits it. The other two classes must not have
    // it at all.
    switch (p.cls) {
      case DeviceRuntimeClass::Device:
      case DeviceRuntimeClass::ImageDevice:
        EXPECT_EQ(members, common);
        break;
      case DeviceRuntimeClass::VantorDevice:
        EXPECT_EQ(members, QStringList{"m_FirmWareFileSize"} + common);
        break;
      case DeviceRuntimeClass::VantorRFBaseDevice:
        EXPECT_EQ(members, common + QStringList{"VantorDevice+m_FirmWareFileSize"});
        break;
    }
  }
}

TEST_F(ConfigurationFile, NewModelWritesNullPortAndEmptyDescription) {
  Device device;
  const QString file = path("new.dcf");
  ASSERT_TRUE(dcf::SaveConfiguration(file, ConfigurationFileInfo(), device));
  const auto preview = dcf::PreviewDescription(file);
  EXPECT_EQ(preview.status, dcf::DescriptionPreview::Status::Read);
  EXPECT_EQ(preview.description, "");

  qsizetype end = 0;
  const QByteArray bytes = read(file);
  // Supplies the offset of the device stream, which the next read starts from.
  ASSERT_TRUE(nrbf::Reader::ReadStream(bytes, 0, &end));
  const auto graph = nrbf::Reader::ReadStream(bytes, end);
  ASSERT_TRUE(graph);
  const auto* root = graph->AsClass(nrbf::Value::Ref(graph->RootId()));
  // Looks at the stored member itself: a check on the loaded device alone could not tell a null in
  // the file from a member that is missing, as both would leave the port null.
  EXPECT_TRUE(graph->Member(*root, u"m_strCommPort")->isNull());

  const auto loaded = dcf::LoadConfiguration(file);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->device->GetCommPort().isNull());
  expectSameModel(device, *loaded->device);
}

// A device stream assembled member by member, for the forms our writer does not produce.
QByteArray deviceStream(const QString& library, std::vector<nrbf::OutMember> members,
                        const QString& className = dcf::kDeviceClass) {
  return ConfigurationFileInfo("d").Serialize() +
         nrbf::Writer::WriteStream(nrbf::OutObject::Class(className, library, std::move(members)));
}

// Gives an integer member the declared type and the value that match, so that a case which uses it
// can only be refused for the number it holds.
nrbf::OutMember int32Member(const char* name, int value) {
  return {name,
          {nrbf::BinaryType::Primitive, nrbf::PrimitiveType::Int32},
          nrbf::OutValue::Of(nrbf::Primitive::Int32(value))};
}

TEST_F(ConfigurationFile, ReadsWhatOtherWritersMayWrite) {
  // A terminal list whose last element is a 32-bit integer, a library of another version, members missing,
  // a member the model does not know, and bytes after the second stream.
  auto items = nrbf::OutObject::ObjectArray(
      8, {nrbf::OutValue::String("001"), nrbf::OutValue::String("002"), nrbf::OutValue::Of(nrbf::Primitive::Int32(3))});
  // The array has room for 8 elements and `_size` is 3, so only the first three places belong to
  // the list. The reader takes no notice of `_version`, which is why an arbitrary 77 does no harm.
  auto list = nrbf::OutObject::Class(dcf::kArrayListClass, {},
                                     {{"_items", {nrbf::BinaryType::ObjectArray}, nrbf::OutValue::Object(items)},
                                      int32Member("_size", 3),
                                      int32Member("_version", 77)});
  // The trailing bytes are given with their length, 12, because they begin with a zero byte that
  // would otherwise end the text at once.
  const QByteArray bytes =
      deviceStream("Imvara, Version=9.8.7.6, Culture=neutral, PublicKeyToken=null",
                   {{"m_strarrayTerminalNumber",
                     {nrbf::BinaryType::SystemClass, nrbf::PrimitiveType::Null, dcf::kArrayListClass},
                     nrbf::OutValue::Object(list)},
                    int32Member("m_nTables", 4),
                    int32Member("m_nCurrentTable", 3),
                    int32Member("m_nSomethingNewer", 5)}) +
      QByteArray("\x00\x01\x02 appended", 12);
  QString error;
  const auto loaded = dcf::LoadConfiguration(write("other.dcf", bytes), &error);
  ASSERT_TRUE(loaded) << error.toStdString();
  // The integer element 3 arrives as the text "3": elements of string lists may be whole numbers,
  // which are turned into decimal text.
  EXPECT_EQ(loaded->device->m_strarrayTerminalNumber, (QStringList{"001", "002", "3"}));
  EXPECT_EQ(loaded->device->GetNumberOfTables(), 4);
  EXPECT_EQ(loaded->device->GetCurrentTable(), 3);
  // The stream has no such member, so this is the default that the reader's record starts with.
  EXPECT_EQ(loaded->device->m_strEORCharacter, "0D");
  EXPECT_EQ(loaded->info.m_strFileDescription, "d");
}

TEST_F(ConfigurationFile, RefusesDamagedFilesAndKeepsTheSharedListsOfTheModelInUse) {
  // A complete, valid file; the case that cuts off its last byte fails for that byte alone.
  const QByteArray good = ConfigurationFileInfo("x").Serialize() + DeviceSerializer::Serialize(Device());
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // The numeric cases sit right at the limits. A table count may be 1 to 9, so 0 and 10 are
  // refused; a current table may be 0 to 8, so -1 and 9 are refused. The count given as the text
  // "9" would be in range as a number, which shows that the type is checked too.
  const Case cases[] = {
      {"ten tables", deviceStream(dcf::kLibraryName, {int32Member("m_nTables", 10)})},
      {"no table", deviceStream(dcf::kLibraryName, {int32Member("m_nTables", 0)})},
      {"current table nine", deviceStream(dcf::kLibraryName, {int32Member("m_nCurrentTable", 9)})},
      {"negative current table", deviceStream(dcf::kLibraryName, {int32Member("m_nCurrentTable", -1)})},
      {"a table count as text",
       deviceStream(dcf::kLibraryName, {{"m_nTables", {nrbf::BinaryType::String}, nrbf::OutValue::String("9")}})},
      {"the second object is no device", deviceStream(dcf::kLibraryName, {}, dcf::kDeviceSettingClass)},
      {"a device of another library", deviceStream("Other", {})},
      {"a file that ends after the description", ConfigurationFileInfo("x").Serialize()},
      {"a cut second stream", good.chopped(1)},
      {"no description first", DeviceSerializer::Serialize(Device()) + DeviceSerializer::Serialize(Device())},
  };
  // The model in use has a prefix in table 0; a refused file must not touch it.
  Device inUse;
  PreSufEntry kept;
  kept.SetData("KEEP", "[", "]");
  // The lists are static, so this entry belongs to no particular object, and a load that rebuilt
  // them too early would wipe it out.
  Device::PrefixSuffixLists()[0] = {kept};
  for (const Case& c : cases) {
    QString error;
    EXPECT_FALSE(dcf::LoadConfiguration(write("bad.dcf", c.bytes), &error)) << c.name;
    EXPECT_FALSE(error.isEmpty()) << c.name;
    // Asserted rather than expected, because first() on the next line needs an element to return.
    ASSERT_EQ(Device::PrefixSuffixLists()[0].size(), 1) << c.name;
    EXPECT_EQ(Device::PrefixSuffixLists()[0].first().GetData(), "KEEP") << c.name;
  }
  // The description of a file that ends after it is still shown.
  EXPECT_EQ(dcf::PreviewDescription(write("half.dcf", ConfigurationFileInfo("x").Serialize())).description, "x");
  // Leaves out the error text, which callers may do: a failure without a place for the reason
  // still has to return nullopt.
  EXPECT_FALSE(dcf::LoadConfiguration(path("missing.dcf")));
}

TEST_F(ConfigurationFile, ReadingRebuildsEveryTablesFormatterListsFromTheFile) {
  // The file's model has a prefix in tables 0 and 2 and a data format in table 1.
  Device saved;
  // The settings land in this order, so index 0 below is the prefix block, 1 the suffix block and
  // 2 the data format block.
  for (const char* name : {"PREBK2", "SUFBK2", "DFMBK3"}) {
    DeviceSetting s;
    s.m_strCmd = name;
    saved.m_ObArraySettings.append(s);
  }
  // The file's model uses three tables, while the shared lists have room for nine; the checks
  // below cover the tables beyond the count as well.
  saved.m_nTables = 3;
  saved.InitSymbologyStrings();
  saved.m_ObArraySettings[0].SetValueIn(0, "99410d|");
  saved.m_ObArraySettings[0].SetValueIn(2, "994243|");
  saved.m_ObArraySettings[2].SetValueIn(1, "0000999999F10d");
  const QString file = path("formatter.dcf");
  ASSERT_TRUE(dcf::SaveConfiguration(file, ConfigurationFileInfo(), saved));

  // Another model is in use, with entries of its own in every table.
  Device inUse;
  PreSufEntry stale;
  stale.SetData("STALE", "[", "]");
  // Every table gets an entry of its own first. A list found empty after the load was therefore
  // emptied by it and had not simply been empty all along.
  for (auto& list : Device::PrefixSuffixLists()) list = {stale};
  for (auto& list : Device::FormatListsOfTables()) list = {FormatKeyEntry()};

  const auto loaded = dcf::LoadConfiguration(file);
  ASSERT_TRUE(loaded);
  const auto& prefixes = Device::PrefixSuffixLists();
  ASSERT_EQ(prefixes[0].size(), 1);
  EXPECT_TRUE(prefixes[0][0].IsAPrefix());
  EXPECT_EQ(prefixes[0][0].GetSymbology(), "All Symbologies");
  // The stored block for table 0 has 41 after its leading 99, and hex 41 is the letter A. In the
  // same way 4243 in table 2 gives "BC". Only the start of the data is compared, so the test does
  // not fix how the control character 0d is shown.
  EXPECT_EQ(prefixes[0][0].GetData().left(1), "A");
  EXPECT_TRUE(prefixes[1].isEmpty());
  ASSERT_EQ(prefixes[2].size(), 1);
  EXPECT_EQ(prefixes[2][0].GetData().left(2), "BC");
  for (int t = 3; t < Device::kMaxTables; ++t) EXPECT_TRUE(prefixes[t].isEmpty()) << t;
  const auto& formats = Device::FormatListsOfTables();
  EXPECT_TRUE(formats[0].isEmpty());
  // The format was set for table index 1 alone, so the lists before and after it must be empty.
  ASSERT_EQ(formats[1].size(), 1);
  EXPECT_EQ(formats[1][0].GetCodeLength(), "9999");
  for (int t = 2; t < Device::kMaxTables; ++t) EXPECT_TRUE(formats[t].isEmpty()) << t;
}

TEST_F(ConfigurationFile, SaveReplacesTheOldFileWholeAndReportsFailure) {
  const QString file = path("same.dcf");
  Device big;
  // Fifty settings make the first file longer than the second, so bytes left over from it would
  // break the exact comparison below.
  for (int i = 0; i < 50; ++i) big.m_ObArraySettings.append(DeviceSetting());
  ASSERT_TRUE(dcf::SaveConfiguration(file, ConfigurationFileInfo("big"), big));
  ASSERT_TRUE(dcf::SaveConfiguration(file, ConfigurationFileInfo("small"), Device()));
  EXPECT_EQ(read(file), ConfigurationFileInfo("small").Serialize() + DeviceSerializer::Serialize(Device()));

  QString error;
  // The folder does not exist, so the file cannot be created there and the save has to report a
  // reason.
  EXPECT_FALSE(dcf::SaveConfiguration(path("no/such/folder/x.dcf"), ConfigurationFileInfo(), Device(), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(dcf::PreviewDescription(file).description, "small");
}

}  // namespace
