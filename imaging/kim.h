// CKim: an 8-bit grey bitmap that reads and writes KIM files (width and height as four digits each, then the grey
// KIM stream, no CR LF) and keeps the compressed stream of its whole picture, so that shipping or writing it again
// does not compress it again while the picture is unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/dib.h"

class CKim : public CDib {
 public:
  // Largest width or height of a KIM file this class reads.
  static constexpr int kMaxKimDimension = 4096;
  static constexpr std::size_t kMaxKimFileBytes = 8 + std::size_t{kMaxKimDimension} * kMaxKimDimension * 2;
  static constexpr const char* kCorruptKimHeaderText = "Corrupt KIM file header";
  static constexpr const char* kCorruptKimText = "Corrupt KIM file";

  CKim();
  // The source's picture in grey: its pixels as they are when its grey flag is set, else their luminance.
  explicit CKim(const CDib* source);
  // KIM data in memory; width = height = 0 means the data begins with the eight header digits. A stream that does
  // not decode leaves an empty bitmap and the reason in ErrorText().
  CKim(const std::uint8_t* stream, std::size_t length, int width, int height);
  ~CKim() override;

  // An empty 8-bit bitmap with a grey colour table (entry i = (i, i, i)).
  bool CreateGray8(int width, int height);

  // Replaces out by the grey KIM stream (no CR LF) of the rectangle [left, right) x [top, bottom) taken every step-th
  // pixel; returns its length, 0 (out empty) for a rectangle outside the picture or a step below 1.
  std::size_t Compress(std::vector<std::uint8_t>& out, int left, int top, int right, int bottom, int step,
                       IProgressSink* progress = nullptr) const;
  // As Compress; the whole picture at step 1 comes from the cached stream (made and kept when there is none for the
  // current picture). A sub-rectangle never replaces the cache.
  std::size_t GetCompressed(std::vector<std::uint8_t>& out, int left, int top, int right, int bottom, int step,
                            IProgressSink* progress = nullptr);

  // Takes the data as the cached stream and decodes it (width = height = 0: from its header digits). False with
  // "Corrupt KIM file header" (bad digits, a size outside 1..4096) or "Corrupt KIM file" (the data ends before the
  // last pixel).
  bool Decode(const std::uint8_t* data, std::size_t length, int width, int height);
  // A whole KIM file.
  bool ReadBytes(const std::uint8_t* data, std::size_t size) override;
  // The KIM file: "%04d%04d" and the stream of the current picture; empty for a picture wider or taller than
  // kMaxKimDimension.
  [[nodiscard]] std::vector<std::uint8_t> FileBytes() override;

  // True when the cached stream is the current picture's.
  [[nodiscard]] bool HasCurrentStream() const;

 protected:
  [[nodiscard]] const char* ReadFailureText() const override { return kCorruptKimHeaderText; }

 private:
  void CacheWholePicture();

  std::vector<std::uint8_t> m_stream;
  bool m_bHasStream = false;
  std::uint64_t m_nStreamChange = 0;  // ChangeCount() of the picture the stream holds
};
