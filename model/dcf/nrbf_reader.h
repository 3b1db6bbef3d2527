// Reader of one .NET binary serialization stream (MS-NRBF) over untrusted bytes.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

#include "model/dcf/nrbf_graph.h"

namespace nrbf {

// Every count and length in the stream is checked against the bytes that remain before anything is allocated for
// it, nesting is limited, and the values the graph may hold are limited by the stream's size, so a small stream
// cannot make the reader allocate much more than it holds. Every variation the format leaves to a writer is read:
// any object-ID numbering, objects written before or after the references to them, strings repeated or referred
// to, records with or without member types, single or general arrays, null runs, libraries of any version.
class Reader {
 public:
  // Reads the stream that starts at `offset`. On success `end` (when given) receives the offset just after its
  // MessageEnd record; bytes after it are not looked at. On failure `error` (when given) says what and where.
  [[nodiscard]] static std::optional<Graph> ReadStream(QByteArrayView bytes, qsizetype offset, qsizetype* end = nullptr,
                                                       QString* error = nullptr);

  static constexpr int kMaxDepth = 64;  // nested inline objects
};

}  // namespace nrbf
