/*
 * Holds a dialog and its items in editable form and converts them to and from two byte formats.
 * Build and Load use the Win32 dialog template layout, where strings end in a zero and items start
 * on 4-byte boundaries; Serialize uses an archive layout with explicit lengths and no padding.
 * Names, items and the dialog each read and write their own part, and the dialog calls them in
 * format order. Loading fills a temporary object and takes it over only at the end, so failed
 * input leaves the target as it was. The header's item count must follow the item list.
 */
#include "devicelink/dtempl/dlg_templ.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "devicelink/dtempl/byte_archive.h"

namespace {

constexpr char16_t kOrdinalMark = 0xFFFF;

// Rounds up to a multiple of 4: 21 becomes 24, and 24 stays 24.
std::size_t RoundUp4(std::size_t n) {
  return (n + 3) & ~std::size_t{3};
}

// Low byte first, with no bounds check: the caller must know that both bytes exist.
std::uint16_t GetU16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t GetU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(GetU16(bytes, at)) | (static_cast<std::uint32_t>(GetU16(bytes, at + 2)) << 16);
}

// Returns the position after the value so that writes can be chained. It knows nothing of the
// block's end; the size methods must have reserved enough room.
std::uint8_t* PutU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
  return at + 2;
}

std::uint8_t* PutU32(std::uint8_t* at, std::uint32_t value) {
  return PutU16(PutU16(at, static_cast<std::uint16_t>(value)), static_cast<std::uint16_t>(value >> 16));
}

// The 18 header bytes of a dialog or an item, in the order of the format.
void StoreHeader(CByteArchive& ar, const DlgHeader& h) {
  ar.WriteU32(h.style);
  ar.WriteU32(h.exStyle);
  ar.WriteU16(h.itemCount);
  // The cast keeps the bit pattern, so -1 is stored as 0xFFFF and the parser's cast back to a
  // signed value restores it.
  for (std::int16_t v : {h.x, h.y, h.cx, h.cy}) ar.WriteU16(static_cast<std::uint16_t>(v));
}

void StoreHeader(CByteArchive& ar, const DlgItemHeader& h) {
  ar.WriteU32(h.style);
  ar.WriteU32(h.exStyle);
  for (std::int16_t v : {h.x, h.y, h.cx, h.cy}) ar.WriteU16(static_cast<std::uint16_t>(v));
  ar.WriteU16(h.id);
}

DlgHeader ParseHeader(std::span<const std::uint8_t> b) {
  DlgHeader h;
  h.style = GetU32(b, 0);
  h.exStyle = GetU32(b, 4);
  h.itemCount = GetU16(b, 8);
  h.x = static_cast<std::int16_t>(GetU16(b, 10));
  h.y = static_cast<std::int16_t>(GetU16(b, 12));
  h.cx = static_cast<std::int16_t>(GetU16(b, 14));
  h.cy = static_cast<std::int16_t>(GetU16(b, 16));
  return h;
}

// Offsets differ from the dialog header: there the item count sits at 8 and the rectangle starts
// at 10, while here the rectangle starts at 8 and the id comes last, at 16.
DlgItemHeader ParseItemHeader(std::span<const std::uint8_t> b) {
  DlgItemHeader h;
  h.style = GetU32(b, 0);
  h.exStyle = GetU32(b, 4);
  h.x = static_cast<std::int16_t>(GetU16(b, 8));
  h.y = static_cast<std::int16_t>(GetU16(b, 10));
  h.cx = static_cast<std::int16_t>(GetU16(b, 12));
  h.cy = static_cast<std::int16_t>(GetU16(b, 14));
  h.id = GetU16(b, 16);
  return h;
}

// Reads the header's bytes in one piece before parsing, so a short archive leaves out untouched.
template <typename Header>
bool RestoreHeader(CByteArchive& ar, Header& out, Header (*parse)(std::span<const std::uint8_t>)) {
  std::uint8_t bytes[Header::kBytes];
  if (!ar.Read(bytes, sizeof bytes)) return false;
  out = parse(std::span<const std::uint8_t>(bytes));
  return true;
}

// A class given as text passes with any name; a numeric one must lie in the predefined range.
bool ClassAllowed(const DlgName& cls) {
  return !cls.IsOrdinal() || IsPredefinedClassAtom(cls.GetOrdinal());
}

}  // namespace

bool IsPredefinedClassAtom(std::uint16_t atom) {
  return atom >= DLG_BUTTON && atom <= DLG_COMBOBOX;
}

// --- DlgName -------------------------------------------------------------------------------------------------------

