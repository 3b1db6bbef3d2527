// Record, member and primitive type codes of the .NET binary serialization stream (MS-NRBF), in which
// configuration files are written.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>

namespace nrbf {

enum class RecordType : quint8 {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
  MethodCall = 21,
  MethodReturn = 22,
};

enum class BinaryType : quint8 {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

enum class PrimitiveType : quint8 {
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

enum class BinaryArrayType : quint8 {
  Single = 0,
  Jagged = 1,
  Rectangular = 2,
  SingleOffset = 3,
  JaggedOffset = 4,
  RectangularOffset = 5,
};

// The declared type of one class member.
struct MemberType {
  BinaryType binaryType = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::Null;  // Primitive and PrimitiveArray members
  QString className;                              // SystemClass and Class members
  QString libraryName;                            // Class members, when written
  qint32 libraryId = 0;                           // Class members, as read
};

// One primitive value with the type it was written as. Integers of every width are held as qint64 (signed) or
// quint64 (unsigned), Single and Double as double, Char and Decimal as text.
struct Primitive {
  PrimitiveType type = PrimitiveType::Int32;
  std::variant<bool, qint64, quint64, double, QString> value = qint64{0};

  static Primitive Boolean(bool v) { return {PrimitiveType::Boolean, v}; }
  static Primitive Int32(qint32 v) { return {PrimitiveType::Int32, qint64{v}}; }
  static Primitive UInt32(quint32 v) { return {PrimitiveType::UInt32, quint64{v}}; }
  static Primitive SByte(qint8 v) { return {PrimitiveType::SByte, qint64{v}}; }

  // The value of an integer type, whatever its width; nullopt for other types and for an unsigned value beyond
  // qint64.
  [[nodiscard]] std::optional<qint64> toInteger() const;
  [[nodiscard]] std::optional<bool> toBool() const;
};

// Whether a code names a primitive type that may stand in a member type, an array or a typed member value.
[[nodiscard]] bool IsValuePrimitive(quint8 code);

}  // namespace nrbf
