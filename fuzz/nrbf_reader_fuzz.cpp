// Fuzzes the binary serialization reader: two streams one after the other, as configuration files hold them, and
// every object of each graph visited through the accessors the file binding uses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/dcf/nrbf_reader.h"

namespace {

void visit(const nrbf::Graph& graph) {
  for (const nrbf::ClassInfo& info : graph.Classes()) (void)nrbf::Graph::SimpleLibraryName(graph.LibraryName(info));
  const nrbf::Object* root = graph.Find(graph.RootId());
  if (!root) std::abort();  // a stream that was read has its root
  if (const auto* object = std::get_if<nrbf::ClassObject>(root)) {
    const nrbf::ClassInfo& info = graph.ClassOf(*object);
    if (object->members.size() != static_cast<size_t>(info.memberNames.size())) std::abort();
    for (const QString& name : info.memberNames) {
      const nrbf::Value* value = graph.Member(*object, name);
      if (!value) std::abort();
      (void)graph.AsClass(*value);
      (void)graph.AsString(*value);
      if (const nrbf::ArrayObject* array = graph.AsArray(*value)) {
        for (const auto& [position, element] : array->items) {
          if (position < 0 || position >= array->length) std::abort();
          (void)graph.AsString(element);
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  qsizetype end = 0;
  const auto first = nrbf::Reader::ReadStream(bytes, 0, &end);
  if (!first) return 0;
  if (end <= 0 || end > bytes.size()) std::abort();
  visit(*first);
  if (const auto second = nrbf::Reader::ReadStream(bytes, end, &end)) visit(*second);
  return 0;
}