DlgName DlgName::Ordinal(std::uint16_t ordinal) {
  DlgName name;
  name.m_array = {kOrdinalMark, static_cast<char16_t>(ordinal)};
  return name;
}

DlgName DlgName::Text(std::u16string_view text) {
  DlgName name;
  // Text is cut at its first zero. When there is none, find returns the largest value and min
  // turns it into the full length.
  const std::size_t end = std::min(text.find(u'\0'), text.size());
  name.m_array.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end));
  name.m_array.push_back(0);
  return name;
}

DlgName DlgName::MultiByte(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  // Going through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return Text(wide);
}

// Drops the terminating zero. An ordinal yields an empty string, so the caller must ask IsOrdinal
// to tell it from an empty text.
std::u16string DlgName::GetText() const {
  if (IsOrdinal()) return {};
  return std::u16string(m_array.begin(), m_array.end() - 1);
}

// Takes an ordinal or a zero-terminated text at offset. Only success changes the object and moves
// offset, to the first byte after the name.
bool DlgName::Read(std::span<const std::uint8_t> bytes, std::size_t& offset, bool ordinalAllowed) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return false;
  // FF FF 82 00 gives ordinal 0x0082 and moves offset by 4. Where ordinals are not allowed, 0xFFFF
  // is read as an ordinary character.
  if (ordinalAllowed && GetU16(bytes, offset) == kOrdinalMark) {
    if (bytes.size() - offset < 4) return false;
    *this = Ordinal(GetU16(bytes, offset + 2));
    offset += 4;
    return true;
  }
  std::vector<char16_t> array;
  for (std::size_t at = offset; bytes.size() - at >= 2; at += 2) {
    const char16_t c = GetU16(bytes, at);
    array.push_back(c);
    if (c == 0) {
      m_array = std::move(array);
      offset = at + 2;
      return true;
    }
  }
  return false;  // no terminating zero before the end
}

void DlgName::Store(CByteArchive& ar) const {
  ar.WriteU32(ByteLength());
  for (char16_t c : m_array) ar.WriteU16(c);
}

bool DlgName::Restore(CByteArchive& ar, bool ordinalAllowed) {
  std::uint32_t length = 0;
  // The length counts bytes and covers at least one 16-bit character. Comparing it with what
  // remains comes before the allocation, so a damaged length cannot ask for more memory than the
  // archive has bytes.
  if (!ar.ReadU32(length) || length < 2 || length % 2 != 0 || length > ar.Remaining()) return false;
  std::vector<char16_t> array(length / 2);
  for (char16_t& c : array) {
    std::uint16_t v = 0;
    if (!ar.ReadU16(v)) return false;
    c = v;
  }
  const bool ordinal = array.size() == 2 && array[0] == kOrdinalMark;
  // A text holds exactly one zero, its last character.
  const bool text = std::find(array.begin(), array.end(), char16_t{0}) == array.end() - 1;
  // An ordinal is exempt from the zero rule, since its second value can be anything. For a text, a
  // missing zero and one in the middle both fail the comparison.
  if (ordinal ? !ordinalAllowed : !text) return false;
  m_array = std::move(array);
  return true;
}

std::uint8_t* DlgName::Write(std::uint8_t* at) const {
  for (char16_t c : m_array) at = PutU16(at, c);
  return at;
}

// --- CDlgItemTempl -------------------------------------------------------------------------------------------------

bool CDlgItemTempl::Set(const DlgItemHeader& header, const DlgName& cls, const DlgName& title,
                        std::span<const std::uint8_t> data) {
  // Everything is checked before the first assignment, so a refused call leaves the item
  // unchanged.
  if (!ClassAllowed(cls) || data.size() > kMaxData) return false;
  m_header = header;
  m_class = cls;
  m_title = title;
  m_data.assign(data.begin(), data.end());
  return true;
}

bool CDlgItemTempl::SetClassAtom(std::uint16_t atom) {
  if (!IsPredefinedClassAtom(atom)) return false;
  m_class = DlgName::Ordinal(atom);
  return true;
}

bool CDlgItemTempl::SetData(std::span<const std::uint8_t> data) {
  if (data.size() > kMaxData) return false;
  m_data.assign(data.begin(), data.end());
  return true;
}

void CDlgItemTempl::Free() {
  *this = CDlgItemTempl();
}

// 23 is the 18 header bytes, the 2-byte data count and 3 for rounding up. A 4-byte class, a 6-byte
// title and no data give 33, masked to 32: the 30 real bytes plus 2 of padding.
std::size_t CDlgItemTempl::Size() const {
  return (m_class.ByteLength() + m_title.ByteLength() + m_data.size() + 23) & ~std::size_t{3};
}

