/*
 * Turns a configuration file's description into a serialization stream and back. Writing builds
 * one class record with one string member and hands it to the stream writer. Reading parses the
 * stream into a graph and accepts the root's class name and library before it touches the member.
 * The caller can continue at the offset passed back in `end`.
 */
#include "model/dcf/configuration_file_info.h"

#include "model/dcf/dcf_names.h"
#include "model/dcf/nrbf_reader.h"
#include "model/dcf/nrbf_writer.h"

namespace {
const QString kDescriptionMember = QStringLiteral("m_strFileDescription");
}

QByteArray ConfigurationFileInfo::Serialize() const {
  const auto object = nrbf::OutObject::Class(
      dcf::kConfigurationFileInfoClass, dcf::kLibraryName,
      {{kDescriptionMember, {nrbf::BinaryType::String}, nrbf::OutValue::String(m_strFileDescription)}});
  return nrbf::Writer::WriteStream(object);
}

std::optional<ConfigurationFileInfo> ConfigurationFileInfo::Deserialize(QByteArrayView bytes, qsizetype offset,
                                                                        qsizetype* end, QString* error) {
  const auto graph = nrbf::Reader::ReadStream(bytes, offset, end, error);
  if (!graph) return std::nullopt;
  const nrbf::ClassObject* root = graph->AsClass(nrbf::Value::Ref(graph->RootId()));
  const nrbf::ClassInfo* info = root ? &graph->ClassOf(*root) : nullptr;
  if (!info || info->name != dcf::kConfigurationFileInfoClass ||
      nrbf::Graph::SimpleLibraryName(graph->LibraryName(*info)) != dcf::kLibrarySimpleName) {
    if (error) *error = QStringLiteral("the first object is not a configuration file description");
    return std::nullopt;
  }
  ConfigurationFileInfo result;
  // A missing member and a null one both leave the default empty text; only a member that is
  // present and holds something else than a string fails the read.
  if (const nrbf::Value* member = graph->Member(*root, kDescriptionMember); member && !member->isNull()) {
    const nrbf::StringObject* text = graph->AsString(*member);
    if (!text) {
      if (error) *error = QStringLiteral("the description is not text");
      return std::nullopt;
    }
    result.m_strFileDescription = text->text;
  }
  return result;
}
