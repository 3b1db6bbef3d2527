// In-memory dialog templates: a dialog header with its items, built as the bytes of the classic dialog-template
// format, read back from such bytes, edited, and saved to and restored from a byte archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CByteArchive;

// The style bit that says a point size and a face name follow the title.
inline constexpr std::uint32_t DS_SETFONT = 0x40;

// The predefined control classes an item may name by atom; any other atom is refused.
enum DlgClassAtom : std::uint16_t {
  DLG_BUTTON = 0x0080,
  DLG_EDIT = 0x0081,
  DLG_STATIC = 0x0082,
  DLG_LISTBOX = 0x0083,
  DLG_SCROLLBAR = 0x0084,
  DLG_COMBOBOX = 0x0085,
};
[[nodiscard]] bool IsPredefinedClassAtom(std::uint16_t atom);

// The 18 bytes that open a template: style, extended style, item count, position and size in dialog units.
struct DlgHeader {
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  std::uint16_t itemCount = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  static constexpr std::size_t kBytes = 18;
};

// The 18 bytes that open an item: style, extended style, position and size, control id.
struct DlgItemHeader {
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint16_t id = 0;
  static constexpr std::size_t kBytes = 18;
};

// A name in a template as it is stored: 0xFFFF and a 16-bit ordinal, or a text with its terminating zero. The
// empty text is the single zero (2 bytes).
class DlgName {
 public:
  DlgName() = default;
  [[nodiscard]] static DlgName Ordinal(std::uint16_t ordinal);
  // The text up to its first zero character.
  [[nodiscard]] static DlgName Text(std::u16string_view text);
  // An 8-bit text, each byte one character (Latin-1).
  [[nodiscard]] static DlgName MultiByte(std::string_view text);

  [[nodiscard]] bool IsOrdinal() const { return m_array.size() == 2 && m_array[0] == 0xFFFF; }
  [[nodiscard]] std::uint16_t GetOrdinal() const { return IsOrdinal() ? m_array[1] : 0; }
  [[nodiscard]] std::u16string GetText() const;
  // The stored array and its length in bytes.
  [[nodiscard]] const std::vector<char16_t>& Array() const { return m_array; }
  [[nodiscard]] std::uint32_t ByteLength() const { return static_cast<std::uint32_t>(m_array.size() * 2); }

  // Reads a name at `offset` of `bytes`: an ordinal when `ordinalAllowed` and it begins 0xFFFF, else a text up to
  // its zero. False when it runs past the end. `offset` moves past it.
  [[nodiscard]] bool Read(std::span<const std::uint8_t> bytes, std::size_t& offset, bool ordinalAllowed);
  // Archive form: a 32-bit byte length and the array. Loading refuses a length that is odd, runs past the archive,
  // or holds neither an ordinal nor a zero-terminated text.
  void Store(CByteArchive& ar) const;
  [[nodiscard]] bool Restore(CByteArchive& ar, bool ordinalAllowed);
  std::uint8_t* Write(std::uint8_t* at) const;

  friend bool operator==(const DlgName&, const DlgName&) = default;

 private:
  std::vector<char16_t> m_array{0};
};

// One control of a template.
class CDlgItemTempl {
 public:
  // Creation data is counted in 16 bits.
  static constexpr std::size_t kMaxData = 0xFFFF;

  CDlgItemTempl() = default;

  // All of it at once; false (nothing changed) for a class atom outside the six or data over kMaxData bytes.
  bool Set(const DlgItemHeader& header, const DlgName& cls, const DlgName& title,
           std::span<const std::uint8_t> data = {});
  bool SetClassAtom(std::uint16_t atom);
  void SetClassName(std::u16string_view name) { m_class = DlgName::Text(name); }
  void SetTitleOrdinal(std::uint16_t ordinal) { m_title = DlgName::Ordinal(ordinal); }
  void SetTitleText(std::u16string_view text) { m_title = DlgName::Text(text); }
  bool SetData(std::span<const std::uint8_t> data);
  // Back to an empty item.
  void Free();

  [[nodiscard]] DlgItemHeader& Header() { return m_header; }
  [[nodiscard]] const DlgItemHeader& Header() const { return m_header; }
  [[nodiscard]] const DlgName& Class() const { return m_class; }
  [[nodiscard]] const DlgName& Title() const { return m_title; }
  [[nodiscard]] const std::vector<std::uint8_t>& Data() const { return m_data; }

  // Bytes the item takes in a template, a multiple of 4.
  [[nodiscard]] std::size_t Size() const;
  // Writes header, class, title, data count and data at `at`; returns the address after them.
  std::uint8_t* Write(std::uint8_t* at) const;
  // Reads one item starting at `offset` of `bytes`; false (nothing changed) when it runs past the end or names a
  // class atom outside the six.
  bool Load(std::span<const std::uint8_t> bytes, std::size_t offset);
  // Header bytes, then class, title and data, each a 32-bit length and its bytes. Loading: false (nothing changed)
  // when the archive is damaged.
  bool Serialize(CByteArchive& ar);

  friend bool operator==(const CDlgItemTempl& a, const CDlgItemTempl& b);

 private:
  DlgItemHeader m_header;
  DlgName m_class = DlgName::Ordinal(DLG_STATIC);
  DlgName m_title;
  std::vector<std::uint8_t> m_data;
};

