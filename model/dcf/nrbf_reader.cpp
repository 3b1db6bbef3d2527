/*
 * Reads one binary serialization stream into a Graph in a single forward pass by recursive
 * descent. Run takes the header and then top-level records until the end record; record dispatches
 * on the type byte, and class and array records call back into it for their members and elements,
 * one level deeper. Objects enter the graph once their contents are read, so references may point
 * ahead and are checked only after the end record. A budget tied to the stream's size limits how
 * many values are stored, and the first failure ends the whole read without a result.
 */
#include "model/dcf/nrbf_reader.h"

#include <QSet>

#include <cstring>
#include <limits>

namespace nrbf {

namespace {
// Room for a few objects beyond what the stream's size pays for, so tiny streams are not refused.
constexpr qint64 kValueSlack = 1024;
// Bounds the loops that read one length, and possibly one lower bound, per dimension.
constexpr qint32 kMaxRank = 32;
}  // namespace

// A cursor for a single Run: position, budget and ID sets are not reset. It only refers to the
// bytes and the graph, so both must outlive it. Each bool method has recorded an error by the time
// it returns false, so callers simply pass the false on.
class GraphParser {
 public:
  GraphParser(QByteArrayView bytes, qsizetype offset, Graph& graph)
      : m_bytes(bytes), m_pos(offset), m_graph(graph), m_budget(bytes.size() - offset + kValueSlack) {}

  bool Run();
  [[nodiscard]] qsizetype Position() const { return m_pos; }
  [[nodiscard]] const QString& Error() const { return m_error; }

 private:
  // What record found: one value, a run of nulls whose length is in `nullRun`, or the end record.
  // Only the matching out parameter is meaningful.
  enum class Got { Value, NullRun, End };

  // Returns false so that callers can write `return fail(...)`. The first message is kept, and the
  // offset is that of the record begun last, not of the byte that failed.
  bool fail(const char* what) {
    if (m_error.isEmpty())
      m_error = QStringLiteral("%1 (record at offset %2)").arg(QLatin1String(what)).arg(m_recordStart);
    return false;
  }
  [[nodiscard]] qint64 remaining() const { return m_bytes.size() - m_pos; }

  // The single place where bytes are consumed. On failure the position stays put; on success `p`
  // points into the caller's data, not at a copy.
  bool raw(qsizetype n, const char*& p) {
    if (n < 0 || remaining() < n) return fail("stream ends inside a record");
    p = m_bytes.data() + m_pos;
    m_pos += n;
    return true;
  }
  template <typename T>
  bool little(T& out) {
    const char* p = nullptr;
    if (!raw(sizeof(T), p)) return false;
    // Built from single bytes, low byte first, in the unsigned type, so the result does not depend
    // on the host's byte order. The bytes 2C 01 give 0x012C, which is 300.
    std::make_unsigned_t<T> v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<std::make_unsigned_t<T>>(static_cast<unsigned char>(p[i])) << (8 * i);
    out = static_cast<T>(v);
    return true;
  }
  bool u8(quint8& out) { return little(out); }
  bool i32(qint32& out) { return little(out); }

  bool lengthPrefixedString(QString& out);
  bool primitive(PrimitiveType type, Primitive& out);
  bool primitiveCode(PrimitiveType& out);
  bool additionalInfo(MemberType& type);
  bool newId(qint32 id);
  // Must be called before the storage it pays for is allocated. A stream of 100 bytes read from
  // offset 0 starts with 100 + 1024 = 1124 values to spend.
  bool charge(qint64 n) {
    if (n > m_budget) return fail("more values than the stream's size allows");
    m_budget -= n;
    return true;
  }

  bool record(int depth, bool topLevel, Got& got, Value& value, qint64& nullRun);
  bool classRecord(RecordType type, int depth, Value& value);
  bool members(const ClassInfo& info, int depth, std::vector<Value>& values);
  bool arrayRecord(RecordType type, int depth, Value& value);
  bool elements(ArrayObject& array, int depth);
  bool library();