// Writes the fields without the padding that Size counts, and returns the unpadded end. Build
// steps by Size instead of using this result.
std::uint8_t* CDlgItemTempl::Write(std::uint8_t* at) const {
  at = PutU32(at, m_header.style);
  at = PutU32(at, m_header.exStyle);
  for (std::int16_t v : {m_header.x, m_header.y, m_header.cx, m_header.cy})
    at = PutU16(at, static_cast<std::uint16_t>(v));
  at = PutU16(at, m_header.id);
  at = m_class.Write(at);
  at = m_title.Write(at);
  at = PutU16(at, static_cast<std::uint16_t>(m_data.size()));
  if (!m_data.empty()) std::memcpy(at, m_data.data(), m_data.size());
  return at + m_data.size();
}

bool CDlgItemTempl::Load(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // The dialog's Load steps by rounded sizes, so offset can lie past the end when the preceding
  // item came without its padding. Testing that first keeps the subtraction from wrapping.
  if (offset > bytes.size() || bytes.size() - offset < DlgItemHeader::kBytes) return false;
  CDlgItemTempl item;
  item.m_header = ParseItemHeader(bytes.subspan(offset, DlgItemHeader::kBytes));
  std::size_t at = offset + DlgItemHeader::kBytes;
  if (!item.m_class.Read(bytes, at, true) || !ClassAllowed(item.m_class)) return false;
  if (!item.m_title.Read(bytes, at, true)) return false;
  // A successful name read leaves at no greater than the size, so this difference cannot wrap.
  if (bytes.size() - at < 2) return false;
  const std::size_t count = GetU16(bytes, at);
  at += 2;
  if (bytes.size() - at < count) return false;
  item.m_data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
  *this = std::move(item);
  return true;
}

bool CDlgItemTempl::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    StoreHeader(ar, m_header);
    m_class.Store(ar);
    m_title.Store(ar);
    ar.WriteU32(static_cast<std::uint32_t>(m_data.size()));
    ar.Write(m_data.data(), m_data.size());
    return true;
  }
  // Loading works on a temporary item. A failure keeps this item intact, though the archive has
  // already moved past the fields that were read.
  CDlgItemTempl item;
  std::uint32_t count = 0;
  // The order of the conditions is the order of the fields. Both limits on count are tested before
  // the resize that depends on it.
  if (!RestoreHeader(ar, item.m_header, ParseItemHeader) || !item.m_class.Restore(ar, true) ||
      !ClassAllowed(item.m_class) || !item.m_title.Restore(ar, true) || !ar.ReadU32(count) || count > kMaxData ||
      count > ar.Remaining()) {
    return false;
  }
  item.m_data.resize(count);
  if (!ar.Read(item.m_data.data(), count)) return false;
  *this = std::move(item);
  return true;
}

bool operator==(const CDlgItemTempl& a, const CDlgItemTempl& b) {
  const DlgItemHeader& x = a.m_header;
  const DlgItemHeader& y = b.m_header;
  return x.style == y.style && x.exStyle == y.exStyle && x.x == y.x && x.y == y.y && x.cx == y.cx && x.cy == y.cy &&
         x.id == y.id && a.m_class == b.m_class && a.m_title == b.m_title && a.m_data == b.m_data;
}

// --- CDlgTempl -----------------------------------------------------------------------------------------------------

CDlgTempl::CDlgTempl() = default;

CDlgTempl::~CDlgTempl() = default;

// Replaces the whole style, DS_SETFONT included, so a font set earlier keeps its flag only if
// style carries it. Items and their count are not touched.
void CDlgTempl::SetDialog(std::uint32_t style, std::uint32_t exStyle, std::int16_t x, std::int16_t y, std::int16_t cx,
                          std::int16_t cy) {
  m_header.style = style;
  m_header.exStyle = exStyle;
  m_header.x = x;
  m_header.y = y;
  m_header.cx = cx;
  m_header.cy = cy;
}

// Keeps the font fields and the DS_SETFONT bit together, because the bit tells a reader of the
// template whether font data follows the title. A null face removes the font.
void CDlgTempl::SetFont(std::uint16_t pointSize, const char16_t* face) {
  if (face == nullptr) {
    m_fontPointSize = 0;
    m_fontFace = DlgName();
    m_header.style &= ~DS_SETFONT;
    return;
  }
  m_fontPointSize = pointSize;
  m_fontFace = DlgName::Text(face);
  m_header.style |= DS_SETFONT;
}

