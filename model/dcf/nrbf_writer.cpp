/*
 * Turns a graph of OutObject nodes into the bytes of one MS-NRBF stream. Emitter::Run numbers the
 * root, writes the header and then drains a queue: writeObject emits one object, and an object
 * referred to for the first time is numbered and queued by objectId instead of being nested.
 * Objects, strings and libraries draw their IDs from one counter, and hash tables remember the
 * known ones so that later uses can become references. Because libraryId may write a record as a
 * side effect, it has to run before a class record is begun.
 */
#include "model/dcf/nrbf_writer.h"

#include <QHash>

#include <cstring>
#include <deque>
#include <utility>

namespace nrbf {

OutValue OutValue::String(QString text) {
  OutValue v;
  v.m_kind = Kind::String;
  v.m_text = std::move(text);
  return v;
}

OutValue OutValue::Of(Primitive p) {
  OutValue v;
  v.m_kind = Kind::Primitive;
  v.m_primitive = std::move(p);
  return v;
}

OutValue OutValue::Object(std::shared_ptr<const OutObject> object) {
  OutValue v;
  // A null pointer yields a Null value, so a value of kind Object holds a non-null pointer, which
  // Run relies on when it dereferences queued objects.
  if (!object) return v;
  v.m_kind = Kind::Object;
  v.m_object = std::move(object);
  return v;
}

std::shared_ptr<OutObject> OutObject::Class(QString className, QString libraryName, std::vector<OutMember> members) {
  auto object = std::make_shared<OutObject>();
  object->m_className = std::move(className);
  object->m_libraryName = std::move(libraryName);
  object->m_members = std::move(members);
  return object;
}

std::shared_ptr<OutObject> OutObject::ObjectArray(qint32 length, std::vector<OutValue> elements) {
  auto object = std::make_shared<OutObject>();
  object->m_isArray = true;
  // The length grows to cover the elements: 2 with three elements becomes 3. This keeps the number
  // of trailing nulls that writeObject derives, length minus elements, from going negative.
  object->m_length = std::max<qint32>(length, static_cast<qint32>(elements.size()));
  object->m_elements = std::move(elements);
  return object;
}

namespace {

class Emitter {
 public:
  explicit Emitter(bool referRepeatedStrings) : m_referRepeatedStrings(referRepeatedStrings) {}
  QByteArray Run(const std::shared_ptr<const OutObject>& root);

 private:
  void byte(quint8 b) { m_out.append(static_cast<char>(b)); }
  void record(RecordType type) { byte(static_cast<quint8>(type)); }
  template <typename T>
  void little(T value) {
    // Shifting an unsigned copy makes the result independent of how signed values shift. The low
    // byte goes first, so a qint32 of 300 (0x012C) is written as 2C 01 00 00 and -1 as four FF
    // bytes.
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) byte(static_cast<quint8>(v >> (8 * i)));
  }
  void i32(qint32 v) { little(v); }
  void lengthPrefixedString(const QString& text);
  void primitive(PrimitiveType type, const Primitive& p);
  void memberTypeInfo(const std::vector<OutMember>& members);

  qint32 newId() { return m_nextId++; }
  qint32 objectId(const std::shared_ptr<const OutObject>& object);
  qint32 libraryId(const QString& name);
  void writeObject(const OutObject& object, qint32 id);
  void writeValue(const OutValue& value);
  void nullRun(qint32 count);

  bool m_referRepeatedStrings;
  QByteArray m_out;
  qint32 m_nextId = 1;
  // Keyed by address: two objects with equal contents get separate IDs, and a cycle in the graph
  // ends because a numbered object is not queued again.
  QHash<const OutObject*, qint32> m_objectIds;
  // Objects numbered but not yet written, in order of first reference. The shared_ptr keeps each
  // one alive while it waits.
  std::deque<std::pair<std::shared_ptr<const OutObject>, qint32>> m_pending;
  // Filled only when repeated strings are to be referred to; while it stays empty, writeValue
  // finds no earlier copy and writes the text in full.
  QHash<QString, qint32> m_stringIds;
  QHash<QString, qint32> m_libraryIds;
  QHash<QString, qint32> m_classIds;  // library + "\n" + class -> ID of the first object of that class
};

// The prefix counts UTF-8 bytes, not QChars, in groups of seven bits with the lowest first; the
// top bit says that another group follows. A length of 300 gives AC 02. The do-while makes an
// empty string write its single 00 byte.
void Emitter::lengthPrefixedString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  auto length = static_cast<quint32>(utf8.size());
  do {
    quint8 b = length & 0x7F;
    length >>= 7;
    if (length != 0) b |= 0x80;
    byte(b);
  } while (length != 0);
  m_out.append(utf8);
}

