/*
 * Converts between grey pixels and JPEG streams held in memory. The public functions check sizes,
 * own all buffers and fill a zeroed job structure; the Run functions then drive libjpeg, which
 * calls back for input, output and messages. A fatal error jumps back into the running phase,
 * which returns false, and the public function logs the message and destroys the codec object.
 * Expansion has two phases, so that the size and colour form from the header can be checked before
 * pixel memory is allocated.
 */
#include "devicelink/compression/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

// jpeglib.h expects size_t and FILE to be declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace imvara::compression {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. It jumps back to the phase function
// that set the jump buffer. Those phase functions, and every callback below, hold no object with a destructor, so the
// jump skips no C++ clean-up; all owning objects live in the callers, outside the jump.
struct ErrorManager {
  // Must stay the first member: cinfo->err points to it and is cast back to the whole
  // ErrorManager. The same holds for pub in MemoryDestination and MemorySource.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  // Stays 0 until OnErrorExit runs, which lets JpegExpand tell a library error from a header read
  // that failed without one.
  int code;
  char message[JMSG_LENGTH_MAX];  // 200 characters
};

extern "C" void OnErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  err->code = cinfo->err->msg_code;
  std::longjmp(err->jump, 1);
}

extern "C" void OnOutputMessage(j_common_ptr cinfo) {
  char buffer[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, buffer);
  LogCompressionMessage(buffer);
}

// Negative levels are warnings, each counted and logged while the work goes on. Other levels are
// traces: with trace_level at 0, as jpeg_std_error leaves it, level 0 is logged and level 1 is
// dropped.
extern "C" void OnEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) {
    ++cinfo->err->num_warnings;
    (*cinfo->err->output_message)(cinfo);
  } else if (cinfo->err->trace_level >= level) {
    (*cinfo->err->output_message)(cinfo);
  }
}

void InitErrorManager(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  // jpeg_std_error fills the whole handler table, so the replacements must come after it.
  err.pub.error_exit = OnErrorExit;
  err.pub.output_message = OnOutputMessage;
  err.pub.emit_message = OnEmitMessage;
  err.code = 0;
  err.message[0] = '\0';
}

// Collects output in kJpegPieceSize pieces into a fixed area; a stream that does not fit makes the total 0.
struct MemoryDestination {
  jpeg_destination_mgr pub;
  JOCTET piece[kJpegPieceSize];
  std::uint8_t* area;
  std::size_t areaSize;
  std::size_t total;
  bool overflow;
};

void AppendPiece(MemoryDestination& dest, std::size_t count) {
  if (dest.overflow) return;
  // total never exceeds areaSize, so the subtraction cannot wrap. With an area of 10000 bytes two
  // full pieces give 8192; a third needs 4096, finds 1808 left and sets overflow for the rest of
  // the run.
  if (count > dest.areaSize - dest.total) {
    dest.overflow = true;
    dest.total = 0;
    return;
  }
  std::memcpy(dest.area + dest.total, dest.piece, count);
  dest.total += count;
}

extern "C" void DestInit(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->pub.next_output_byte = dest->piece;
  dest->pub.free_in_buffer = kJpegPieceSize;
}

// libjpeg calls this when the piece is full, so all of it counts, whatever free_in_buffer says.
// Returning TRUE lets compression run on even after an overflow; later pieces are dropped and
// JpegCompress reads the flag at the end.
extern "C" boolean DestEmpty(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  AppendPiece(*dest, kJpegPieceSize);
  dest->pub.next_output_byte = dest->piece;
  dest->pub.free_in_buffer = kJpegPieceSize;
  return TRUE;
}

// Stores the last, partly filled piece: with 4000 bytes still free it appends 96.
extern "C" void DestTerm(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  AppendPiece(*dest, kJpegPieceSize - dest->pub.free_in_buffer);
}