  QByteArrayView m_bytes;
  qsizetype m_pos;
  // Start of the latest record, nested ones included; used only for error messages.
  qsizetype m_recordStart = 0;
  Graph& m_graph;
  qint64 m_budget;
  QString m_error;
  // IDs of all objects begun so far, including those whose contents are still being read and which
  // the graph cannot find yet.
  QSet<qint32> m_ids;
  // Object ID to index in the graph's class list, for later records that reuse the class of an
  // earlier object.
  QHash<qint32, int> m_classOfObject;
  // Targets of reference records, kept until Run can check them against the complete graph.
  std::vector<qint32> m_references;
};

// The bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300 as the length. The count is in UTF-8
// bytes, not in characters.
bool GraphParser::lengthPrefixedString(QString& out) {
  // Seven bits per byte, low group first, at most five bytes; the length is a non-negative 32-bit number.
  quint32 length = 0;
  for (int i = 0;; ++i) {
    quint8 b = 0;
    if (!u8(b)) return false;
    // The fifth byte supplies bits 28 to 30 only, so anything above its low three bits is refused.
    // That includes the continuation bit, which guarantees that the loop ends here at the latest.
    if (i == 4 && (b & 0xF8) != 0) return fail("string length out of range");
    length |= static_cast<quint32>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) break;
  }
  if (length > static_cast<quint64>(remaining())) return fail("string longer than the stream");
  const char* p = nullptr;
  if (!raw(static_cast<qsizetype>(length), p)) return false;
  out = QString::fromUtf8(p, static_cast<qsizetype>(length));
  return true;
}

bool GraphParser::primitiveCode(PrimitiveType& out) {
  quint8 code = 0;
  if (!u8(code)) return false;
  // Checked before the cast, so only accepted codes are turned into the enum.
  if (!IsValuePrimitive(code)) return fail("unknown primitive type");
  out = static_cast<PrimitiveType>(code);
  return true;
}

// Values are widened to a few storage forms: signed integers to qint64, unsigned ones to quint64,
// floats to double, characters and decimals to text. `out.type` keeps the type as written, which
// is then the only trace of the original width.
bool GraphParser::primitive(PrimitiveType type, Primitive& out) {
  out.type = type;
  switch (type) {
    case PrimitiveType::Boolean: {
      quint8 b = 0;
      if (!u8(b)) return false;
      out.value = b != 0;
      return true;
    }
    case PrimitiveType::Byte: {
      quint8 b = 0;
      if (!u8(b)) return false;
      out.value = quint64{b};
      return true;
    }
    case PrimitiveType::SByte: {
      qint8 b = 0;
      if (!little(b)) return false;
      out.value = qint64{b};
      return true;
    }
    case PrimitiveType::Int16: {
      qint16 v = 0;
      if (!little(v)) return false;
      out.value = qint64{v};
      return true;
    }
    case PrimitiveType::UInt16: {
      quint16 v = 0;
      if (!little(v)) return false;
      out.value = quint64{v};
      return true;
    }
    case PrimitiveType::Int32: {
      qint32 v = 0;
      if (!little(v)) return false;
      out.value = qint64{v};
      return true;
    }
    case PrimitiveType::UInt32: {
      quint32 v = 0;
      if (!little(v)) return false;
      out.value = quint64{v};
      return true;
    }
    case PrimitiveType::Int64:
    case PrimitiveType::TimeSpan:
    // Times and time spans are kept as the raw 64-bit number, without interpretation.
    case PrimitiveType::DateTime: {
      qint64 v = 0;
      if (!little(v)) return false;
      out.value = v;
      return true;
    }
    case PrimitiveType::UInt64: {
      quint64 v = 0;
      if (!little(v)) return false;
      out.value = v;
      return true;
    }
    case PrimitiveType::Single: {
      quint32 bits = 0;
      if (!little(bits)) return false;
      float f = 0;
      std::memcpy(&f, &bits, sizeof f);
      out.value = static_cast<double>(f);
      return true;
    }
    case PrimitiveType::Double: {
      quint64 bits = 0;
      if (!little(bits)) return false;
      double d = 0;
      std::memcpy(&d, &bits, sizeof d);
      out.value = d;
      return true;
    }
    case PrimitiveType::Char: {
      // One character in UTF-8: its first byte says how many follow.
      quint8 lead = 0;
      // A lead byte of C3 matches the two-byte pattern, so one more byte is read. A byte of the
      // form 10xxxxxx cannot start a character and is refused. A four-byte character becomes two
      // UTF-16 units in the QString.
      if (!u8(lead)) return false;
      int extra = 0;
      if (lead < 0x80)
        extra = 0;
      else if ((lead & 0xE0) == 0xC0)
        extra = 1;
      else if ((lead & 0xF0) == 0xE0)
        extra = 2;
      else if ((lead & 0xF8) == 0xF0)
        extra = 3;
      else
        return fail("malformed character");
      const char* p = nullptr;
      if (!raw(extra, p)) return false;
      QByteArray utf8(1, static_cast<char>(lead));
      utf8.append(p, extra);
      out.value = QString::fromUtf8(utf8);
      return true;
    }
    case PrimitiveType::Decimal: {
      QString text;
      if (!lengthPrefixedString(text)) return false;
      out.value = text;
      return true;
    }
    case PrimitiveType::Null:
    // Strings never arrive this way: they are objects with an ID and come as records of their own.
    case PrimitiveType::String:
      break;
  }
  return fail("primitive type that has no value form");
}

