// Whole-file writes that never leave a half-written file behind, for settings and profile files.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` to a new file with a unique name beside `path` and renames it over `path`, so a reader sees
// either the old file or the new one, never a part. The new file keeps the mode of the file it replaces (0644
// for a new file). On failure nothing at `path` changes, the temporary file is removed and `error` (when given)
// holds the reason.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Reads a whole file of at most `maxBytes`. False with the reason in `error` when it cannot be read or is
// larger; `missing` (when given) is set when the file does not exist; `errorNumber` (when given) holds the errno of
// the failure, EISDIR for a folder, EINVAL for anything else that is no regular file (a FIFO is refused, never
// waited on) and EFBIG for a file over the limit.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                                 std::string* error = nullptr, bool* missing = nullptr, int* errorNumber = nullptr);

}  // namespace platform