// A dialog template: header, menu, class, title, optional font and the items in template order.
class CDlgTempl {
 public:
  // Items are counted in 16 bits.
  static constexpr std::size_t kMaxItems = 0xFFFF;

  // Empty menu, class and title, no items, no font.
  CDlgTempl();
  ~CDlgTempl();
  CDlgTempl(const CDlgTempl&) = delete;
  CDlgTempl& operator=(const CDlgTempl&) = delete;

  void SetDialog(std::uint32_t style, std::uint32_t exStyle, std::int16_t x, std::int16_t y, std::int16_t cx,
                 std::int16_t cy);
  void SetMenu(std::u16string_view menu) { m_menu = DlgName::Text(menu); }
  void SetMenu(const char* menu) { m_menu = DlgName::MultiByte(menu != nullptr ? menu : ""); }
  void SetMenu(std::uint16_t ordinal) { m_menu = DlgName::Ordinal(ordinal); }
  void SetClass(std::u16string_view cls) { m_class = DlgName::Text(cls); }
  void SetClass(const char* cls) { m_class = DlgName::MultiByte(cls != nullptr ? cls : ""); }
  void SetClass(std::uint16_t ordinal) { m_class = DlgName::Ordinal(ordinal); }
  void SetTitle(std::u16string_view title) { m_title = DlgName::Text(title); }
  void SetTitle(const char* title) { m_title = DlgName::MultiByte(title != nullptr ? title : ""); }
  // Stores the font and sets DS_SETFONT; a null face removes the font and clears DS_SETFONT.
  void SetFont(std::uint16_t pointSize, const char16_t* face);
  void SetFont(std::uint16_t pointSize, const char* face);

  // Appends an item and raises the item count; false when it cannot be built (a class atom outside the six, data
  // over 65535 bytes, or 65535 items already).
  bool AddItem(const DlgItemHeader& header, const DlgName& cls, const DlgName& title,
               std::span<const std::uint8_t> data = {});
  // The position of the item with that control id, or -1.
  [[nodiscard]] int FindItem(std::uint16_t id) const;
  // The item at `position`; nullptr for a position that names none.
  [[nodiscard]] CDlgItemTempl* GetItem(int position);
  [[nodiscard]] const CDlgItemTempl* GetItem(int position) const;
  [[nodiscard]] int GetItemCount() const { return static_cast<int>(m_items.size()); }
  // Removes the item at a position, or with a control id when byId. It is deleted, unless `removed` takes it.
  // False for an unknown position or id.
  bool RemoveItem(int positionOrId, bool byId, std::unique_ptr<CDlgItemTempl>* removed = nullptr);
  // Moves the item before the one now at `newPosition`, or to the end when that is past the last.
  bool MoveItem(int positionOrId, bool byId, int newPosition);

  // Bytes of the header part (header, menu, class, title, font) and of the whole template, multiples of 4.
  [[nodiscard]] std::size_t HeaderSize() const;
  [[nodiscard]] std::size_t TemplateSize() const;

  // Writes the template into a zero-filled block of TemplateSize() bytes, held until FreeBuilt; its address, or
  // nullptr when a template is built already or the block cannot be had.
  const std::uint8_t* Build();
  [[nodiscard]] std::size_t BuiltSize() const { return m_builtSize; }
  void FreeBuilt();

  // Reads a template from `bytes`: header, menu, class, title, font (with DS_SETFONT) and every item, each at its
  // 4-byte boundary. Every length and count is checked against the bytes; false, the object unchanged, when the
  // template runs past its end or an item cannot be created.
  bool Load(std::span<const std::uint8_t> bytes);
  // Dialog resources live in resource modules, which this platform has none of: always false.
  bool LoadResource(std::u16string_view name);

  // Storing: the header bytes, menu, class and title (each a 32-bit length and its bytes), with DS_SETFONT the point
  // size (16-bit), the face's length (32-bit) and its bytes, then the items (a 32-bit count and each item). Loading
  // reads the same; a damaged archive (short, a length past its end, an item count that differs from the header's,
  // an item that cannot be created) is refused, false, and the object keeps what it held.
  bool Serialize(CByteArchive& ar);

  [[nodiscard]] const DlgHeader& Header() const { return m_header; }
  [[nodiscard]] const DlgName& Menu() const { return m_menu; }
  [[nodiscard]] const DlgName& Class() const { return m_class; }
  [[nodiscard]] const DlgName& Title() const { return m_title; }
  [[nodiscard]] bool HasFont() const { return (m_header.style & DS_SETFONT) != 0; }
  [[nodiscard]] std::uint16_t FontPointSize() const { return m_fontPointSize; }
  [[nodiscard]] const DlgName& FontFace() const { return m_fontFace; }

 private:
  [[nodiscard]] int PositionOf(int positionOrId, bool byId) const;
  void Swap(CDlgTempl& other) noexcept;

  std::unique_ptr<std::uint8_t[]> m_pBuilt;
  std::size_t m_builtSize = 0;
  std::vector<std::unique_ptr<CDlgItemTempl>> m_items;
  DlgHeader m_header;
  DlgName m_menu, m_class, m_title;
  std::uint16_t m_fontPointSize = 0;
  DlgName m_fontFace;
};
