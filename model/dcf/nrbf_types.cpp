/*
 * Converts held primitives to plain integers or booleans and checks type codes, answering nullopt
 * or false where a type does not fit.
 */
#include "model/dcf/nrbf_types.h"

#include <limits>

namespace nrbf {

// The type is tested before the held value, since TimeSpan and DateTime are also held as integers
// but must give nullopt.
std::optional<qint64> Primitive::toInteger() const {
  switch (type) {
    case PrimitiveType::Byte:
    case PrimitiveType::Int16:
    case PrimitiveType::Int32:
    case PrimitiveType::Int64:
    case PrimitiveType::SByte:
    case PrimitiveType::UInt16:
    case PrimitiveType::UInt32:
    case PrimitiveType::UInt64:
      break;
    default:
      return std::nullopt;
  }
  if (const auto* s = std::get_if<qint64>(&value)) return *s;
  if (const auto* u = std::get_if<quint64>(&value)) {
    if (*u > static_cast<quint64>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(*u);
  }
  return std::nullopt;
}

std::optional<bool> Primitive::toBool() const {
  if (type != PrimitiveType::Boolean) return std::nullopt;
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  return std::nullopt;
}

// Codes 1 to 16 qualify except 4, which names no type; Null (17) and String (18) fall outside.
bool IsValuePrimitive(quint8 code) {
  return code >= static_cast<quint8>(PrimitiveType::Boolean) && code <= static_cast<quint8>(PrimitiveType::UInt64) &&
         code != 4;
}

}  // namespace nrbf