void CDlgTempl::SetFont(std::uint16_t pointSize, const char* face) {
  if (face == nullptr) {
    // The cast selects the char16_t overload; a bare nullptr would fit both.
    SetFont(pointSize, static_cast<const char16_t*>(nullptr));
    return;
  }
  const std::u16string wide = DlgName::MultiByte(face).GetText();
  SetFont(pointSize, wide.c_str());
}

bool CDlgTempl::AddItem(const DlgItemHeader& header, const DlgName& cls, const DlgName& title,
                        std::span<const std::uint8_t> data) {
  if (m_items.size() >= kMaxItems) return false;
  auto item = std::make_unique<CDlgItemTempl>();
  if (!item->Set(header, cls, title, data)) return false;
  m_items.push_back(std::move(item));
  // Build and Serialize write this count, and loading relies on it to know how many items follow.
  m_header.itemCount = static_cast<std::uint16_t>(m_items.size());
  return true;
}

// With duplicate ids the first item in order wins, which also decides what the by-id forms of
// RemoveItem and MoveItem act on.
int CDlgTempl::FindItem(std::uint16_t id) const {
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i]->Header().id == id) return static_cast<int>(i);
  }
  return -1;
}

// The list holds pointers to items, so the returned address survives adding and moving items but
// not the item's destruction. A position out of range gives null.
CDlgItemTempl* CDlgTempl::GetItem(int position) {
  return position >= 0 && position < GetItemCount() ? m_items[static_cast<std::size_t>(position)].get() : nullptr;
}

const CDlgItemTempl* CDlgTempl::GetItem(int position) const {
  return position >= 0 && position < GetItemCount() ? m_items[static_cast<std::size_t>(position)].get() : nullptr;
}

// Turns a position or an id into a valid position, or -1. Ids outside 16 bits are refused before
// the cast, which would otherwise turn 65537 into 1 and find the wrong item.
int CDlgTempl::PositionOf(int positionOrId, bool byId) const {
  if (byId)
    return positionOrId >= 0 && positionOrId <= 0xFFFF ? FindItem(static_cast<std::uint16_t>(positionOrId)) : -1;
  return positionOrId >= 0 && positionOrId < GetItemCount() ? positionOrId : -1;
}

bool CDlgTempl::RemoveItem(int positionOrId, bool byId, std::unique_ptr<CDlgItemTempl>* removed) {
  const int position = PositionOf(positionOrId, byId);
  if (position < 0) return false;
  auto it = m_items.begin() + position;
  // Ownership passes to the caller here; without a receiver, the erase below destroys the item.
  if (removed != nullptr) *removed = std::move(*it);
  m_items.erase(it);
  m_header.itemCount = static_cast<std::uint16_t>(m_items.size());
  return true;
}

// Puts the item in front of the one that stood at newPosition. With A B C D, moving 0 to 2 takes A
// out and inserts it at 1, giving B A C D; a newPosition of 4 or more puts it last. The number of
// items stays the same, so the header needs no update.
bool CDlgTempl::MoveItem(int positionOrId, bool byId, int newPosition) {
  const int position = PositionOf(positionOrId, byId);
  if (position < 0 || newPosition < 0) return false;
  if (newPosition == position) return true;
  std::unique_ptr<CDlgItemTempl> item = std::move(m_items[static_cast<std::size_t>(position)]);
  m_items.erase(m_items.begin() + position);
  // The item that was at newPosition moved up by one when the item came out before it.
  std::size_t insertAt = static_cast<std::size_t>(newPosition > position ? newPosition - 1 : newPosition);
  if (newPosition >= GetItemCount() + 1) insertAt = m_items.size();
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(item));
  return true;
}

// The constants are 18 header bytes plus 3 for rounding, and 2 more for the point size when there
// is a font. Strings of 6 bytes without a font give 27, masked to 24; a 12-byte face makes it 41,
// masked to 40.
std::size_t CDlgTempl::HeaderSize() const {
  const std::size_t strings = m_menu.ByteLength() + m_class.ByteLength() + m_title.ByteLength();
  return (strings + (HasFont() ? m_fontFace.ByteLength() + 23 : 21)) & ~std::size_t{3};
}

std::size_t CDlgTempl::TemplateSize() const {
  std::size_t size = HeaderSize();
  for (const auto& item : m_items) size += item->Size();
  return size;
}