// Reads what follows a type code, which depends on the code: a primitive code, a class name, a
// class name with a library ID, or nothing at all. Used for class members and for the element type
// of a BinaryArray.
bool GraphParser::additionalInfo(MemberType& type) {
  switch (type.binaryType) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray:
      return primitiveCode(type.primitive);
    case BinaryType::SystemClass:
      return lengthPrefixedString(type.className);
    case BinaryType::Class: {
      // The library may be named later in the stream; only the class of an object needs its library.
      return lengthPrefixedString(type.className) && i32(type.libraryId);
    }
    case BinaryType::String:
    case BinaryType::Object:
    case BinaryType::ObjectArray:
    case BinaryType::StringArray:
      return true;
  }
  return fail("unknown member type");
}

// Called before an object's contents are read, so a nested object cannot take the ID of the one
// around it. Classes, strings and arrays share one set of IDs; negative IDs are accepted.
bool GraphParser::newId(qint32 id) {
  if (id == 0) return fail("object ID 0");
  if (m_ids.contains(id)) return fail("object ID used twice");
  m_ids.insert(id);
  return charge(1);
}

bool GraphParser::library() {
  qint32 id = 0;
  QString name;
  if (!i32(id) || !lengthPrefixedString(name)) return false;
  // Libraries have their own ID space here: they are not entered in `m_ids`, so a library and an
  // object may carry the same number.
  if (m_graph.m_libraries.contains(id)) return fail("library ID used twice");
  if (!charge(1)) return false;
  m_graph.m_libraries.insert(id, name);
  return true;
}

bool GraphParser::Run() {
  m_recordStart = m_pos;
  quint8 type = 0;
  if (!u8(type)) return false;
  if (type != static_cast<quint8>(RecordType::SerializedStreamHeader)) return fail("no stream header");
  // The header ID is read only to get past it; nothing uses it afterwards.
  qint32 rootId = 0, headerId = 0, major = 0, minor = 0;
  if (!i32(rootId) || !i32(headerId) || !i32(major) || !i32(minor)) return false;
  if (major != 1 || minor != 0) return fail("unknown format version");
  m_graph.m_rootId = rootId;

  for (;;) {
    Got got = Got::End;
    Value value;
    qint64 nullRun = 0;
    // The value is dropped at this level, because the object it refers to is already in the graph.
    if (!record(0, true, got, value, nullRun)) return false;
    if (got == Got::End) break;
  }

  // These checks have to wait for the end record, since root, references and libraries may all be
  // named before they are written. A root ID of 0 fails here, because newId admits no object under
  // 0. The root may be an object of any kind.
  if (!m_graph.Find(rootId)) return fail("root object missing");
  for (const qint32 id : m_references)
    if (!m_graph.Find(id)) return fail("reference to an object that is not in the stream");
  for (const ClassInfo& info : m_graph.m_classes)
    if (info.libraryId && !m_graph.m_libraries.contains(*info.libraryId)) return fail("class of an unknown library");
  return true;
}

