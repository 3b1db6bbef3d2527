// The object graph of one binary serialization stream as read: every object by its ID, the class records, the
// libraries and the root. References are kept as IDs and resolved on demand, so objects that refer to each other
// or to objects written later need no second pass.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "model/dcf/nrbf_types.h"

namespace nrbf {

// A member or element value: null, a primitive, or a reference to an object (strings, class instances and arrays
// are objects with IDs; an object written inline is referred to by its ID like one written elsewhere).
class Value {
 public:
  enum class Kind { Null, Primitive, Reference };

  Value() = default;
  static Value Null() { return Value(); }
  static Value Of(Primitive p) {
    Value v;
    v.m_kind = Kind::Primitive;
    v.m_primitive = std::move(p);
    return v;
  }
  static Value Ref(qint32 id) {
    Value v;
    v.m_kind = Kind::Reference;
    v.m_id = id;
    return v;
  }

  [[nodiscard]] Kind kind() const { return m_kind; }
  [[nodiscard]] bool isNull() const { return m_kind == Kind::Null; }
  [[nodiscard]] const Primitive* primitive() const { return m_kind == Kind::Primitive ? &m_primitive : nullptr; }
  [[nodiscard]] std::optional<qint32> reference() const {
    return m_kind == Kind::Reference ? std::optional<qint32>(m_id) : std::nullopt;
  }

 private:
  Kind m_kind = Kind::Null;
  Primitive m_primitive;
  qint32 m_id = 0;
};

// The metadata of a class as its full class record gave it.
struct ClassInfo {
  QString name;
  std::optional<qint32> libraryId;  // none for a system class
  QStringList memberNames;
  std::vector<MemberType> memberTypes;  // empty when the record carried no member types
};

struct ClassObject {
  int classIndex = 0;  // into Graph::Classes()
  std::vector<Value> members;
};

struct StringObject {
  QString text;
};

// An array of any rank, its elements in row order. Null elements are not stored, so a long run of nulls costs
// nothing; `items` holds the others in ascending position.
struct ArrayObject {
  qint64 length = 0;
  BinaryType elementType = BinaryType::Object;
  PrimitiveType elementPrimitive = PrimitiveType::Null;
  std::vector<std::pair<qint64, Value>> items;

  // The element at `position` (null when none is stored there).
  [[nodiscard]] Value At(qint64 position) const;
};

using Object = std::variant<ClassObject, StringObject, ArrayObject>;

class Graph {
 public:
  [[nodiscard]] qint32 RootId() const { return m_rootId; }
  [[nodiscard]] const Object* Find(qint32 id) const;
  [[nodiscard]] const std::vector<ClassInfo>& Classes() const { return m_classes; }
  [[nodiscard]] const ClassInfo& ClassOf(const ClassObject& object) const { return m_classes.at(object.classIndex); }

  // The full name of a class's library ("" for a system class).
  [[nodiscard]] QString LibraryName(const ClassInfo& info) const;
  // A library's simple name: the text before its first comma, trimmed ("System" of "System, Version=...").
  [[nodiscard]] static QString SimpleLibraryName(const QString& fullName);

  // Resolving values; nullptr when the value is null, a primitive, or an object of another kind.
  [[nodiscard]] const ClassObject* AsClass(const Value& value) const;
  [[nodiscard]] const StringObject* AsString(const Value& value) const;
  [[nodiscard]] const ArrayObject* AsArray(const Value& value) const;
  // The member of that name (exact match), or nullptr when the class has none.
  [[nodiscard]] const Value* Member(const ClassObject& object, QStringView name) const;

 private:
  friend class GraphParser;  // the reader fills the graph

  qint32 m_rootId = 0;
  QHash<qint32, Object> m_objects;
  std::vector<ClassInfo> m_classes;
  QHash<qint32, QString> m_libraries;
};

}  // namespace nrbf
