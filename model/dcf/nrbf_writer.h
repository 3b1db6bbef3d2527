// Writer of one .NET binary serialization stream (MS-NRBF) from an object graph described with OutObject.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include "model/dcf/nrbf_types.h"

namespace nrbf {

class OutObject;

// A member or element value to write.
class OutValue {
 public:
  enum class Kind { Null, String, Primitive, Object };

  OutValue() = default;
  static OutValue String(QString text);
  static OutValue Of(Primitive p);
  static OutValue Object(std::shared_ptr<const OutObject> object);

  [[nodiscard]] Kind kind() const { return m_kind; }
  [[nodiscard]] const QString& text() const { return m_text; }
  [[nodiscard]] const Primitive& primitive() const { return m_primitive; }
  [[nodiscard]] const std::shared_ptr<const OutObject>& object() const { return m_object; }

 private:
  Kind m_kind = Kind::Null;
  QString m_text;
  Primitive m_primitive;
  std::shared_ptr<const OutObject> m_object;
};

struct OutMember {
  QString name;
  MemberType type;  // a Primitive member's value must be a primitive of that type
  OutValue value;
};

// A class instance or a one-dimensional object array. Objects shared by several values are written once.
class OutObject {
 public:
  // `libraryName` is the full library name; empty for a system class, which is written without a library.
  static std::shared_ptr<OutObject> Class(QString className, QString libraryName, std::vector<OutMember> members);
  // An array of `length` positions of which the first hold `elements` and the rest are null.
  static std::shared_ptr<OutObject> ObjectArray(qint32 length, std::vector<OutValue> elements);

  [[nodiscard]] bool isArray() const { return m_isArray; }
  [[nodiscard]] const QString& className() const { return m_className; }
  [[nodiscard]] const QString& libraryName() const { return m_libraryName; }
  [[nodiscard]] const std::vector<OutMember>& members() const { return m_members; }
  [[nodiscard]] qint32 length() const { return m_length; }
  [[nodiscard]] const std::vector<OutValue>& elements() const { return m_elements; }

 private:
  bool m_isArray = false;
  QString m_className;
  QString m_libraryName;
  std::vector<OutMember> m_members;
  qint32 m_length = 0;
  std::vector<OutValue> m_elements;
};

// Writes the header, the root object's record and then every further object in the order the graph first refers
// to it, each once; the first object of a class carries its full class record (its library named just before),
// later ones refer to it; strings are written in full where they first occur and referred to where they occur
// again; null runs in arrays are packed. Object and library IDs count up from 1.
class Writer {
 public:
  // With referRepeatedStrings false every string is written in full where it occurs, as some writers do.
  [[nodiscard]] static QByteArray WriteStream(const std::shared_ptr<const OutObject>& root,
                                              bool referRepeatedStrings = true);
};

}  // namespace nrbf