const std::uint8_t* CDlgTempl::Build() {
  // A block already handed out is never replaced behind the caller's back: FreeBuilt has to come
  // before another Build.
  if (m_pBuilt) return nullptr;
  const std::size_t size = TemplateSize();
  // The trailing parentheses zero the block, which gives the padding bytes between items a defined
  // value.
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[size]());
  if (!block) return nullptr;
  std::uint8_t* at = block.get();
  at = PutU32(at, m_header.style);
  at = PutU32(at, m_header.exStyle);
  at = PutU16(at, m_header.itemCount);
  for (std::int16_t v : {m_header.x, m_header.y, m_header.cx, m_header.cy})
    at = PutU16(at, static_cast<std::uint16_t>(v));
  at = m_menu.Write(at);
  at = m_class.Write(at);
  at = m_title.Write(at);
  if (HasFont()) {
    at = PutU16(at, m_fontPointSize);
    m_fontFace.Write(at);
  }
  // Items start at the rounded header size, not where the strings ended. Each step uses the same
  // Size that TemplateSize added up, so the writes stay inside the block.
  std::size_t offset = HeaderSize();
  for (const auto& item : m_items) {
    item->Write(block.get() + offset);
    offset += item->Size();
  }
  m_pBuilt = std::move(block);
  m_builtSize = size;
  return m_pBuilt.get();
}

void CDlgTempl::FreeBuilt() {
  m_pBuilt.reset();
  m_builtSize = 0;
}

void CDlgTempl::Swap(CDlgTempl& other) noexcept {
  // The built block stays with its object: it is what the caller was given.
  std::swap(m_items, other.m_items);
  std::swap(m_header, other.m_header);
  std::swap(m_menu, other.m_menu);
  std::swap(m_class, other.m_class);
  std::swap(m_title, other.m_title);
  std::swap(m_fontPointSize, other.m_fontPointSize);
  std::swap(m_fontFace, other.m_fontFace);
}

bool CDlgTempl::Load(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < DlgHeader::kBytes) return false;
  CDlgTempl read;
  read.m_header = ParseHeader(bytes);
  std::size_t at = DlgHeader::kBytes;
  // The menu and class may be ordinals, but the title may not. HasFont can be asked only after the
  // header is parsed, since the style decides whether font fields follow.
  if (!read.m_menu.Read(bytes, at, true) || !read.m_class.Read(bytes, at, true) ||
      !read.m_title.Read(bytes, at, false)) {
    return false;
  }
  if (read.HasFont()) {
    if (bytes.size() - at < 2) return false;
    read.m_fontPointSize = GetU16(bytes, at);
    at += 2;
    if (!read.m_fontFace.Read(bytes, at, false)) return false;
  }
  // Alignment counts from the start of bytes. The result may pass the end, which the item's own
  // Load checks.
  at = RoundUp4(at);
  // An item takes more than 20 bytes, so the input length bounds how many can really follow: a
  // count of 65535 in 100 bytes reserves only 5 slots.
  read.m_items.reserve(std::min<std::size_t>(read.m_header.itemCount, bytes.size() / 20));
  for (unsigned i = 0; i < read.m_header.itemCount; ++i) {
    auto item = std::make_unique<CDlgItemTempl>();
    if (!item->Load(bytes, at)) return false;
    // Size is a multiple of 4, so at stays aligned from one item to the next.
    at += item->Size();
    read.m_items.push_back(std::move(item));
  }
  // The old contents end up in the temporary and are destroyed on return, along with items whose
  // addresses GetItem gave out. A built block still shows the earlier template until it is freed.
  Swap(read);
  return true;
}

bool CDlgTempl::LoadResource(std::u16string_view /*name*/) {
  return false;
}

bool CDlgTempl::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    StoreHeader(ar, m_header);
    m_menu.Store(ar);
    m_class.Store(ar);
    m_title.Store(ar);
    if (HasFont()) {
      ar.WriteU16(m_fontPointSize);
      m_fontFace.Store(ar);
    }
    ar.WriteU32(static_cast<std::uint32_t>(m_items.size()));
    for (auto& item : m_items) item->Serialize(ar);
    return true;
  }
  CDlgTempl read;
  if (!RestoreHeader(ar, read.m_header, ParseHeader) || !read.m_menu.Restore(ar, true) ||
      !read.m_class.Restore(ar, true) || !read.m_title.Restore(ar, false)) {
    return false;
  }
  if (read.HasFont() && (!ar.ReadU16(read.m_fontPointSize) || !read.m_fontFace.Restore(ar, false))) return false;
  std::uint32_t count = 0;
  // The count is stored twice, in the header and before the items. Requiring both to agree keeps
  // the header in step with the list.
  if (!ar.ReadU32(count) || count != read.m_header.itemCount) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto item = std::make_unique<CDlgItemTempl>();
    if (!item->Serialize(ar)) return false;
    read.m_items.push_back(std::move(item));
  }
  Swap(read);
  return true;
}