// Writes the bare value in the form of `type`, without a tag, because the type is already in the
// stream. When the stored alternative does not fit the type, a number is written as 0 and a Char
// as a zero byte.
void Emitter::primitive(PrimitiveType type, const Primitive& p) {
  // Integers of every width, and the tick counts of TimeSpan and DateTime, by their two's-complement bits.
  quint64 u = 0;
  if (const auto* sv = std::get_if<qint64>(&p.value)) u = static_cast<quint64>(*sv);
  if (const auto* uv = std::get_if<quint64>(&p.value)) u = *uv;
  switch (type) {
    case PrimitiveType::Boolean:
      byte(p.toBool().value_or(false) ? 1 : 0);
      return;
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
      // Narrowing keeps the low bits, which also suits negative values: an SByte of -2 is held as
      // FF...FE and leaves as FE.
      byte(static_cast<quint8>(u));
      return;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
      little(static_cast<quint16>(u));
      return;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
      little(static_cast<quint32>(u));
      return;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
      little(u);
      return;
    case PrimitiveType::Single: {
      // The double is narrowed to float before its bits are copied; 1.5 becomes 0x3FC00000 and is
      // written as 00 00 C0 3F.
      const auto f = static_cast<float>(std::holds_alternative<double>(p.value) ? std::get<double>(p.value) : 0.0);
      quint32 bits = 0;
      std::memcpy(&bits, &f, sizeof bits);
      little(bits);
      return;
    }
    case PrimitiveType::Double: {
      const double d = std::holds_alternative<double>(p.value) ? std::get<double>(p.value) : 0.0;
      quint64 bits = 0;
      std::memcpy(&bits, &d, sizeof bits);
      little(bits);
      return;
    }
    case PrimitiveType::Char: {
      const QString text = std::holds_alternative<QString>(p.value) ? std::get<QString>(p.value) : QString();
      // A character goes out as its UTF-8 bytes without a length. A high surrogate takes the next
      // unit along, since half a pair has no UTF-8 form.
      const QByteArray utf8 =
          text.isEmpty() ? QByteArray(1, '\0') : text.left(text.at(0).isHighSurrogate() ? 2 : 1).toUtf8();
      m_out.append(utf8);
      return;
    }
    case PrimitiveType::Decimal:
      lengthPrefixedString(std::holds_alternative<QString>(p.value) ? std::get<QString>(p.value) : QStringLiteral("0"));
      return;
    // Neither has a bare form here; writeValue gives nulls and strings records of their own.
    case PrimitiveType::Null:
    case PrimitiveType::String:
      return;
  }
}

// The returned ID may be referred to before the object's record exists; Run later writes the
// record under this same number.
qint32 Emitter::objectId(const std::shared_ptr<const OutObject>& object) {
  const auto it = m_objectIds.constFind(object.get());
  if (it != m_objectIds.constEnd()) return it.value();
  const qint32 id = newId();
  m_objectIds.insert(object.get(), id);
  m_pending.emplace_back(object, id);
  return id;
}

// The first use of a name writes its record on the spot, so a call between the parts of another
// record would break that record.
qint32 Emitter::libraryId(const QString& name) {
  const auto it = m_libraryIds.constFind(name);
  if (it != m_libraryIds.constEnd()) return it.value();
  const qint32 id = newId();
  m_libraryIds.insert(name, id);
  record(RecordType::BinaryLibrary);
  i32(id);
  lengthPrefixedString(name);
  return id;
}

void Emitter::memberTypeInfo(const std::vector<OutMember>& members) {
  // All type bytes come first and the details follow in the same member order, hence two passes. A
  // primitive member followed by a system-class member gives two binary type bytes, then the
  // primitive type byte, then the class name.
  for (const OutMember& member : members) byte(static_cast<quint8>(member.type.binaryType));
  for (const OutMember& member : members) {
    const MemberType& type = member.type;
    switch (type.binaryType) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        byte(static_cast<quint8>(type.primitive));
        break;
      case BinaryType::SystemClass:
        lengthPrefixedString(type.className);
        break;
      case BinaryType::Class:
        lengthPrefixedString(type.className);
        // Only looked up, because libraryId could put a library record in the middle of this class
        // record; writeObject registers the name beforehand.
        i32(m_libraryIds.value(type.libraryName));
        break;
      default:
        break;
    }
  }
}

void Emitter::nullRun(qint32 count) {
  // Picks the shortest record for a run of at least 1. A count up to 255 fits one byte; 256 would
  // wrap to 0 there, so it takes the 32-bit form.
  if (count == 1) {
    record(RecordType::ObjectNull);
  } else if (count < 256) {
    record(RecordType::ObjectNullMultiple256);
    byte(static_cast<quint8>(count));
  } else {
    record(RecordType::ObjectNullMultiple);
    i32(count);
  }
}

