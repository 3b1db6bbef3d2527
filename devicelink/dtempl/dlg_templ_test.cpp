/*
 * Compares templates with byte arrays worked out by hand, in the built form and the archive form,
 * and loads those bytes back into fresh objects. Small helpers fill known dialogs, and Built turns
 * one into a byte vector while leaving it free for another build. The damage tests put a known
 * dialog in the target, feed it cut or altered bytes, and check that its title or item count still
 * stands after the refusals.
 */
#include "devicelink/dtempl/dlg_templ.h"

#include <gtest/gtest.h>

#include <vector>

#include "devicelink/dtempl/byte_archive.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes are copied before FreeBuilt because the pointer is only good while the block is held.
// A null build records a failure and gives an empty vector, so the caller's comparison fails
// instead of reading through null.
Bytes Built(CDlgTempl& t) {
  const std::uint8_t* p = t.Build();
  EXPECT_NE(p, nullptr);
  Bytes bytes = p != nullptr ? Bytes(p, p + t.BuiltSize()) : Bytes();
  t.FreeBuilt();
  return bytes;
}

// The progress gauge's dialog: a popup with an owner-drawn button in a bordered frame.
void MakeGauge(CDlgTempl& t) {
  // This style lacks the 0x40 bit of DS_SETFONT, so nothing follows the title and the header part
  // stays at 18 + 6 bytes before rounding.
  t.SetDialog(0x90C00080, 0, 0, 0, 187, 31);
  // ASSERT_TRUE needs a void function and leaves only this helper, so the calling test goes on
  // after a failure here.
  ASSERT_TRUE(t.AddItem({0x5000000B, 0, 27, 8, 132, 16, 2001}, DlgName::Ordinal(DLG_BUTTON), DlgName()));
  ASSERT_TRUE(t.AddItem({0x50800000, 0, 26, 7, 134, 18, 202}, DlgName::Ordinal(DLG_STATIC), DlgName()));
}

TEST(CDlgTempl, BuildsTheTemplateBytes) {
  CDlgTempl t;
  MakeGauge(t);
  EXPECT_EQ(t.HeaderSize(), 24u);  // 18 + three empty names (2 each), rounded to 4
  // 18 header + 4 class atom + 2 empty title + 2 data count = 26, rounded up to 28. Both items are
  // alike in this, so the whole is 24 + 28 + 28 = 80.
  EXPECT_EQ(t.GetItem(0)->Size(), 28u);
  EXPECT_EQ(t.TemplateSize(), 80u);
  const Bytes expected = {
      0x80, 0x00, 0xC0, 0x90, 0, 0, 0, 0, 2,  0, 0, 0, 0,   0, 187, 0, 31,   0,     // header
      0,    0,    0,    0,    0, 0,                                                 // menu, class, title
      0x0B, 0x00, 0x00, 0x50, 0, 0, 0, 0, 27, 0, 8, 0, 132, 0, 16,  0, 0xD1, 0x07,  // item 2001
      0xFF, 0xFF, 0x80, 0x00, 0, 0, 0, 0, 0,  0,  // class button, empty title, no data, padding
      0x00, 0x00, 0x80, 0x50, 0, 0, 0, 0, 26, 0, 7, 0, 134, 0, 18,  0, 202,  0,  // item 202
      0xFF, 0xFF, 0x82, 0x00, 0, 0, 0, 0, 0,  0,
  };
  EXPECT_EQ(Built(t), expected);

  // A second build waits for the first to be freed.
  ASSERT_NE(t.Build(), nullptr);
  EXPECT_EQ(t.Build(), nullptr);
  t.FreeBuilt();
  EXPECT_NE(t.Build(), nullptr);
}

