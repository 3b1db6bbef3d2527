// Dialog templates read from untrusted bytes: the template format (Load) and the archive form (Serialize).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "devicelink/dtempl/byte_archive.h"
#include "devicelink/dtempl/dlg_templ.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  CDlgTempl fromTemplate;
  if (fromTemplate.Load(bytes)) {
    // What was read builds into a template that reads back the same.
    const std::uint8_t* built = fromTemplate.Build();
    if (built == nullptr) std::abort();
    CDlgTempl again;
    if (!again.Load(std::span(built, fromTemplate.BuiltSize())) || again.TemplateSize() != fromTemplate.TemplateSize())
      std::abort();
  }
  CDlgTempl fromArchive;
  CByteArchive archive(bytes);
  if (fromArchive.Serialize(archive)) {
    CByteArchive store;
    fromArchive.Serialize(store);
    CDlgTempl again;
    CByteArchive reload(store.Bytes());
    if (!again.Serialize(reload) || reload.Remaining() != 0) std::abort();
  }
  return 0;
}