void Emitter::writeValue(const OutValue& value) {
  switch (value.kind()) {
    case OutValue::Kind::Null:
      record(RecordType::ObjectNull);
      return;
    case OutValue::Kind::String: {
      const auto it = m_stringIds.constFind(value.text());
      if (it != m_stringIds.constEnd()) {
        record(RecordType::MemberReference);
        i32(it.value());
        return;
      }
      const qint32 id = newId();
      if (m_referRepeatedStrings) m_stringIds.insert(value.text(), id);
      record(RecordType::BinaryObjectString);
      i32(id);
      lengthPrefixedString(value.text());
      return;
    }
    case OutValue::Kind::Primitive:
      record(RecordType::MemberPrimitiveTyped);
      byte(static_cast<quint8>(value.primitive().type));
      primitive(value.primitive().type, value.primitive());
      return;
    case OutValue::Kind::Object:
      record(RecordType::MemberReference);
      i32(objectId(value.object()));
      return;
  }
}

void Emitter::writeObject(const OutObject& object, qint32 id) {
  if (object.isArray()) {
    record(RecordType::ArraySingleObject);
    i32(id);
    i32(object.length());
    // Nulls are counted, not written, until a non-null element or the end of the array settles the
    // length of the run.
    qint32 nulls = 0;
    for (const OutValue& element : object.elements()) {
      if (element.kind() == OutValue::Kind::Null) {
        ++nulls;
        continue;
      }
      if (nulls > 0) nullRun(nulls);
      nulls = 0;
      writeValue(element);
    }
    // Unfilled positions join the pending run: length 5 with elements A, null, null gives 2 + 2,
    // one run of 4 after A.
    nulls += object.length() - static_cast<qint32>(object.elements().size());
    if (nulls > 0) nullRun(nulls);
    return;
  }

  // Same-named classes of two libraries keep separate records. Objects sharing a key must have the
  // same members in the same order and types, because the short ClassWithId record carries neither
  // names nor types.
  const QString key = object.libraryName() + u'\n' + object.className();
  const auto known = m_classIds.constFind(key);
  if (known != m_classIds.constEnd()) {
    record(RecordType::ClassWithId);
    i32(id);
    i32(known.value());
  } else {
    // Libraries are named before the first class record that needs them, for the class or for a member's type.
    if (!object.libraryName().isEmpty()) libraryId(object.libraryName());
    for (const OutMember& member : object.members())
      if (member.type.binaryType == BinaryType::Class && !member.type.libraryName.isEmpty())
        libraryId(member.type.libraryName);
    m_classIds.insert(key, id);
    const bool system = object.libraryName().isEmpty();
    record(system ? RecordType::SystemClassWithMembersAndTypes : RecordType::ClassWithMembersAndTypes);
    i32(id);
    lengthPrefixedString(object.className());
    i32(static_cast<qint32>(object.members().size()));
    for (const OutMember& member : object.members()) lengthPrefixedString(member.name);
    memberTypeInfo(object.members());
    if (!system) i32(m_libraryIds.value(object.libraryName()));
  }
  // Values follow in the order of the member names. A Primitive member is written bare, in the
  // form of its declared type rather than the value's own tag; other members get a record each.
  for (const OutMember& member : object.members()) {
    if (member.type.binaryType == BinaryType::Primitive)
      primitive(member.type.primitive, member.value.primitive());
    else
      writeValue(member.value);
  }
}

QByteArray Emitter::Run(const std::shared_ptr<const OutObject>& root) {
  // The root must not be null. It is numbered before the header, which carries its ID, and as the
  // first taker it gets 1.
  const qint32 rootId = objectId(root);
  record(RecordType::SerializedStreamHeader);
  i32(rootId);
  i32(-1);
  i32(1);
  i32(0);
  while (!m_pending.empty()) {
    // Copied out before pop_front destroys the entry; writeObject may then append further objects,
    // so the loop ends only when none is left unwritten.
    auto [object, id] = m_pending.front();
    m_pending.pop_front();
    writeObject(*object, id);
  }
  record(RecordType::MessageEnd);
  return m_out;
}

}  // namespace

QByteArray Writer::WriteStream(const std::shared_ptr<const OutObject>& root, bool referRepeatedStrings) {
  // A fresh Emitter for each call restarts the IDs at 1 and keeps strings and classes of one
  // stream from being referred to in another.
  Emitter emitter(referRepeatedStrings);
  return emitter.Run(root);
}

}  // namespace nrbf