TEST(CDlgTempl, FontNamesAndData) {
  CDlgTempl t;
  t.SetDialog(0x80C80080, 0, 10, 20, 200, 100);
  t.SetTitle(u"Gauge");
  t.SetMenu(std::uint16_t{7});
  t.SetClass("Custom");
  t.SetFont(8, u"MS Shell Dlg");
  EXPECT_TRUE(t.Header().style & DS_SETFONT);
  // menu ordinal 4, class 14, title 12, face 26, point size: (4 + 14 + 12 + 26 + 23) rounded down = 76
  EXPECT_EQ(t.HeaderSize(), 76u);
  const std::uint8_t data[] = {1, 2, 3};
  ASSERT_TRUE(t.AddItem({0x50010000, 0, 5, 5, 50, 14, 1}, DlgName::Text(u"Button"), DlgName::Text(u"OK"), data));
  // 14 is "Button" and 6 is "OK", each with its zero, and 3 is the data. 23 is the 18-byte header,
  // the 2-byte data count and 3 for rounding up: 46 with the low bits cleared is 44.
  EXPECT_EQ(t.GetItem(0)->Size(), (14u + 6u + 3u + 23u) & ~3u);
  const Bytes bytes = Built(t);
  ASSERT_EQ(bytes.size(), t.TemplateSize());
  EXPECT_EQ(bytes[18], 0xFF);  // menu ordinal
  EXPECT_EQ(bytes[20], 7);
  EXPECT_EQ(bytes[22], 'C');  // class name
  // Offset 48: the header, the menu ordinal, "Custom" and "Gauge", the texts with their zeros. The
  // point size takes two bytes, so the face starts at 50.
  const std::size_t font = 18 + 4 + 14 + 12;
  EXPECT_EQ(bytes[font], 8);  // point size, then the face
  EXPECT_EQ(bytes[font + 2], 'M');

  CDlgTempl back;
  ASSERT_TRUE(back.Load(bytes));
  EXPECT_EQ(back.Menu().GetOrdinal(), 7);
  EXPECT_EQ(back.Class().GetText(), u"Custom");
  EXPECT_EQ(back.Title().GetText(), u"Gauge");
  EXPECT_EQ(back.FontPointSize(), 8);
  EXPECT_EQ(back.FontFace().GetText(), u"MS Shell Dlg");
  ASSERT_EQ(back.GetItemCount(), 1);
  EXPECT_EQ(*back.GetItem(0), *t.GetItem(0));
  EXPECT_EQ(back.GetItem(0)->Data(), Bytes({1, 2, 3}));
  EXPECT_EQ(Built(back), bytes);

  // The cast picks an overload; a bare nullptr would fit both the char16_t and the char version
  // and not compile.
  t.SetFont(0, static_cast<const char16_t*>(nullptr));
  EXPECT_FALSE(t.Header().style & DS_SETFONT);
  EXPECT_EQ(t.HeaderSize(), (4u + 14u + 12u + 21u) & ~3u);

  // An 8-bit title takes each byte as one character.
  t.SetTitle(
      "Gr\xFC\xDF"
      "e");
  // The literal above is split because a hex escape takes in every hex digit that follows, and the
  // "e" is one.
  EXPECT_EQ(t.Title().GetText(), u"Grüße");
}

TEST(CDlgTempl, RefusesItemsThatCannotBeBuilt) {
  CDlgTempl t;
  // 0x86 and 0x7F are the nearest values outside the accepted range 0x80 to 0x85.
  EXPECT_FALSE(t.AddItem({}, DlgName::Ordinal(0x0086), DlgName()));
  EXPECT_FALSE(t.AddItem({}, DlgName::Ordinal(0x007F), DlgName()));
  // 65536 bytes is the smallest size that a 16-bit data count cannot hold.
  const Bytes tooMuch(CDlgItemTempl::kMaxData + 1, 0);
  EXPECT_FALSE(t.AddItem({}, DlgName::Ordinal(DLG_EDIT), DlgName(), tooMuch));
  EXPECT_EQ(t.GetItemCount(), 0);
  EXPECT_EQ(t.Header().itemCount, 0);
  for (std::uint16_t atom = DLG_BUTTON; atom <= DLG_COMBOBOX; ++atom) {
    // The atom serves as the title ordinal too, since titles are not limited to the class atoms.
    EXPECT_TRUE(t.AddItem({}, DlgName::Ordinal(atom), DlgName::Ordinal(atom))) << atom;
  }
  CDlgItemTempl item;
  EXPECT_FALSE(item.SetClassAtom(0x90));
  EXPECT_TRUE(item.SetClassAtom(DLG_LISTBOX));
  EXPECT_FALSE(CDlgTempl().LoadResource(u"IDD_GAUGE"));
}