// Reads one record and everything nested in it. Only Run passes `topLevel` as true; members and
// elements pass false with `depth` raised by one.
bool GraphParser::record(int depth, bool topLevel, Got& got, Value& value, qint64& nullRun) {
  // Keeps nested data from exhausting the call stack, as each level of objects costs several C++
  // calls.
  if (depth > Reader::kMaxDepth) return fail("objects nested too deeply");
  for (;;) {
    m_recordStart = m_pos;
    quint8 code = 0;
    if (!u8(code)) return false;
    const auto type = static_cast<RecordType>(code);
    // Object records may stand anywhere; the member forms (references, nulls, typed primitives) only inside an
    // object, the end only at the top.
    switch (type) {
      case RecordType::BinaryLibrary:
        if (!library()) return false;
        // A library record fills no member or element slot, so the loop goes on to the record that
        // does.
        continue;
      case RecordType::MessageEnd:
        if (!topLevel) return fail("stream ends inside an object");
        got = Got::End;
        return true;
      case RecordType::ClassWithId:
      case RecordType::SystemClassWithMembers:
      case RecordType::ClassWithMembers:
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes:
        got = Got::Value;
        return classRecord(type, depth, value);
      case RecordType::BinaryArray:
      case RecordType::ArraySinglePrimitive:
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString:
        got = Got::Value;
        return arrayRecord(type, depth, value);
      case RecordType::BinaryObjectString: {
        qint32 id = 0;
        QString text;
        if (!i32(id) || !newId(id) || !lengthPrefixedString(text)) return false;
        // The text lives in the graph even when written inline; the member itself only holds the
        // ID.
        m_graph.m_objects.insert(id, StringObject{text});
        got = Got::Value;
        value = Value::Ref(id);
        return true;
      }
      default:
        break;
    }
    // Unknown codes and a second stream header get this far too. At the top they are reported with
    // this message, inside an object with the one for unsupported records.
    if (topLevel) return fail("member record outside an object");
    switch (type) {
      case RecordType::MemberPrimitiveTyped: {
        PrimitiveType primitiveType{};
        Primitive p;
        // A primitive that brings its own type code, needed where the slot does not declare a
        // primitive type.
        if (!primitiveCode(primitiveType) || !primitive(primitiveType, p)) return false;
        got = Got::Value;
        value = Value::Of(std::move(p));
        return true;
      }
      case RecordType::MemberReference: {
        qint32 id = 0;
        if (!i32(id)) return false;
        if (id == 0) return fail("reference to object ID 0");
        // The target may still be unread or even be the object now being filled, so it is only
        // noted here.
        m_references.push_back(id);
        got = Got::Value;
        value = Value::Ref(id);
        return true;
      }
      case RecordType::ObjectNull:
        got = Got::Value;
        value = Value::Null();
        return true;
      case RecordType::ObjectNullMultiple256: {
        quint8 count = 0;
        if (!u8(count)) return false;
        // A run of zero would be a record that fills no slot.
        if (count == 0) return fail("empty null run");
        got = Got::NullRun;
        nullRun = count;
        return true;
      }
      case RecordType::ObjectNullMultiple: {
        qint32 count = 0;
        if (!i32(count)) return false;
        if (count <= 0) return fail("empty null run");
        got = Got::NullRun;
        nullRun = count;
        return true;
      }
      default:
        return fail("unsupported record type");
    }
  }
}

