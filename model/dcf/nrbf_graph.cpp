/*
 * Lookups over a graph that has already been read: a value holding a reference becomes an object
 * of the wanted kind through an ID search at the moment of asking. An ID the graph does not hold
 * gives nullptr, just like an object of another kind.
 */
#include "model/dcf/nrbf_graph.h"

#include <algorithm>

namespace nrbf {

// A binary search, so it relies on `items` being in ascending order. With items stored at 2 and 5,
// asking for 3 lands on 5, which does not match, and gives null.
Value ArrayObject::At(qint64 position) const {
  const auto it = std::lower_bound(items.begin(), items.end(), position,
                                   [](const std::pair<qint64, Value>& item, qint64 p) { return item.first < p; });
  if (it != items.end() && it->first == position) return it->second;
  return Value::Null();
}

const Object* Graph::Find(qint32 id) const {
  const auto it = m_objects.constFind(id);
  return it == m_objects.constEnd() ? nullptr : &it.value();
}

QString Graph::LibraryName(const ClassInfo& info) const {
  if (!info.libraryId) return {};
  return m_libraries.value(*info.libraryId);
}

QString Graph::SimpleLibraryName(const QString& fullName) {
  const qsizetype comma = fullName.indexOf(u',');
  return (comma < 0 ? fullName : fullName.left(comma)).trimmed();
}

const ClassObject* Graph::AsClass(const Value& value) const {
  const auto id = value.reference();
  const Object* object = id ? Find(*id) : nullptr;
  return object ? std::get_if<ClassObject>(object) : nullptr;
}

const StringObject* Graph::AsString(const Value& value) const {
  const auto id = value.reference();
  const Object* object = id ? Find(*id) : nullptr;
  return object ? std::get_if<StringObject>(object) : nullptr;
}

const ArrayObject* Graph::AsArray(const Value& value) const {
  const auto id = value.reference();
  const Object* object = id ? Find(*id) : nullptr;
  return object ? std::get_if<ArrayObject>(object) : nullptr;
}

const Value* Graph::Member(const ClassObject& object, QStringView name) const {
  const ClassInfo& info = ClassOf(object);
  for (qsizetype i = 0; i < info.memberNames.size(); ++i) {
    // Names and values are matched by index. The size check keeps a name without a stored value
    // from reading past the end.
    if (info.memberNames.at(i) == name && static_cast<size_t>(i) < object.members.size())
      return &object.members[static_cast<size_t>(i)];
  }
  return nullptr;
}

}  // namespace nrbf