// Ids 10 to 13 sit at positions 0 to 3. No id is also a valid position, so mixing up the two kinds
// of lookup shows in the results.
CDlgTempl& Abcd(CDlgTempl& t) {
  for (std::uint16_t id : {10, 11, 12, 13}) {
    EXPECT_TRUE(t.AddItem({0, 0, 0, 0, 0, 0, id}, DlgName::Ordinal(DLG_STATIC), DlgName()));
  }
  return t;
}

std::vector<int> Ids(const CDlgTempl& t) {
  std::vector<int> ids;
  for (int i = 0; i < t.GetItemCount(); ++i) ids.push_back(t.GetItem(i)->Header().id);
  return ids;
}

TEST(CDlgTempl, FindsRemovesAndMovesItems) {
  CDlgTempl t;
  Abcd(t);
  EXPECT_EQ(t.FindItem(12), 2);
  EXPECT_EQ(t.FindItem(99), -1);
  EXPECT_EQ(t.GetItem(4), nullptr);
  EXPECT_EQ(t.GetItem(-1), nullptr);

  struct Move {
    int from;
    bool byId;
    int to;
    std::vector<int> result;
  } moves[] = {
      {0, false, 2, {11, 10, 12, 13}},                                   // before the item at 2
      {3, false, 1, {10, 13, 11, 12}}, {1, false, 9, {10, 12, 13, 11}},  // past the last: to the end
      {2, false, 2, {10, 11, 12, 13}}, {13, true, 0, {13, 10, 11, 12}},
  };
  // The target position is counted before the item is taken out: moving 0 to 2 puts id 10 before
  // id 12, giving 11, 10, 12, 13. Each move gets a fresh list so that the results don't build on
  // each other.
  for (const Move& m : moves) {
    CDlgTempl each;
    Abcd(each);
    EXPECT_TRUE(each.MoveItem(m.from, m.byId, m.to));
    EXPECT_EQ(Ids(each), m.result) << m.from << " -> " << m.to;
  }
  EXPECT_FALSE(t.MoveItem(4, false, 0));
  EXPECT_FALSE(t.MoveItem(99, true, 0));

  std::unique_ptr<CDlgItemTempl> taken;
  // Ownership passes to taken, so the item can still be read after it has left the template.
  EXPECT_TRUE(t.RemoveItem(11, true, &taken));
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Header().id, 11);
  // The list is now 10, 12, 13, so position 0 drops id 10. Two items remain, which makes position
  // 2 the first invalid one.
  EXPECT_TRUE(t.RemoveItem(0, false));
  EXPECT_FALSE(t.RemoveItem(11, true));
  EXPECT_FALSE(t.RemoveItem(2, false));
  EXPECT_EQ(Ids(t), std::vector<int>({12, 13}));
  EXPECT_EQ(t.Header().itemCount, 2);
}

TEST(CDlgTempl, LoadRefusesEveryDamagedTemplate) {
  CDlgTempl source;
  source.SetTitle(u"T");
  source.SetFont(9, u"Arial");
  MakeGauge(source);
  const std::uint8_t data[] = {9, 9};
  ASSERT_TRUE(source.AddItem({0, 0, 1, 2, 3, 4, 5}, DlgName::Text(u"x"), DlgName::Text(u"Hi"), data));
  const Bytes good = Built(source);
  // The last item needs no padding after its data.
  const std::size_t needed = good.size() - (source.GetItem(2)->Size() - (18 + 4 + 6 + 2 + 2));

  CDlgTempl t;
  MakeGauge(t);
  t.SetTitle(u"kept");
  // The last item takes 18 + 4 + 6 + 2 + 2 = 32 bytes, already a multiple of 4, so needed equals
  // the full size and every shorter prefix must fail.
  for (std::size_t n = 0; n < needed; ++n) {
    EXPECT_FALSE(t.Load(std::span(good.data(), n))) << n << " bytes";
  }
  EXPECT_EQ(t.Title().GetText(), u"kept");  // a refused template changes nothing
  EXPECT_EQ(t.GetItemCount(), 2);
  EXPECT_TRUE(t.Load(std::span(good.data(), needed)));
  EXPECT_EQ(t.GetItemCount(), 3);

  Bytes damaged = good;
  // The item count follows the two 4-byte style fields, low byte first.
  damaged[8] = 0xFF;  // 255 items announced
  damaged[9] = 0x00;
  EXPECT_FALSE(t.Load(damaged));
  damaged = good;
  // The class follows the 18-byte item header. Its first two bytes are the 0xFFFF marker, so the
  // atom's low byte is at + 2.
  const std::size_t firstClass = source.HeaderSize() + 18;
  damaged[firstClass + 2] = 0x86;  // no predefined class
  EXPECT_FALSE(t.Load(damaged));
  // A title with no terminating zero before the end.
  Bytes endless(good.begin(), good.begin() + 18);
  // The four zeros are an empty menu and an empty class, so the title begins at 'A' and meets the
  // end of the bytes.
  endless.insert(endless.end(), {0, 0, 0, 0, 'A', 0, 'B', 0});
  EXPECT_FALSE(t.Load(endless));
}