// Handles both forms: ClassWithId reuses the class of an earlier object, the others bring a new
// class description. Either way the members follow and are read by the same code.
bool GraphParser::classRecord(RecordType type, int depth, Value& value) {
  qint32 id = 0;
  int classIndex = -1;
  if (type == RecordType::ClassWithId) {
    qint32 metadataId = 0;
    if (!i32(id) || !i32(metadataId) || !newId(id)) return false;
    const auto it = m_classOfObject.constFind(metadataId);
    // The object's own ID is not in the map yet, so a record cannot name itself as its metadata.
    if (it == m_classOfObject.constEnd()) return fail("class record refers to unknown metadata");
    classIndex = it.value();
  } else {
    ClassInfo info;
    qint32 memberCount = 0;
    if (!i32(id) || !newId(id) || !lengthPrefixedString(info.name) || !i32(memberCount)) return false;
    // Every member name takes at least one byte.
    if (memberCount < 0 || memberCount > remaining()) return fail("member count out of range");
    // Pays for the names; members charges the same number again for the values of each instance.
    if (!charge(memberCount)) return false;
    info.memberNames.reserve(memberCount);
    for (qint32 i = 0; i < memberCount; ++i) {
      QString name;
      if (!lengthPrefixedString(name)) return false;
      info.memberNames.append(name);
    }
    const bool typed =
        type == RecordType::SystemClassWithMembersAndTypes || type == RecordType::ClassWithMembersAndTypes;
    if (typed) {
      if (memberCount > remaining()) return fail("member types cut off");
      info.memberTypes.resize(static_cast<size_t>(memberCount));
      // All type codes stand together first, followed by the additional information in the same
      // order, hence two loops. For an Int32 and a String member that is two code bytes, then one
      // primitive code for the first and nothing for the second.
      for (MemberType& memberType : info.memberTypes) {
        quint8 code = 0;
        if (!u8(code)) return false;
        if (code > static_cast<quint8>(BinaryType::PrimitiveArray)) return fail("unknown member type");
        memberType.binaryType = static_cast<BinaryType>(code);
      }
      for (MemberType& memberType : info.memberTypes)
        if (!additionalInfo(memberType)) return false;
    }
    if (type == RecordType::ClassWithMembers || type == RecordType::ClassWithMembersAndTypes) {
      qint32 libraryId = 0;
      // Stored unchecked, because the library record may come later; Run verifies it at the end.
      if (!i32(libraryId)) return false;
      info.libraryId = libraryId;
    }
    // An index rather than a pointer, since it stays valid when the vector grows.
    classIndex = static_cast<int>(m_graph.m_classes.size());
    m_graph.m_classes.push_back(std::move(info));
  }
  // Known before the members are read, so an object nested inside may already refer to this class.
  m_classOfObject.insert(id, classIndex);

  ClassObject object;
  object.classIndex = classIndex;
  if (!members(m_graph.m_classes[static_cast<size_t>(classIndex)], depth, object.members)) return false;
  // Inserted only when complete, so a nested object that refers back to this one relies on the
  // check at the end of Run.
  m_graph.m_objects.insert(id, std::move(object));
  value = Value::Ref(id);
  return true;
}

// Fills one value per member name, in the order of the names. Without member types, every member
// is read as a record.
bool GraphParser::members(const ClassInfo& info, int depth, std::vector<Value>& values) {
  const auto count = static_cast<size_t>(info.memberNames.size());
  // Charged before the allocation because a ClassWithId record takes nine bytes however many
  // members its class has.
  if (!charge(static_cast<qint64>(count))) return false;
  values.assign(count, Value::Null());
  // The member types are copied: a nested record may add classes and move the vector that holds `info`.
  const std::vector<MemberType> types = info.memberTypes;
  size_t i = 0;
  while (i < count) {
    // A member declared primitive is written as the bare value with no record type byte, so it
    // must not go through record.
    if (!types.empty() && types[i].binaryType == BinaryType::Primitive) {
      Primitive p;
      if (!primitive(types[i].primitive, p)) return false;
      values[i++] = Value::Of(std::move(p));
      continue;
    }
    Got got = Got::Value;
    Value value;
    qint64 nullRun = 0;
    if (!record(depth + 1, false, got, value, nullRun)) return false;
    if (got == Got::NullRun) {
      if (nullRun > static_cast<qint64>(count - i)) return fail("null run longer than the members left");
      // Skipped slots already hold null from the assignment above. With five members and `i` at 1,
      // a run of 3 moves `i` to 4 and leaves 1 to 3 null.
      i += static_cast<size_t>(nullRun);
    } else {
      values[i++] = value;
    }
  }
  return true;
}

