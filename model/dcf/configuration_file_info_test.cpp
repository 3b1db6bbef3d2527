/*
 * Checks the description part of configuration files, both through the file preview and through
 * direct deserialization. Hand-built streams vary the class, the library and the value, and each
 * is written to a file in a temporary folder before it is previewed.
 */
#include "model/dcf/configuration_file_info.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "model/dcf/configuration_file.h"
#include "model/dcf/dcf_names.h"
#include "model/dcf/nrbf_writer.h"

// The test framework finds this printer through the namespace of its argument type, which is the
// global one for QString; inside the unnamed namespace below it would not be found.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// The member is declared as a string whatever value is passed, so a case can put a number or null
// in the text's place while the rest of the record stays valid.
QByteArray infoStream(const QString& className, const QString& library, nrbf::OutValue description) {
  return nrbf::Writer::WriteStream(nrbf::OutObject::Class(
      className, library, {{"m_strFileDescription", {nrbf::BinaryType::String}, std::move(description)}}));
}

class Files : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is flushed and closed when it leaves scope, so the returned path can be opened at
    // once. Writing the same name again truncates the earlier content, which lets a loop reuse one
    // name.
    file.write(bytes);
    return path;
  }
  QTemporaryDir m_dir;
};

TEST_F(Files, PreviewShowsTheDescriptionOfTheFirstStreamAlone) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QString description;
  };
  const QString multiLine = QStringLiteral("Line one\r\nZeile zwei: \u00e4\u00f6\u00fc");
  const Case cases[] = {
      {"a new configuration", ConfigurationFileInfo().Serialize(), ""},
      {"line breaks, and a file that ends after the first stream", ConfigurationFileInfo(multiLine).Serialize(),
       multiLine},
      {"a second stream that is damaged", ConfigurationFileInfo("text").Serialize() + "\x00\x01garbage", "text"},
      {"a null description", infoStream(dcf::kConfigurationFileInfoClass, dcf::kLibraryName, {}), ""},
      {"another version of the library",
       infoStream(dcf::kConfigurationFileInfoClass, "Imvara, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null",
                  nrbf::OutValue::String("v2")),
       "v2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto preview = dcf::PreviewDescription(write("a.dcf", c.bytes));
    EXPECT_EQ(preview.status, dcf::DescriptionPreview::Status::Read) << preview.error.toStdString();
    EXPECT_EQ(preview.description, c.description);
    const auto info = ConfigurationFileInfo::Deserialize(c.bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->m_strFileDescription, c.description);
  }
}

TEST_F(Files, PreviewRefusesWhatIsNoConfigurationFile) {
  // The last case lacks just its final byte; the one before it has the right class and library but
  // a number as its description.
  const QByteArray cases[] = {
      QByteArray(),
      QByteArray("plain text that happens to be called .dcf"),
      infoStream(dcf::kDeviceClass, dcf::kLibraryName, nrbf::OutValue::String("x")),
      infoStream(dcf::kConfigurationFileInfoClass, "Other, Version=1.0.2411.36015", nrbf::OutValue::String("x")),
      infoStream(dcf::kConfigurationFileInfoClass, dcf::kLibraryName, nrbf::OutValue::Of(nrbf::Primitive::Int32(1))),
      ConfigurationFileInfo("cut").Serialize().chopped(1),
  };
  for (const QByteArray& bytes : cases) {
    const auto preview = dcf::PreviewDescription(write("b.dcf", bytes));
    EXPECT_EQ(preview.status, dcf::DescriptionPreview::Status::NotAConfiguration) << bytes.toHex().toStdString();
    EXPECT_TRUE(preview.description.isEmpty());
  }
  // A path that cannot be opened has its own status and carries an error text, unlike readable
  // content of the wrong kind.
  const auto missing = dcf::PreviewDescription(m_dir.filePath("missing.dcf"));
  EXPECT_EQ(missing.status, dcf::DescriptionPreview::Status::CannotOpen);
  EXPECT_FALSE(missing.error.isEmpty());
}

}  // namespace
