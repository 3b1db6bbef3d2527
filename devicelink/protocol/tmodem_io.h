// Small accessors over TSTRING used by the block transfer, so the engine reads its byte strings one way.
#pragma once

#include "devicelink/strings/tstring.h"

inline const char* TStringData(const TSTRING& s) {
  return s.buffer;
}
inline unsigned TStringSize(const TSTRING& s) {
  return s.size;
}
inline unsigned TStringCapacity(const TSTRING& s) {
  return s.GetCapacity();
}
inline bool TStringCanGrow(const TSTRING& s) {
  return s.IsAutoResize() && !s.IsReadOnly();
}