// Every array form is reduced to a total length, an element type and a flat list of elements. The
// lengths of the single dimensions are not kept.
bool GraphParser::arrayRecord(RecordType type, int depth, Value& value) {
  qint32 id = 0;
  ArrayObject array;
  if (!i32(id) || !newId(id)) return false;
  if (type == RecordType::BinaryArray) {
    quint8 shape = 0;
    qint32 rank = 0;
    if (!u8(shape) || !i32(rank)) return false;
    if (shape > static_cast<quint8>(BinaryArrayType::RectangularOffset)) return fail("unknown array shape");
    if (rank < 1 || rank > kMaxRank) return fail("array rank out of range");
    qint64 total = 1;
    for (qint32 r = 0; r < rank; ++r) {
      qint32 length = 0;
      if (!i32(length)) return false;
      if (length < 0) return fail("negative array length");
      // Both factors are at most 2^31 - 1, so the product fits into 64 bits and can be tested
      // after each step. Dimensions 3 and 4 give 12; a dimension of 0 makes the array empty.
      total *= length;
      if (total > std::numeric_limits<qint32>::max()) return fail("array too long");
    }
    const auto arrayShape = static_cast<BinaryArrayType>(shape);
    if (arrayShape == BinaryArrayType::SingleOffset || arrayShape == BinaryArrayType::JaggedOffset ||
        arrayShape == BinaryArrayType::RectangularOffset) {
      for (qint32 r = 0; r < rank; ++r) {
        qint32 lowerBound = 0;
        // Lower bounds are read to move past them and then dropped, so positions count from 0
        // whatever the array declared.
        if (!i32(lowerBound)) return false;
      }
    }
    quint8 code = 0;
    if (!u8(code)) return false;
    if (code > static_cast<quint8>(BinaryType::PrimitiveArray)) return fail("unknown element type");
    MemberType elementType;
    elementType.binaryType = static_cast<BinaryType>(code);
    if (!additionalInfo(elementType)) return false;
    array.length = total;
    array.elementType = elementType.binaryType;
    array.elementPrimitive = elementType.primitive;
  } else {
    qint32 length = 0;
    if (!i32(length)) return false;
    if (length < 0) return fail("negative array length");
    array.length = length;
    if (type == RecordType::ArraySinglePrimitive) {
      array.elementType = BinaryType::Primitive;
      if (!primitiveCode(array.elementPrimitive)) return false;
    } else {
      array.elementType = type == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
    }
  }
  if (!elements(array, depth)) return false;
  m_graph.m_objects.insert(id, std::move(array));
  value = Value::Ref(id);
  return true;
}

// Primitive elements are packed values without record bytes; all others come as one record per
// element or per run of nulls.
bool GraphParser::elements(ArrayObject& array, int depth) {
  if (array.elementType == BinaryType::Primitive) {
    // Every primitive value takes at least one byte.
    if (array.length > remaining()) return fail("array longer than the stream");
    if (!charge(array.length)) return false;
    // Reached only after both checks, so a large stated length cannot reserve more than the stream
    // could fill.
    array.items.reserve(static_cast<size_t>(array.length));
    for (qint64 i = 0; i < array.length; ++i) {
      Primitive p;
      if (!primitive(array.elementPrimitive, p)) return false;
      array.items.emplace_back(i, Value::Of(std::move(p)));
    }
    return true;
  }
  qint64 position = 0;
  while (position < array.length) {
    Got got = Got::Value;
    Value value;
    qint64 nullRun = 0;
    if (!record(depth + 1, false, got, value, nullRun)) return false;
    if (got == Got::NullRun) {
      if (nullRun > array.length - position) return fail("null run longer than the elements left");
      // Nulls cost no budget, since nothing is stored for them. In an array of 10, a run of 4, a
      // reference and a run of 5 leave a single item at position 4.
      position += nullRun;
      continue;
    }
    if (!value.isNull()) {
      if (!charge(1)) return false;
      // Positions only grow, which yields the ascending order that ArrayObject::At searches by.
      array.items.emplace_back(position, value);
    }
    ++position;
  }
  return true;
}

// `end` is written only on success and `error` only on failure; either may be null. A partly
// filled graph is discarded.
std::optional<Graph> Reader::ReadStream(QByteArrayView bytes, qsizetype offset, qsizetype* end, QString* error) {
  // Keeps the remaining byte count from being negative. An offset equal to the size passes here
  // and fails in Run at the first byte.
  if (offset < 0 || offset > bytes.size()) {
    if (error) *error = QStringLiteral("offset outside the data");
    return std::nullopt;
  }
  Graph graph;
  GraphParser parser(bytes, offset, graph);
  if (!parser.Run()) {
    if (error) *error = parser.Error();
    return std::nullopt;
  }
  if (end) *end = parser.Position();
  return graph;
}

}  // namespace nrbf