TEST(CDlgTempl, ArchivesInTheFieldOrderAndRefusesDamagedArchives) {
  CDlgTempl t;
  t.SetTitle(u"G");
  t.SetFont(8, u"A");
  ASSERT_TRUE(t.AddItem({1, 2, 3, 4, 5, 6, 7}, DlgName::Ordinal(DLG_EDIT), DlgName::Ordinal(9)));
  CByteArchive store;
  // The same method stores into an archive made empty and loads from one made over bytes.
  ASSERT_TRUE(t.Serialize(store));
  const Bytes expected = {
      0x40, 0, 0, 0, 0,    0,    0,    0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header: DS_SETFONT, one item
      2,    0, 0, 0, 0,    0,                                            // menu
      2,    0, 0, 0, 0,    0,                                            // class
      4,    0, 0, 0, 'G',  0,    0,    0,                                // title
      8,    0,                                                           // point size
      4,    0, 0, 0, 'A',  0,    0,    0,                                // face
      1,    0, 0, 0,                                                     // item count
      1,    0, 0, 0, 2,    0,    0,    0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0,  // item header
      4,    0, 0, 0, 0xFF, 0xFF, 0x81, 0,                                // class
      4,    0, 0, 0, 0xFF, 0xFF, 9,    0,                                // title
      0,    0, 0, 0,                                                     // data
  };
  // This must hold before going on, because the offsets damaged below are positions in this array.
  ASSERT_EQ(store.Bytes(), expected);

  CDlgTempl back;
  CByteArchive load(store.Bytes());
  ASSERT_TRUE(back.Serialize(load));
  EXPECT_EQ(load.Remaining(), 0u);
  EXPECT_EQ(Built(back), Built(t));

  CDlgTempl kept;
  MakeGauge(kept);
  for (std::size_t n = 0; n < expected.size(); ++n) {
    CByteArchive cut(std::span(expected.data(), n));
    EXPECT_FALSE(kept.Serialize(cut)) << n << " bytes";
  }
  EXPECT_EQ(kept.GetItemCount(), 2);  // what it held stays
  // Each call alters one byte of a new copy, so a refusal is due to that byte alone.
  const auto refused = [&](std::size_t at, std::uint8_t value) {
    Bytes damaged = expected;
    damaged[at] = value;
    CByteArchive ar(damaged);
    return !kept.Serialize(ar);
  };
  EXPECT_TRUE(refused(8, 2));      // header says two items, the list holds one
  EXPECT_TRUE(refused(48, 2));     // list count differs from the header's
  EXPECT_TRUE(refused(18, 3));     // odd length
  // Offset 21 is the top byte of the menu's length, which becomes 0x10000002.
  EXPECT_TRUE(refused(21, 0x10));  // a length far past the end
  EXPECT_TRUE(refused(36, 'X'));   // a title without its terminating zero
  EXPECT_TRUE(refused(76, 0x86));  // no predefined class
  EXPECT_EQ(kept.GetItemCount(), 2);
}

}  // namespace