// Hands the input over in kJpegPieceSize pieces; past its end it supplies an end-of-image marker with a warning.
struct MemorySource {
  jpeg_source_mgr pub;
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// Nothing to set up: the memset in JpegExpand leaves bytes_in_buffer at 0, so the first read calls
// SourceFill.
extern "C" void SourceInit(j_decompress_ptr) {}
extern "C" void SourceTerm(j_decompress_ptr) {}

// Points libjpeg into the caller's bytes without copying them, so they must outlive the decoding.
// position counts bytes handed over, not bytes consumed. An empty input is a fatal error, whereas
// a cut-off one only warns and lets the decoder finish.
extern "C" boolean SourceFill(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  if (src->position >= src->size) {
    if (src->size == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  const std::size_t count = std::min(kJpegPieceSize, src->size - src->position);
  src->pub.next_input_byte = src->data + src->position;
  src->pub.bytes_in_buffer = count;
  src->position += count;
  return TRUE;
}

extern "C" void SourceSkip(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  if (count <= 0) return;
  auto remaining = static_cast<unsigned long>(count);
  while (remaining > src->pub.bytes_in_buffer) {
    remaining -= src->pub.bytes_in_buffer;
    // Must be read before the refill, which moves position. Skipping 5000 bytes with 96 in the
    // buffer leaves 4904, a full piece brings that to 808, and the piece after it is entered at
    // offset 808.
    const bool exhausted = src->position >= src->size;
    SourceFill(cinfo);
    // Past the end the marker stands for everything that was to be skipped.
    if (exhausted) return;
  }
  src->pub.next_input_byte += remaining;
  src->pub.bytes_in_buffer -= remaining;
}

struct CompressJob {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  MemoryDestination dest;
  const std::uint8_t* pixels;
  bool created;
};

struct DecompressJob {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  MemorySource src;
  bool created;
};

// Phase functions: plain C-style code between setjmp and any longjmp.
bool RunCompress(CompressJob* job, int width, int height, int quality, int smoothing, bool fastDct) {
  // The error manager and the jump must be in place before creation, which can already fail. job
  // is not changed after setjmp, so it still has its value after a jump.
  job->cinfo.err = &job->err.pub;
  if (setjmp(job->err.jump) != 0) return false;
  // Destroying is safe from here on: creation zeroes the object before it allocates.
  job->created = true;
  jpeg_create_compress(&job->cinfo);
  // Creation clears the structure, so the destination can be attached only now.
  job->cinfo.dest = &job->dest.pub;
  job->cinfo.image_width = static_cast<JDIMENSION>(width);
  job->cinfo.image_height = static_cast<JDIMENSION>(height);
  job->cinfo.input_components = 1;
  job->cinfo.in_color_space = JCS_GRAYSCALE;
  // Takes its defaults from the colour space set above and resets quality, smoothing and DCT
  // method, so those must follow it.
  jpeg_set_defaults(&job->cinfo);
  jpeg_set_quality(&job->cinfo, quality, TRUE);
  job->cinfo.smoothing_factor = smoothing;
  job->cinfo.dct_method = fastDct ? JDCT_IFAST : JDCT_ISLOW;
  jpeg_start_compress(&job->cinfo, TRUE);
  while (job->cinfo.next_scanline < job->cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(job->pixels + static_cast<std::size_t>(job->cinfo.next_scanline) *
                                                          static_cast<std::size_t>(width));
    jpeg_write_scanlines(&job->cinfo, &row, 1);
  }
  jpeg_finish_compress(&job->cinfo);
  return true;
}

bool RunReadHeader(DecompressJob* job) {
  job->cinfo.err = &job->err.pub;
  if (setjmp(job->err.jump) != 0) return false;
  job->created = true;
  jpeg_create_decompress(&job->cinfo);
  job->cinfo.src = &job->src.pub;
  return jpeg_read_header(&job->cinfo, TRUE) == JPEG_HEADER_OK;
}

bool RunReadPixels(DecompressJob* job, std::uint8_t* pixels, std::size_t width, std::size_t height) {
  // The jump set in RunReadHeader became invalid when that function returned, so this phase needs
  // its own.
  if (setjmp(job->err.jump) != 0) return false;
  jpeg_start_decompress(&job->cinfo);
  // The caller sized pixels from the header; rows of any other size would not match that buffer.
  if (job->cinfo.output_width != width || job->cinfo.output_height != height || job->cinfo.output_components != 1)
    return false;
  while (job->cinfo.output_scanline < job->cinfo.output_height) {
    JSAMPROW row = pixels + static_cast<std::size_t>(job->cinfo.output_scanline) * width;
    jpeg_read_scanlines(&job->cinfo, &row, 1);
  }
  jpeg_finish_decompress(&job->cinfo);
  return true;
}

void ReportError(const ErrorManager& err) {
  if (err.message[0] != '\0') LogCompressionMessage(err.message);
}

}  // namespace

CompressionStatus JpegCompress(std::span<const std::uint8_t> pixels, const JpegCompressParams& params,
                               std::vector<std::uint8_t>& out) {
  out.clear();
  if (params.width <= 0 || params.height <= 0 || params.width > JPEG_MAX_DIMENSION ||
      params.height > JPEG_MAX_DIMENSION)
    return CompressionStatus::kBadArguments;
  // Exactly one image: longer data would lose its tail while the compression reported success.
  const std::size_t needed = static_cast<std::size_t>(params.width) * static_cast<std::size_t>(params.height);
  if (pixels.size() != needed) return CompressionStatus::kBadArguments;

  // Left uninitialised: only the pages the stream reaches are ever touched.
  const std::size_t areaSize = params.outputLimit;
  if (areaSize == 0) return CompressionStatus::kBadArguments;
  const auto area = std::make_unique_for_overwrite<std::uint8_t[]>(areaSize);
  auto job = std::make_unique<CompressJob>();
  // Clears created, total and overflow; it must come before InitErrorManager, whose handlers it
  // would erase.
  std::memset(job.get(), 0, sizeof(CompressJob));
  InitErrorManager(job->err);
  job->dest.pub.init_destination = DestInit;
  job->dest.pub.empty_output_buffer = DestEmpty;
  job->dest.pub.term_destination = DestTerm;
  job->dest.area = area.get();
  job->dest.areaSize = areaSize;
  job->pixels = pixels.data();

  const bool ok = RunCompress(job.get(), params.width, params.height, std::clamp(params.quality, 0, 100),
                              std::clamp(params.smoothing, 0, 100), params.fastDct);
  if (job->created) jpeg_destroy_compress(&job->cinfo);
  if (!ok) {
    ReportError(job->err);
    return CompressionStatus::kCodecError;
  }
  // An overflow does not stop the library, so RunCompress has still returned true here.
  if (job->dest.overflow) return CompressionStatus::kOutputOverflow;
  out.assign(area.get(), area.get() + job->dest.total);
  return CompressionStatus::kOk;
}

CompressionStatus JpegExpand(std::span<const std::uint8_t> stream, bool fastDct, bool blockSmoothing, std::size_t limit,
                             std::vector<std::uint8_t>& out, int& width, int& height) {
  out.clear();
  width = 0;
  height = 0;
  auto job = std::make_unique<DecompressJob>();
  std::memset(job.get(), 0, sizeof(DecompressJob));
  InitErrorManager(job->err);
  job->src.pub.init_source = SourceInit;
  job->src.pub.fill_input_buffer = SourceFill;
  job->src.pub.skip_input_data = SourceSkip;
  job->src.pub.resync_to_restart = jpeg_resync_to_restart;
  job->src.pub.term_source = SourceTerm;
  job->src.data = stream.data();
  job->src.size = stream.size();

  // Destroys the decompressor on every path out.
  auto destroy = [](DecompressJob* j) {
    if (j->created) jpeg_destroy_decompress(&j->cinfo);
  };
  // Declared after job and so destroyed before it, while the structure still exists. The deleter
  // releases only what libjpeg allocated; job frees the structure itself.
  std::unique_ptr<DecompressJob, decltype(destroy)> guard(job.get(), destroy);

  if (!RunReadHeader(job.get())) {
    ReportError(job->err);
    return job->err.code != 0 ? CompressionStatus::kCodecError : CompressionStatus::kDamagedData;
  }
  auto& cinfo = job->cinfo;
  if (cinfo.num_components != 1 || cinfo.jpeg_color_space != JCS_GRAYSCALE) return CompressionStatus::kUnsupportedImage;
  const std::size_t w = cinfo.image_width;
  const std::size_t h = cinfo.image_height;
  // The sides are checked first, so the product is at most 16384 x 16384. An image of 16000 x
  // 16000 passes both side checks, but its 256000000 pixels exceed the limit of 33554432.
  if (w == 0 || h == 0 || w > kJpegMaxDimension || h > kJpegMaxDimension || w * h > kJpegMaxPixels)
    return CompressionStatus::kUnsupportedImage;
  if (w * h > limit) return CompressionStatus::kOutputTooLarge;
  // These settings belong between the two phases: reading the header sets defaults for them, and
  // starting the decompression uses them.
  cinfo.out_color_space = JCS_GRAYSCALE;
  cinfo.dct_method = fastDct ? JDCT_IFAST : JDCT_ISLOW;
  cinfo.do_block_smoothing = blockSmoothing ? TRUE : FALSE;

  out.resize(w * h);
  if (!RunReadPixels(job.get(), out.data(), w, h)) {
    // Rows decoded before the error are dropped, so a failure leaves out empty and both sizes at
    // 0.
    out.clear();
    ReportError(job->err);
    return CompressionStatus::kCodecError;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return CompressionStatus::kOk;
}

}  // namespace imvara::compression
