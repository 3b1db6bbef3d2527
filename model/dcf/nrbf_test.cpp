/*
 * Feeds byte streams built by hand or by the writer to the reader, and compares the writer's
 * output with expected bytes. A chained builder appends one record at a time without checking
 * anything, so the same code makes both valid and malformed streams. Four encodings of one logical
 * object graph pass through a single shared check, which ties the reader's result to the content
 * and not to the layout. The remaining tests cover consecutive streams, cut and malformed input,
 * the reader's limits and the primitive types. Streams are built when a test runs, and the tests
 * share only constants.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include <functional>

#include "model/dcf/nrbf_reader.h"
#include "model/dcf/nrbf_writer.h"

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the global
// namespace beside QString and outside the unnamed one below. Failed comparisons then print
// readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

using namespace nrbf;

// Assembles streams record by record, so the tests can write every variation the format allows.
class Bytes {
 public:
  // Keeps only the low eight bits of the argument, so codes and values up to 255 can be passed as
  // plain int. Like the other builders it returns the object itself, which lets a record be
  // written as one chain.
  Bytes& u8(int b) {
    m_data.append(static_cast<char>(b));
    return *this;
  }
  // Least significant byte first. The value becomes unsigned before shifting so that negative IDs
  // keep their bit pattern: -4 is written as FC FF FF FF.
  Bytes& i32(qint32 v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<int>((static_cast<quint32>(v) >> (8 * i)) & 0xFF));
    return *this;
  }
  // The prefix counts UTF-8 bytes, not characters, in groups of seven bits with the low group
  // first; the high bit says that another group follows. A length of 300 becomes AC 02. The loop
  // tests at its end because an empty string still needs its single zero byte.
  Bytes& str(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    auto n = static_cast<quint32>(utf8.size());
    do {
      u8(static_cast<int>((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
      n >>= 7;
    } while (n != 0);
    m_data.append(utf8);
    return *this;
  }
  // Adds no length or record code; the caller supplies every byte the format expects.
  Bytes& raw(const QByteArray& bytes) {
    m_data.append(bytes);
    return *this;
  }
  // The fields after the record code are the root object's ID, a header ID of -1, and the major
  // and minor version. The major version is a parameter so that a test can write one the reader
  // must refuse.
  Bytes& header(qint32 root, qint32 major = 1) { return u8(0).i32(root).i32(-1).i32(major).i32(0); }
  Bytes& library(qint32 id, const QString& name) { return u8(12).i32(id).str(name); }
  Bytes& string(qint32 id, const QString& text) { return u8(6).i32(id).str(text); }
  Bytes& ref(qint32 id) { return u8(9).i32(id); }
  Bytes& null() { return u8(10); }
  // The count is a single byte, so one such run covers at most 255 nulls; longer runs need the
  // 32-bit form below.
  Bytes& nulls256(int n) { return u8(13).u8(n); }
  Bytes& nulls(qint32 n) { return u8(14).i32(n); }
  // The first 8 is the record code of a typed primitive, the second the type code of Int32. This
  // form is for places without a declared type, such as object array elements; a member declared
  // as Int32 is written with i32 alone.
  Bytes& int32Typed(qint32 v) { return u8(8).u8(8).i32(v); }
  Bytes& end() { return u8(11); }

  // A member: its name and its type bytes (the BinaryType code, then any additional information).
  struct Member {
    QString name;
    QByteArray type;
  };
  // A class record with member types: ClassWithMembersAndTypes with a library, else the system form.
  Bytes& typedClass(qint32 id, const QString& name, const QList<Member>& members, std::optional<qint32> lib) {
    u8(lib ? 5 : 4).i32(id).str(name).i32(static_cast<qint32>(members.size()));
    for (const Member& m : members) str(m.name);
    for (const Member& m : members) u8(static_cast<unsigned char>(m.type.at(0)));
    for (const Member& m : members) raw(m.type.mid(1));
    if (lib) i32(*lib);
    return *this;
  }
  // ClassWithMembers / SystemClassWithMembers: names only; every value is then a record.
  Bytes& untypedClass(qint32 id, const QString& name, const QStringList& members, std::optional<qint32> lib) {
    u8(lib ? 3 : 2).i32(id).str(name).i32(static_cast<qint32>(members.size()));
    for (const QString& m : members) str(m);
    if (lib) i32(*lib);
    return *this;
  }
  // Takes names and types from the class record of the earlier object whose ID is `metadata`, so
  // only the member values follow.
  Bytes& classWithId(qint32 id, qint32 metadata) { return u8(1).i32(id).i32(metadata); }
  Bytes& objectArray(qint32 id, qint32 length) { return u8(16).i32(id).i32(length); }
  Bytes& stringArray(qint32 id, qint32 length) { return u8(17).i32(id).i32(length); }

  [[nodiscard]] const QByteArray& data() const { return m_data; }

 private:
  QByteArray m_data;
};

// Comparing hex text instead of raw bytes makes a mismatch in a writer test show which bytes
// differ.
std::string hex(const QByteArray& bytes) {
  return bytes.toHex(' ').toStdString();
}

// The result has the form Bytes::Member expects, with the type code at index 0 and any additional
// information behind it.
QByteArray typeBytes(BinaryType t, QByteArray extra = {}) {
  return QByteArray(1, static_cast<char>(t)) + extra;
}
QByteArray primitiveType(PrimitiveType p) {
  return typeBytes(BinaryType::Primitive, QByteArray(1, static_cast<char>(p)));
}
QByteArray systemClassType(const QString& name) {
  Bytes b;
  b.str(name);
  return typeBytes(BinaryType::SystemClass, b.data());
}
// The name comes before the library ID, and that ID must be the one the same stream gives to its
// library record.
QByteArray classType(const QString& name, qint32 lib) {
  Bytes b;
  b.str(name).i32(lib);
  return typeBytes(BinaryType::Class, b.data());
}

const QString kList = QStringLiteral("System.Collections.ArrayList");

// The logical content every variation below writes: a root "T.Root" of library "Lib" holding a title, two
// primitives, a list ["a", "a", <the leaf>, 3] in an array of 300 positions, the same leaf again, and a null string.
QList<Bytes::Member> rootMembers(qint32 lib) {
  return {{"title", typeBytes(BinaryType::String)},
          {"n", primitiveType(PrimitiveType::Int32)},
          {"flag", primitiveType(PrimitiveType::Boolean)},
          {"list", systemClassType(kList)},
          {"leaf", classType("T.Leaf", lib)},
          {"none", typeBytes(BinaryType::String)}};
}
// `_version` is written but not compared by expectCanonical, so the variations may give it
// different values, 77 in one and 0 in others.
QList<Bytes::Member> listMembers() {
  return {{"_items", typeBytes(BinaryType::ObjectArray)},
          {"_size", primitiveType(PrimitiveType::Int32)},
          {"_version", primitiveType(PrimitiveType::Int32)}};
}
QList<Bytes::Member> leafMembers() {
  return {{"v", primitiveType(PrimitiveType::UInt32)}};
}

// The ASSERT macros return from the function they stand in, which must therefore return void. A
// fatal failure here ends only this check, and the calling test carries on after the call.
void expectCanonical(const Graph& g) {
  const ClassObject* root = g.AsClass(Value::Ref(g.RootId()));
  ASSERT_NE(root, nullptr);
  const ClassInfo& info = g.ClassOf(*root);
  EXPECT_EQ(info.name, "T.Root");
  // Compares only the simple name, since the variations write "Lib" alone or with differing
  // versions and cultures.
  EXPECT_EQ(Graph::SimpleLibraryName(g.LibraryName(info)), "Lib");

  const StringObject* title = g.AsString(*g.Member(*root, u"title"));
  ASSERT_NE(title, nullptr);
  // The non-ASCII characters make the byte count differ from the QString length: 11 bytes of UTF-8
  // against 8 UTF-16 units. Mixing up the two would misplace everything after the string.
  EXPECT_EQ(title->text, QStringLiteral("h\u00e9llo \U0001F600"));
  EXPECT_EQ(g.Member(*root, u"n")->primitive()->toInteger(), -7);
  EXPECT_EQ(g.Member(*root, u"flag")->primitive()->toBool(), true);
  EXPECT_TRUE(g.Member(*root, u"none")->isNull());

  const ClassObject* list = g.AsClass(*g.Member(*root, u"list"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(g.ClassOf(*list).name, kList);
  EXPECT_FALSE(g.ClassOf(*list).libraryId.has_value());
  EXPECT_EQ(g.Member(*list, u"_size")->primitive()->toInteger(), 4);
  const ArrayObject* items = g.AsArray(*g.Member(*list, u"_items"));
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->length, 300);
  ASSERT_NE(g.AsString(items->At(0)), nullptr);
  ASSERT_NE(g.AsString(items->At(1)), nullptr);
  EXPECT_EQ(g.AsString(items->At(0))->text, "a");
  EXPECT_EQ(g.AsString(items->At(1))->text, "a");
  const ClassObject* leaf = g.AsClass(items->At(2));
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(g.ClassOf(*leaf).name, "T.Leaf");
  // Lies above the largest qint32, so reading the four bytes as signed would give -294967296
  // instead.
  EXPECT_EQ(g.Member(*leaf, u"v")->primitive()->toInteger(), 4000000000LL);
  // Compares addresses, not contents: two equal copies of the leaf would fail, because references
  // to one ID must lead to one object.
  EXPECT_EQ(g.AsClass(*g.Member(*root, u"leaf")), leaf) << "the leaf is one shared object";
  ASSERT_NE(items->At(3).primitive(), nullptr);
  EXPECT_EQ(items->At(3).primitive()->toInteger(), 3);
  // An assertion is used so that a misplaced null run stops at the first wrong position instead of
  // reporting up to 296 of them.
  for (qint64 i = 4; i < 300; ++i) ASSERT_TRUE(items->At(i).isNull()) << i;
}

const QString kTitle = QStringLiteral("h\u00e9llo \U0001F600");

// Builds the same content for the writer. The leaf is created once and its pointer used twice, in
// the list and in the root, because the sharing that expectCanonical looks for has to exist before
// writing.
std::shared_ptr<OutObject> canonicalOut() {
  const QString lib = QStringLiteral("Lib, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
  auto leaf = OutObject::Class(
      "T.Leaf", lib,
      {{"v", {BinaryType::Primitive, PrimitiveType::UInt32}, OutValue::Of(Primitive::UInt32(4000000000u))}});
  // Four values are given for a length of 300; the positions from 4 to 299 are left out and stand
  // for nulls.
  auto items = OutObject::ObjectArray(
      300, {OutValue::String("a"), OutValue::String("a"), OutValue::Object(leaf), OutValue::Of(Primitive::Int32(3))});
  auto list = OutObject::Class(
      kList, {},
      {{"_items", {BinaryType::ObjectArray}, OutValue::Object(items)},
       {"_size", {BinaryType::Primitive, PrimitiveType::Int32}, OutValue::Of(Primitive::Int32(4))},
       {"_version", {BinaryType::Primitive, PrimitiveType::Int32}, OutValue::Of(Primitive::Int32(0))}});
  MemberType leafType{BinaryType::Class, PrimitiveType::Null, "T.Leaf", lib};
  return OutObject::Class(
      "T.Root", lib,
      {{"title", {BinaryType::String}, OutValue::String(kTitle)},
       {"n", {BinaryType::Primitive, PrimitiveType::Int32}, OutValue::Of(Primitive::Int32(-7))},
       {"flag", {BinaryType::Primitive, PrimitiveType::Boolean}, OutValue::Of(Primitive::Boolean(true))},
       {"list", {BinaryType::SystemClass, PrimitiveType::Null, kList}, OutValue::Object(list)},
       {"leaf", leafType, OutValue::Object(leaf)},
       {"none", {BinaryType::String}, OutValue()}});
}

struct Variation {
  const char* name;
  std::function<QByteArray()> bytes;
};

// Each entry holds a function, so its stream is built only when a test asks for it. The order
// matters: the test that cuts a stream takes entry 1, which must have no bytes after its end
// record.
const Variation kVariations[] = {
    {"our writer", [] { return Writer::WriteStream(canonicalOut()); }},
    {"objects after their references, IDs in any order, repeated strings in full",
     [] {
       Bytes b;
       b.header(1000).library(-4, "Lib, Version=1.0.0.0").typedClass(1000, "T.Root", rootMembers(-4), -4);
       // Values follow the order of rootMembers: title, n, flag, list, leaf, none. The references
       // to 5 and 2 point forward to objects written further down, and the typed members n and
       // flag carry no record code.
       b.string(17, kTitle).i32(-7).u8(1).ref(5).ref(2).null();
       b.typedClass(2, "T.Leaf", leafMembers(), -4).i32(static_cast<qint32>(4000000000u));
       b.typedClass(5, kList, listMembers(), std::nullopt).ref(90).i32(4).i32(77);
       // Strings 91 and 92 are separate objects with equal text. Four elements and a run of 296
       // nulls fill the 300 positions.
       b.objectArray(90, 300).string(91, "a").string(92, "a").ref(2).int32Typed(3).nulls(296);
       return b.end().data();
     }},
    {"records without member types, the list as a general array, nulls one by one and in a run of 255",
     [] {
       Bytes b;
       b.header(1).library(2, "Lib").untypedClass(1, "T.Root", {"title", "n", "flag", "list", "leaf", "none"}, 2);
       // Without declared types each primitive needs a record code and its own type code: 8, 1, 1
       // is a typed Boolean with the value true, and 8, 15 below starts a typed UInt32.
       b.string(3, kTitle).int32Typed(-7).u8(8).u8(1).u8(1).ref(4).ref(5).null();
       b.untypedClass(4, kList, {"_items", "_size", "_version"}, std::nullopt).ref(6).int32Typed(4).int32Typed(0);
       b.untypedClass(5, "T.Leaf", {"v"}, 2).u8(8).u8(15).i32(static_cast<qint32>(4000000000u));
       // BinaryArray: single, rank 1, length 300, element type Object.
       b.u8(7).i32(6).u8(0).i32(1).i32(300).u8(static_cast<int>(BinaryType::Object));
       // Adds up to the declared length: four elements, one single null, then runs of 255 and 40
       // make 300.
       b.string(7, "a").ref(7).ref(5).int32Typed(3).null().nulls256(255).nulls256(40);
       return b.end().data();
     }},
    {"objects written inline, a string array, another library version, bytes after the end",
     [] {
       Bytes b;
       b.header(1).library(2, "Lib, Version=9.9.9.9, Culture=de-DE, PublicKeyToken=0123456789abcdef");
       b.typedClass(1, "T.Root", rootMembers(2), 2).string(3, kTitle).i32(-7).u8(1);
       b.typedClass(4, kList, listMembers(), std::nullopt);
       b.stringArray(5, 300).string(6, "a").ref(6).typedClass(7, "T.Leaf", leafMembers(), 2);
       b.i32(static_cast<qint32>(4000000000u)).int32Typed(3).nulls(296);
       // The inline array is complete at this point, so these are the list's remaining members,
       // `_size` and `_version`. The reader has to resume the enclosing object after each nested
       // one, and the next line then returns to the root's members.
       b.i32(4).i32(0);
       b.ref(7).u8(13).u8(1);  // the last member's null as a run of one
       return b.end().raw("trailing garbage \x0b\x00").data();
     }},
};

TEST(NrbfReader, ReadsEveryVariationAWriterMayChoose) {
  for (const Variation& v : kVariations) {
    SCOPED_TRACE(v.name);
    const QByteArray bytes = v.bytes();
    QString error;
    qsizetype end = 0;
    const auto graph = Reader::ReadStream(bytes, 0, &end, &error);
    ASSERT_TRUE(graph) << error.toStdString();
    expectCanonical(*graph);
    // 0x0B is the end record. Checking the byte before `end` shows that the offset stops right
    // behind that record even when further bytes follow.
    EXPECT_EQ(bytes.at(end - 1), '\x0b');
  }
}

TEST(NrbfWriter, WritesTheLayoutOfTheFormat) {
  auto info = OutObject::Class("C.I", "L", {{"m", {BinaryType::String}, OutValue::String("x")}});
  Bytes expected;
  // Fixes the writer's numbering as well as its layout: the root takes ID 1, its library 2 and the
  // string 3.
  expected.header(1)
      .library(2, "L")
      .typedClass(1, "C.I", {{"m", typeBytes(BinaryType::String)}}, 2)
      .string(3, "x")
      .end();
  EXPECT_EQ(hex(Writer::WriteStream(info)), hex(expected.data()));

  // A second object of a class refers to the first one's record; a repeated string is referred to; null runs.
  auto a = OutObject::Class("C.I", "L", {{"m", {BinaryType::String}, OutValue::String("x")}});
  auto b = OutObject::Class("C.I", "L", {{"m", {BinaryType::String}, OutValue::String("x")}});
  auto array = OutObject::ObjectArray(260, {OutValue::Object(a), OutValue(), OutValue(), OutValue::Object(b)});
  Bytes more;
  // Both objects get their IDs when the array refers to them and are written after it, which is
  // why the library comes only at 4 and the string at 5. Two nulls fit the short run; the 256 left
  // after four of 260 positions exceed a byte and need the long one.
  more.header(1).objectArray(1, 260).ref(2).nulls256(2).ref(3).nulls(256);
  more.library(4, "L").typedClass(2, "C.I", {{"m", typeBytes(BinaryType::String)}}, 4).string(5, "x");
  more.classWithId(3, 2).ref(5).end();
  EXPECT_EQ(hex(Writer::WriteStream(array)), hex(more.data()));
}

TEST(NrbfReader, ReadsTwoStreamsOneAfterTheOther) {
  const QByteArray first = Writer::WriteStream(OutObject::Class("C.I", "L", {}));
  const QByteArray both = first + Writer::WriteStream(canonicalOut());
  qsizetype end = 0;
  ASSERT_TRUE(Reader::ReadStream(both, 0, &end));
  EXPECT_EQ(end, first.size());
  // `end` can serve as both input and output here because the offset is passed by value before the
  // call overwrites it.
  const auto second = Reader::ReadStream(both, end, &end);
  ASSERT_TRUE(second);
  expectCanonical(*second);
  EXPECT_EQ(end, both.size());
}

// A prefix of any length must fail, the longest included, since it lacks just the final end
// record. The chosen stream uses forward references, so many cuts leave references whose objects
// were not yet written.
TEST(NrbfReader, RefusesEveryCutOfAStream) {
  const QByteArray whole = kVariations[1].bytes();
  for (qsizetype n = 0; n < whole.size(); ++n) EXPECT_FALSE(Reader::ReadStream(whole.left(n), 0)) << "cut at " << n;
}

// Every case must be refused with a message. The functions return QByteArray by value, so the
// bytes are copied out before the temporary builder that holds them is destroyed.
TEST(NrbfReader, RefusesMalformedStreams) {
  const auto leaf = [](Bytes& b) { return b.typedClass(1, "T.Leaf", leafMembers(), std::nullopt).i32(1); };
  struct Case {
    const char* name;
    std::function<QByteArray()> bytes;
  };
  const Case cases[] = {
      {"no header", [] { return Bytes().string(1, "x").end().data(); }},
      {"another format version", [] { return Bytes().header(1, 2).string(1, "x").end().data(); }},
      {"root missing", [] { return Bytes().header(2).string(1, "x").end().data(); }},
      {"unknown record", [] { return Bytes().header(1).string(1, "x").u8(20).end().data(); }},
      {"member record at the top", [] { return Bytes().header(1).string(1, "x").null().end().data(); }},
      {"object ID used twice", [] { return Bytes().header(1).string(1, "x").string(1, "y").end().data(); }},
      {"object ID 0", [] { return Bytes().header(0).string(0, "x").end().data(); }},
      {"reference to nothing", [] { return Bytes().header(1).objectArray(1, 1).ref(9).end().data(); }},
      {"unknown class metadata", [] { return Bytes().header(1).classWithId(1, 7).i32(1).end().data(); }},
      {"class of an unknown library",
       [] { return Bytes().header(1).typedClass(1, "T.Leaf", leafMembers(), 3).i32(1).end().data(); }},
      {"library ID used twice",
       [] { return Bytes().header(1).library(2, "a").library(2, "b").string(1, "x").end().data(); }},
      {"null run past the array", [] { return Bytes().header(1).objectArray(1, 3).nulls256(4).end().data(); }},
      {"empty null run", [] { return Bytes().header(1).objectArray(1, 3).nulls(0).nulls(3).end().data(); }},
      {"null run past the members",
       [] {
         Bytes b;
         return b.header(1).untypedClass(1, "T", {"a", "b"}, std::nullopt).nulls256(3).end().data();
       }},
      {"unknown primitive type", [] { return Bytes().header(1).objectArray(1, 1).u8(8).u8(4).i32(0).end().data(); }},
      {"typed null primitive", [] { return Bytes().header(1).objectArray(1, 1).u8(8).u8(17).end().data(); }},
      {"unknown member type",
       [] {
         // 9 lies beyond the last member type code, PrimitiveArray with 7.
         return Bytes().header(1).typedClass(1, "T", {{"a", typeBytes(BinaryType(9))}}, std::nullopt).end().data();
       }},
      {"string longer than the stream",
       [] { return Bytes().header(1).u8(6).i32(1).raw("\xff\xff\xff\xff\x07").end().data(); }},
      {"string length of six bytes",
       [] { return Bytes().header(1).u8(6).i32(1).raw("\x80\x80\x80\x80\x80\x00").end().data(); }},
      {"member count beyond the stream",
       [] { return Bytes().header(1).u8(4).i32(1).str("T").i32(0x7FFFFFFF).end().data(); }},
      {"primitive array beyond the stream",
       [] { return Bytes().header(1).u8(15).i32(1).i32(0x7FFFFFFF).u8(2).end().data(); }},
      {"array of more than 2^31 elements",
       [] { return Bytes().header(1).u8(7).i32(1).u8(2).i32(2).i32(0x10000).i32(0x10000).u8(2).end().data(); }},
      {"array rank 0", [] { return Bytes().header(1).u8(7).i32(1).u8(0).i32(0).u8(2).end().data(); }},
      {"negative array length", [] { return Bytes().header(1).objectArray(1, -1).end().data(); }},
      {"end inside an object", [] { return Bytes().header(1).objectArray(1, 2).null().end().data(); }},
      {"no end",
       [leaf] {
         // The object itself is complete; only the end record is left out.
         Bytes b;
         b.header(1);
         return leaf(b).data();
       }},
      {"malformed character", [] { return Bytes().header(1).objectArray(1, 1).u8(8).u8(3).u8(0xFF).end().data(); }},
      {"remote call record", [] { return Bytes().header(1).u8(21).end().data(); }},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that a message from an earlier case cannot satisfy the check for
    // this one.
    QString error;
    EXPECT_FALSE(Reader::ReadStream(c.bytes(), 0, nullptr, &error)) << c.name;
    EXPECT_FALSE(error.isEmpty()) << c.name;
  }
}

TEST(NrbfReader, LimitsNestingAndWhatASmallStreamCanMakeItHold) {
  // Arrays nested inline, one in the other, deeper than the reader follows.
  Bytes deep;
  deep.header(1);
  // Runs from 0 to 65 and so opens 66 arrays against a limit of 64. Each has one element, which is
  // the next array, and IDs start at 1 because 0 is refused.
  for (int i = 0; i <= Reader::kMaxDepth + 1; ++i) deep.objectArray(i + 1, 1);
  for (int i = 0; i <= Reader::kMaxDepth + 1; ++i) deep.end();
  QString error;
  EXPECT_FALSE(Reader::ReadStream(deep.data(), 0, nullptr, &error));
  EXPECT_TRUE(error.contains("deep")) << error.toStdString();

  // A class of 5000 members and 3000 objects of it, each 14 bytes (all members one null run): 15 million values
  // from 60 kB. Refused before it is held.
  Bytes bomb;
  QStringList names;
  for (int i = 0; i < 5000; ++i) names << QString::number(i);
  // The outer array has 3001 positions: the object that carries the class record, then 3000 that
  // refer to it as ID 2 and take the IDs from 3 on.
  bomb.header(1).objectArray(1, 3001).untypedClass(2, "T", names, std::nullopt).nulls(5000);
  for (int i = 0; i < 3000; ++i) bomb.classWithId(3 + i, 2).nulls(5000);
  bomb.end();
  error.clear();
  EXPECT_FALSE(Reader::ReadStream(bomb.data(), 0, nullptr, &error));
  // Looking for a word of the message makes sure the size limit caused the refusal and not some
  // other error in the stream.
  EXPECT_TRUE(error.contains("size")) << error.toStdString();

  // A huge array of nulls costs nothing: it is held without its null positions.
  const auto sparse =
      Reader::ReadStream(Bytes().header(1).objectArray(1, 0x7FFFFFFF).nulls(0x7FFFFFFF).end().data(), 0);
  ASSERT_TRUE(sparse);
  EXPECT_TRUE(std::get<ArrayObject>(*sparse->Find(1)).items.empty());
}

// Comparing variants also compares which alternative is held, so the expected values state
// signedness: Byte must give quint64 and SByte qint64, though both read the same byte FE. Raw
// values containing zero bytes are given an explicit length, as QByteArray would otherwise stop at
// the first zero.
TEST(NrbfReader, ReadsEveryPrimitiveType) {
  struct Case {
    PrimitiveType type;
    QByteArray raw;
    std::variant<bool, qint64, quint64, double, QString> value;
  };
  const Case cases[] = {
      {PrimitiveType::Boolean, QByteArray("\x01", 1), true},
      {PrimitiveType::Byte, QByteArray("\xfe", 1), quint64{254}},
      {PrimitiveType::SByte, QByteArray("\xfe", 1), qint64{-2}},
      {PrimitiveType::Char, QByteArray("\xe2\x82\xac"), QStringLiteral("\u20ac")},
      {PrimitiveType::Decimal, QByteArray("\x04-1.5"), QStringLiteral("-1.5")},
      {PrimitiveType::Double, QByteArray("\x00\x00\x00\x00\x00\x00\xf8\x3f", 8), 1.5},
      {PrimitiveType::Single, QByteArray("\x00\x00\xc0\x3f", 4), 1.5},
      {PrimitiveType::Int16, QByteArray("\xff\xff", 2), qint64{-1}},
      {PrimitiveType::UInt16, QByteArray("\xff\xff", 2), quint64{65535}},
      {PrimitiveType::Int32, QByteArray("\xfe\xff\xff\xff", 4), qint64{-2}},
      {PrimitiveType::UInt32, QByteArray("\xfe\xff\xff\xff", 4), quint64{4294967294u}},
      {PrimitiveType::Int64, QByteArray("\xfe\xff\xff\xff\xff\xff\xff\xff", 8), qint64{-2}},
      {PrimitiveType::UInt64, QByteArray("\xfe\xff\xff\xff\xff\xff\xff\xff", 8), quint64{18446744073709551614u}},
      {PrimitiveType::TimeSpan, QByteArray("\x10\x00\x00\x00\x00\x00\x00\x00", 8), qint64{16}},
      {PrimitiveType::DateTime, QByteArray("\x10\x00\x00\x00\x00\x00\x00\x40", 8), qint64{0x4000000000000010}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // Once as a typed member value, once in a primitive array, once written back by our writer.
    Bytes typed;
    typed.header(1).objectArray(1, 1).u8(8).u8(static_cast<int>(c.type)).raw(c.raw).end();
    Bytes array;
    array.header(1).u8(15).i32(1).i32(1).u8(static_cast<int>(c.type)).raw(c.raw).end();
    for (const QByteArray& bytes : {typed.data(), array.data()}) {
      const auto g = Reader::ReadStream(bytes, 0);
      ASSERT_TRUE(g);
      const Value v = std::get<ArrayObject>(*g->Find(1)).At(0);
      ASSERT_NE(v.primitive(), nullptr);
      EXPECT_EQ(v.primitive()->type, c.type);
      EXPECT_EQ(v.primitive()->value, c.value);
    }
    // The writer must reproduce the typed form exactly, which also shows that the value held in
    // memory keeps all the bits of its encoding.
    const QByteArray written =
        Writer::WriteStream(OutObject::ObjectArray(1, {OutValue::Of(Primitive{c.type, c.value})}));
    EXPECT_EQ(hex(written), hex(typed.data()));
  }
}

}  // namespace
