// The received-data parser over a scripted port: text blocks and silences, broken start sequences, raw images,
// JPEG streams and tagged messages arriving among text, split at every position.
#include "devicelink/session/received_data_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devicelink/compression/jpeg_codec.h"
#include "devicelink/handler/transfer_codes.h"
#include "devicelink/image/image_transfer_stream.h"
#include "devicelink/protocol/ttag_test_port.h"
#include "devicelink/session/received_data_parser_forwarder.h"
#include "devicelink/session/received_data_parser_test_support.h"
#include "devicelink/winutil/win_util.h"

namespace {

using rxtest::Image;
using rxtest::Rig;

// Takes ints so that bytes above 0x7F and zeros can be written as plain numbers; a string literal
// would end at the first zero.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Values wrap at 256, for example x = 7, y = 0 gives 259, stored as 3. Neighbours differ in both
// directions, so a shifted row or column is noticed.
std::string Pixels(int width, int height) {
  std::string p;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.push_back(static_cast<char>((x * 37 + y * 11) & 0xFF));
  return p;
}

// "]!!)" depth "bT(", the 28 header characters and the pixels in the device's coding for that depth.
std::string RawImageStream(int depth, const std::string& pixels, int width, int height) {
  TSTRING in(pixels.data(), static_cast<unsigned>(pixels.size()));
  // The builder serves depths 8 and 1. Depth 0 is put together by hand below, with unpacked rows
  // replaced by one run of bits.
  if (depth != 0) {
    BITSTRING out(16, true);
    EXPECT_TRUE(BuildImageTransferStream(&out, &in, true, width, height, depth, 128, 0, 0, width - 1, height - 1, 1));
    return std::string(out.buffer, out.size);
  }
  ImageTransferHeader header;
  header.depth = 1;
  header.coded = true;
  header.width = width;
  header.height = height;
  header.right = width - 1;
  header.bottom = height - 1;
  TSTRING h;
  EXPECT_TRUE(AppendImageTransferHeader(&h, header));
  std::string s(h.buffer, h.size);
  // The header is made for depth 1 and its depth digit, the fifth character after "]!!)", is then
  // changed to 0.
  s[4] = '0';
  // One bit per pixel, highest bit first, with no padding at the end of a row: 13 x 5 = 65 pixels
  // take (65 + 7) / 8 = 9 bytes, the last holding a single pixel.
  std::string bits((pixels.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < pixels.size(); ++i)
    if (static_cast<unsigned char>(pixels[i]) >= 128) bits[i / 8] = static_cast<char>(bits[i / 8] | (0x80 >> (i % 8)));
  return s + bits;
}

// What a one-bit image looks like once it is decoded to grey: 128 and above become 255, the rest
// 0. The same threshold is used when the depth 0 bits are packed.
std::string Binarised(const std::string& pixels) {
  std::string b;
  for (char c : pixels) b.push_back(static_cast<unsigned char>(c) >= 128 ? '\xFF' : '\0');
  return b;
}

std::string Jpeg(int width, int height) {
  const std::string p = Pixels(width, height);
  std::vector<uint8_t> out;
  imvara::compression::JpegCompressParams params;
  params.width = width;
  params.height = height;
  EXPECT_EQ(imvara::compression::JpegCompress({reinterpret_cast<const uint8_t*>(p.data()), p.size()}, params, out),
            imvara::compression::CompressionStatus::kOk);
  return std::string(out.begin(), out.end());
}

// What a run produced, in a form that can be compared. Text is one joined string because the
// borders between text blocks move with the cut, while the characters must not.
struct Outcome {
  std::string text;
  std::vector<std::string> images;  // status, size and data of each image
  std::vector<std::string> tagMessages;
  bool operator==(const Outcome&) const = default;
};

// Length and data go in as well as status and size, so two images compare equal only if every byte
// agrees.
std::string Describe(const Image& i) {
  return std::to_string(i.status) + " " + i.text + " " + std::to_string(i.width) + "x" + std::to_string(i.height) +
         " F" + std::to_string(i.format) + " " + std::to_string(i.data.size()) + ":" + i.data;
}

Outcome Collect(const Rig& rig) {
  Outcome o{rig.sink.AllText(), {}, rig.sink.tagMessages};
  for (const auto& i : rig.sink.images) o.images.push_back(Describe(i));
  return o;
}

// The bytes in two chunks cut at k, with or without a silence (which ends a parser call) between them.
Outcome RunSplit(const std::string& bytes, std::size_t k, bool silence) {
  Rig rig;
  rig.port.Add(bytes.substr(0, k));
  if (silence) rig.port.Silence();
  rig.port.Add(bytes.substr(k));
  rig.port.Silence();
  rig.Drain();
  return Collect(rig);
}

// Every cut gives the same outcome as the whole; a silence may fall anywhere up to silentUpTo (inside text or a
// start sequence) and only splits the text there.
void ExpectSameAtEverySplit(const std::string& bytes, std::size_t silentUpTo, const Outcome& expected) {
  // The uncut run comes first and is an ASSERT: if even that differs, trying every cut would only
  // repeat the same failure.
  ASSERT_EQ(RunSplit(bytes, bytes.size(), false), expected);
  for (std::size_t k = 0; k <= bytes.size(); ++k) {
    EXPECT_EQ(RunSplit(bytes, k, false), expected) << "read split at " << k;
    // Beyond this point a silence would fall inside an image or message, where it may end the
    // transfer early, so only the cut without silence is tried there.
    if (k <= silentUpTo) {
      EXPECT_EQ(RunSplit(bytes, k, true), expected) << "call split at " << k;
    }
  }
}

TEST(ReceivedDataParserText, BlocksEndAtTheLimitOrASilence) {
  Rig rig;
  rig.port.Add("ABC");
  rig.port.Silence();
  // The return value is the number of bytes taken, here the three of "ABC".
  EXPECT_EQ(rig.parser.ProcessReceivedData(nullptr, true), 3);
  EXPECT_EQ(rig.sink.texts, std::vector<std::string>{"ABC"});
  EXPECT_EQ(rig.port.silentMs, 50u);

  Rig burst;
  const std::string text(250, 'x');
  burst.port.Add(text);
  burst.port.Silence();
  burst.Drain();
  // A block goes out once it has grown past the limit, so it holds one character more than the
  // limit: 250 characters come as 201 and 49.
  EXPECT_EQ(burst.sink.texts, (std::vector<std::string>{text.substr(0, 201), text.substr(0, 49)}));

  Rig two;
  // With limit 4 the fifth character closes the block, giving "cdefg" and "h". The silence closes
  // "ab" although it is far below the limit.
  two.parser.SetTextBlockLimit(4);
  two.port.Add("ab");
  two.port.Silence();
  two.port.Add("cdefgh");
  two.port.Silence();
  two.Drain();
  EXPECT_EQ(two.sink.texts, (std::vector<std::string>{"ab", "cdefg", "h"}));
}

TEST(ReceivedDataParserText, BlocksAreTranslatedWithTheDisplayFlags) {
  Rig rig;
  rig.parser.SetDisplayFlags(true, false, false, false, true, true);
  const std::string raw = "A\r\n\x01\xB5";
  rig.port.Add(raw);
  rig.port.Silence();
  rig.Drain();
  // The expected text comes from the string's own translation with the same flags, so this checks
  // that the parser passes them in the right order.
  TSTRING expected(raw.data(), static_cast<unsigned>(raw.size()));
  expected.TranslateForDisplay(true, false, false, false, true, true);
  EXPECT_EQ(rig.sink.AllText(), std::string(expected.buffer, expected.size));
  // Without this the test would also pass if neither side translated anything.
  EXPECT_NE(rig.sink.AllText(), raw);
}

TEST(ReceivedDataParserText, BrokenStartSequencesAreDeliveredWhole) {
  // Each case follows a start sequence for one or more bytes and then leaves it. The matched bytes
  // have been held back by then, so the danger is that they get lost, doubled or put out of order.
  // In "]]A" the byte that breaks the first match may itself begin another.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"symbology identifier", "]C1012345"},
      {"raw header broken late", "]!!)8bTx"},
      {"raw header bad depth", "]!!)9bT(0640"},
      {"bracket then bracket", "]]A"},
      {"SYN without marker", "\x16Q"},
      {"SYN at the end of a burst", "ab\x16"},
      {"JPEG start broken", Bytes({0xFF, 0xD8, 'z', 0xFF, 0xD8, 0xFF, 0xE1})},
      {"E9 without marker", Bytes({0xFF, 0xD8, 0xFF, 0xE9, 'k'})},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.port.Add(c.bytes);
    rig.port.Silence();
    rig.port.Add("!");  // a later byte completes nothing either
    rig.port.Silence();
    rig.Drain();
    EXPECT_EQ(rig.sink.AllText(), c.bytes + "!") << c.name;
    EXPECT_TRUE(rig.sink.images.empty() && rig.sink.frames.empty()) << c.name;
  }
}

TEST(ReceivedDataParserText, MatchStateIsKeptAcrossCallsAndPerParser) {
  Rig rig, other;
  rig.port.Add("x]");
  rig.port.Silence();
  // Called directly and not through Drain, to look at the state left by a single call.
  rig.parser.ProcessReceivedData(nullptr, true);
  EXPECT_EQ(rig.sink.texts, std::vector<std::string>{"x"});  // "]" is held: a start sequence may go on next call
  EXPECT_EQ(rig.parser.GetMatchState(), 1);
  EXPECT_EQ(other.parser.GetMatchState(), 0);
  // If parsers shared their match state, these two characters would continue the other parser's
  // "]" and be held back instead of coming out as text.
  other.port.Add("!!");
  other.port.Silence();
  other.Drain();
  EXPECT_EQ(other.sink.AllText(), "!!");
  rig.port.Add("C1");
  rig.port.Silence();
  rig.Drain();
  // The "C" breaks the match, and the held "]" has to come out ahead of it.
  EXPECT_EQ(rig.sink.AllText(), "x]C1");
}

// A byte the caller took from between a start sequence's bytes breaks it: what was matched is text, and the byte
// that would have completed the sequence is plain text after it.
TEST(ReceivedDataParserText, BrokenOffMatchIsTextAndCompletesNothingLater) {
  // Each pair is a start sequence cut just before its last byte, and that byte. Sent without a
  // break the two would start an image or a message.
  const struct {
    const char* name;
    std::string begun, completion;
  } cases[] = {
      {"raw header", "]!!)8bT", "("},
      {"JPEG start", Bytes({0xFF, 0xD8, 0xFF}), Bytes({0xE0})},
      {"SYN", "\x16", Bytes({0xFE})},
      {"tagged after JPEG-like start", Bytes({0xFF, 0xD8, 0xFF, 0xE9}), Bytes({0xFE})},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.port.Add("a" + c.begun);
    rig.port.Silence();
    rig.parser.ProcessReceivedData(nullptr, true);
    // Makes sure that the bytes really are held; otherwise breaking off would have nothing to do
    // and the checks below would prove little.
    ASSERT_NE(rig.parser.GetMatchState(), 0) << c.name;
    rig.parser.BreakOffMatch();
    EXPECT_EQ(rig.parser.GetMatchState(), 0) << c.name;
    // The "a" went out at the silence and the held bytes follow as a block of their own when the
    // match is broken off.
    EXPECT_EQ(rig.sink.texts, (std::vector<std::string>{"a", c.begun})) << c.name;
    rig.port.Add(c.completion + "z");
    rig.port.Silence();
    rig.Drain();
    EXPECT_EQ(rig.sink.AllText(), "a" + c.begun + c.completion + "z") << c.name;
    EXPECT_TRUE(rig.sink.images.empty() && rig.sink.frames.empty()) << c.name;
  }
}

TEST(ReceivedDataParserText, PassThroughTakesEverythingAsText) {
  Rig rig;
  rig.parser.SetTextPassThrough(true);
  // Holds the start of a raw image, of a JPEG stream and of a tagged message, each complete, so
  // any of them would be taken up if pass-through were off.
  const std::string bytes = "]!!)8bT(" + Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x16, 0xFE});
  rig.port.Add(bytes);
  rig.port.Silence();
  rig.Drain();
  EXPECT_EQ(rig.sink.AllText(), bytes);
  EXPECT_TRUE(rig.sink.images.empty() && rig.sink.frames.empty());
}

TEST(ReceivedDataParserText, GivenInputIsParsedWholeThenThePort) {
  Rig rig;
  TSTRING input("ab]C1\x16", true, false);
  // The given input ends with SYN and the port continues with FE, so the start sequence spans both
  // sources. The frame's own first two bytes are cut off because they have already been supplied.
  rig.port.Add(Bytes({0xFE}) + Frame("VRFRESok").substr(2) + "cd");
  rig.port.Silence();
  rig.parser.ProcessReceivedData(&input, false);
  EXPECT_EQ(rig.sink.AllText(), "ab]C1cd");
  EXPECT_EQ(rig.sink.tagMessages, std::vector<std::string>{"VRFRESok"});
}

TEST(ReceivedDataParserText, ClosedPortEscapeModeAndReentry) {
  Rig closed;
  closed.port.SetOpen(false);
  EXPECT_EQ(closed.parser.ProcessReceivedData(nullptr, true), 0);

  Rig escape;
  escape.parser.SetEscapeMode(true);
  escape.port.Add("A");
  escape.port.Silence();
  escape.Drain();
  // In escape mode the parser writes a run of 20 ESC bytes and waits 1 ms of silence, where the
  // normal wait is 50.
  EXPECT_EQ(escape.port.Written().substr(0, 20), std::string(20, '\x1B'));
  EXPECT_EQ(escape.port.silentMs, 1u);

  // A callback that calls the parser again gets 0 and changes nothing.
  struct Reentering : rxtest::CRecordingSink {
    // Set after construction, because the parser needs its sink first and the sink needs the
    // parser.
    CReceivedDataParser* parser = nullptr;
    // Starts at -1 so that the 0 expected later can only come from a call made inside the
    // callback.
    int inner = -1;
    void OnReceivedText(TSTRING* text) override {
      inner = parser->ProcessReceivedData(nullptr, true);
      CRecordingSink::OnReceivedText(text);
    }
  } sink;
  rxtest::CScriptedPort port;
  CReceivedDataParser parser(&port, nullptr, &sink);
  sink.parser = &parser;
  port.Add("hi");
  port.Silence();
  port.Add("later");
  parser.ProcessReceivedData(nullptr, true);
  // The refused inner call must not have read "later" from the port either, which is why the text
  // below is just "hi".
  EXPECT_EQ(sink.inner, 0);
  EXPECT_EQ(sink.AllText(), "hi");
  EXPECT_FALSE(parser.IsBusy());
}

TEST(ReceivedDataParserRawImage, EachDepthIsDecodedAndDeliveredAmongText) {
  // 65 pixels, deliberately not a multiple of 8: rows do not end on byte borders and the last
  // packed byte is partly filled.
  const int width = 13, height = 5;
  const std::string pixels = Pixels(width, height);
  const struct {
    int depth;
    std::string expected;
    std::string after;  // the grey stream ends with CR LF, which the device sends as text
  } cases[] = {{8, pixels, "\r\nafter"}, {1, Binarised(pixels), "after"}, {0, Binarised(pixels), "after"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    const std::string stream = RawImageStream(c.depth, pixels, width, height);
    // The "]" just before the image is text, although it looks like the start of the sequence that
    // follows it.
    const std::string bytes = "before]" + stream + "after";
    Image image{kReceivedImageOk, kReceivedImageOkText, width, height, TIMAGE_FORMAT_RAW_GREY, c.expected};
    const Outcome expected{"before]" + c.after, {Describe(image)}, {}};
    // "before]" is 7 bytes and the start sequence "]!!)8bT(" is 8, so a silence is tried up to the
    // cut before its last byte.
    ExpectSameAtEverySplit(bytes, 7 + 7, expected);

    // No silence is queued here: the image has to end by its own size.
    Rig rig;
    rig.port.Add(bytes);
    rig.Drain();
    EXPECT_EQ(rig.sink.rawImagesEnded, 1);
  }
}

TEST(ReceivedDataParserRawImage, FailuresAreReportedNotDelivered) {
  const std::string good = RawImageStream(8, Pixels(20, 10), 20, 10);
  std::string badSize = good;
  // The header digits begin at offset 8, after the start sequence, and the first four of them are
  // the width.
  badSize.replace(8, 4, "0000");  // width 0
  // The start sequence and header take 36 characters, so the cuts fall in the header, right behind
  // it, or in the pixels. In the oversized case the other fields agree with the width (right edge
  // 9998), which leaves the width as the only reason to refuse it.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut header", good.substr(0, 20)},
      {"width 0", badSize.substr(0, 36)},
      {"width beyond the sensor", "]!!)8bT(9999000100000000999800000001"},
      {"pixels cut short", good.substr(0, good.size() - 30)},
      {"grey group cut after its escape", good.substr(0, 36) + "\x80"},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.port.Add(c.bytes);
    rig.port.Silence();
    rig.port.Silence();
    rig.port.Silence();
    rig.Drain();
    ASSERT_EQ(rig.sink.images.size(), 1u) << c.name;
    EXPECT_EQ(rig.sink.images[0].status, kReceivedImageCorrupt) << c.name;
    EXPECT_EQ(rig.sink.images[0].text, kCorruptRawImageText) << c.name;
    // The failure is reported with an empty image, so no half-read pixels reach the application.
    EXPECT_EQ(rig.sink.images[0].width, 0) << c.name;
  }

  // The user stops the transfer: the image is not delivered as good.
  struct Stopping : TTRANSFER_STATUS {
    using TTRANSFER_STATUS::ReportProgress;
    int reports = 0;
    bool ReportProgress(int, int, bool) override { return ++reports < 5; }
  } status;
  rxtest::CScriptedPort port;
  rxtest::CRecordingSink sink;
  CReceivedDataParser parser(&port, &status, &sink);
  // The stream is complete and correct, so the stop alone can be the cause of the corrupt status.
  port.Add(good);
  port.Silence();
  parser.ProcessReceivedData(nullptr, true);
  ASSERT_EQ(sink.images.size(), 1u);
  EXPECT_EQ(sink.images[0].status, kReceivedImageCorrupt);
}

// A header that fails its checks announces in its first field how many pixels follow: they are read and dropped, and
// only the text around the image is text.
TEST(ReceivedDataParserRawImage, PixelsOfARefusedHeaderAreDroppedNotTakenForText) {
  const int width = 13, height = 5;
  const std::string pixels = Pixels(width, height);
  const struct {
    int depth;
    int field;  // the header field spoilt, counted from the width
    const char* value;
    std::string after;  // the grey stream ends with CR LF, which the device sends as text
  } cases[] = {
      {8, 6, "0000", "\r\nafter"},  // step 0
      {1, 2, "0020", "after"},      // left beyond right
      {0, 0, "3000", "after"},      // wider than any sensor: 3000 x 5 pixels, 1875 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    std::string stream = RawImageStream(c.depth, pixels, width, height);
    // Each header field is four digits, counted from offset 8: field 2 is at 16, and field 6, the
    // last, at 32.
    stream.replace(8 + 4 * static_cast<std::size_t>(c.field), 4, c.value);
    // A width of 3000 announces 3000 x 5 / 8 = 1875 bytes, so the stream must carry that many.
    // 0x5A is the letter Z, and any byte not dropped would show up in the text.
    if (c.depth == 0) stream = stream.substr(0, 36) + std::string(3000 * 5 / 8, '\x5A');
    Rig rig;
    rig.port.Add("before" + stream + "after");
    rig.port.Silence();
    rig.Drain();
    ASSERT_EQ(rig.sink.images.size(), 1u);
    EXPECT_EQ(rig.sink.images[0].status, kReceivedImageCorrupt);
    EXPECT_EQ(rig.sink.AllText(), "before" + c.after);
    EXPECT_EQ(rig.sink.rawImagesEnded, 1);
  }
}

TEST(ReceivedDataParserJpeg, StreamEndsAtTheReplyAndIsDeliveredAsJpeg) {
  const std::string jpeg = Jpeg(24, 16);
  // The reply that follows the picture, with its trailing bytes, belongs to the transfer and must
  // not appear as text.
  const std::string bytes = "scan" + jpeg + "IMGSHP\x06.";
  Rig whole;
  whole.port.Add(bytes);
  whole.port.Silence();
  whole.port.Add("next");
  whole.port.Silence();
  whole.Drain();
  ASSERT_EQ(whole.sink.images.size(), 1u);
  const Image& image = whole.sink.images[0];
  EXPECT_EQ(image.status, kReceivedImageOk);
  EXPECT_EQ(image.text, kReceivedImageOkText);
  EXPECT_EQ(image.width, 24);
  EXPECT_EQ(image.height, 16);
  EXPECT_EQ(image.format, TIMAGE_FORMAT_JPEG);
  EXPECT_EQ(image.data.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(whole.sink.texts, (std::vector<std::string>{"scan", "next"}));
  EXPECT_EQ(whole.port.purges, 1);

  Outcome expected = Collect(whole);
  // The split runs send only the first part, without the later "next", so the expected text is cut
  // back to match.
  expected.text = "scan";
  // "scan" is 4 bytes, and a silence may also fall after one to three bytes of the JPEG start; the
  // fourth byte completes the sequence.
  ExpectSameAtEverySplit(bytes, 4 + 3, expected);
}

TEST(ReceivedDataParserJpeg, ReplySplitOverTwoReadsEndsTheStreamAtOnce) {
  const std::string jpeg = Jpeg(8, 8);
  Rig rig;
  // The reply is cut in two and partly in lower case; it has to be recognised across the reads and
  // regardless of case.
  rig.port.Add(jpeg + "IM");
  rig.port.Add("gShp");
  // What arrives directly behind the reply is thrown away with the stream, while text after the
  // silence is kept.
  rig.port.Add("more of the same arrival");
  rig.port.Silence();
  rig.port.Add("text");
  rig.port.Silence();
  rig.parser.ProcessReceivedData(nullptr, true);
  ASSERT_EQ(rig.sink.images.size(), 1u);
  EXPECT_EQ(rig.sink.images[0].status, kReceivedImageOk);
  EXPECT_LT(rig.port.silentMs, 1000u);  // no second of silence was needed to end it
  rig.Drain();
  EXPECT_EQ(rig.sink.AllText(), "text");
}

TEST(ReceivedDataParserJpeg, CorruptAndOverlongStreamsAreReportedAndDropped) {
  const std::string start = Bytes({0xFF, 0xD8, 0xFF, 0xE0});
  Rig corrupt;
  // The start sequence and the reply are both right, so the stream ends normally and it is the
  // decoding that fails.
  corrupt.port.Add(start + "not a picture IMGSHP");
  corrupt.port.Silence();
  corrupt.Drain();
  ASSERT_EQ(corrupt.sink.images.size(), 1u);
  EXPECT_EQ(corrupt.sink.images[0].status, kReceivedImageCorrupt);
  EXPECT_EQ(corrupt.sink.images[0].text, kCorruptJpegImageText);
  EXPECT_EQ(corrupt.sink.images[0].width, 0);

  // Past the cap the stream is read to its reply and dropped, and nothing of it turns up as text.
  Rig capped;
  capped.parser.SetJpegStreamLimit(4000);
  const std::string jpeg = Jpeg(64, 64);
  // The first chunk takes exactly 1000 bytes of the picture, so the picture must be longer than
  // that.
  ASSERT_GT(jpeg.size(), 1000u);
  capped.port.Add(jpeg.substr(0, 1000));
  // Adds 4995 bytes, which brings the stream to 5995 against the cap of 4000. The filler is the
  // letter U, so a leak into the text could not go unnoticed.
  for (int i = 0; i < 5; ++i) capped.port.Add(std::string(999, '\x55'));
  // The reply arrives after the cap has been passed and in two reads: dropping the data must not
  // stop the search for it.
  capped.port.Add("IMG");
  capped.port.Add("SHP");
  capped.port.Add(std::string(3000, '\x66'));
  capped.port.Silence();
  capped.port.Add("after");
  capped.port.Silence();
  capped.Drain();
  ASSERT_EQ(capped.sink.images.size(), 1u);
  EXPECT_EQ(capped.sink.images[0].status, kReceivedImageCorrupt);
  EXPECT_EQ(capped.sink.AllText(), "after");
}

TEST(ReceivedDataParserJpeg, ReportsItsTransferAndRestoresTheType) {
  // Notes the transfer type in force at each call, which shows when the parser switches it and
  // when it switches back.
  struct Recording : TTRANSFER_STATUS {
    using TTRANSFER_STATUS::StartTransfer;
    std::vector<std::string> calls;
    void StartTransfer(TWSTRING*) override { calls.push_back("start " + std::to_string(GetTransferType())); }
    void EndTransfer() override { calls.push_back("end " + std::to_string(GetTransferType())); }
  } status;
  status.SetTransferType(TRANSFER_REQUEST);
  rxtest::CScriptedPort port;
  rxtest::CRecordingSink sink;
  CReceivedDataParser parser(&port, &status, &sink);
  port.Add(Jpeg(8, 8) + "IMGSHP");
  port.Silence();
  parser.ProcessReceivedData(nullptr, true);
  // The JPEG type is set before the start is reported and kept until after the end is reported;
  // only then does the caller's type return.
  EXPECT_EQ(status.calls, (std::vector<std::string>{"start 16", "end 16"}));
  EXPECT_EQ(status.GetTransferType(), TRANSFER_REQUEST);
}

TEST(ReceivedDataParserTagged, FramesAmongTextGoToTheTagProcessor) {
  const std::string frame = Frame("VRFREShello");
  const std::string bytes = "abc" + frame + "def";
  Rig whole;
  whole.port.Add(bytes);
  whole.port.Silence();
  whole.Drain();
  EXPECT_EQ(whole.sink.texts, (std::vector<std::string>{"abc", "def"}));
  EXPECT_EQ(whole.sink.tagMessages, std::vector<std::string>{"VRFREShello"});
  ASSERT_EQ(whole.sink.frames.size(), 1u);
  EXPECT_EQ(whole.sink.frames[0], frame);  // exactly the message, not the text after it
  // A silence may fall in "abc" or right after SYN. From FE on the message has begun, so later
  // cuts are tried without one.
  ExpectSameAtEverySplit(bytes, 3 + 1, Outcome{"abcdef", {}, {"VRFREShello"}});

  // FF D8 FF E9 FE starts a message as SYN FE does.
  Rig jpegForm;
  // Drops the frame's SYN and keeps its FE, which then completes the longer start sequence.
  jpegForm.port.Add("x" + Bytes({0xFF, 0xD8, 0xFF, 0xE9}) + frame.substr(1) + "y");
  jpegForm.port.Silence();
  jpegForm.Drain();
  EXPECT_EQ(jpegForm.sink.AllText(), "xy");
  EXPECT_EQ(jpegForm.sink.tagMessages, std::vector<std::string>{"VRFREShello"});
}

TEST(ReceivedDataParserTagged, AFrameStartClearsTheAbortFlag) {
  // The flag belongs to the whole process and not to a parser, so it is set before the parser
  // exists.
  SetAbortFlag();
  Rig rig;
  rig.port.Add("text");
  rig.port.Silence();
  rig.Drain();
  // Plain text leaves the flag alone; only the start of a message clears it.
  EXPECT_TRUE(IsAbortFlagSet());
  rig.port.Add(Frame("VRFRESx"));
  rig.port.Silence();
  rig.Drain();
  EXPECT_FALSE(IsAbortFlagSet());
  // Keeps a flag left set by a failure above from reaching the tests that follow.
  ClearAbortFlag();
}

// An owner that wants its turn (a request waits) ends a call between items, never inside one: a stream that never
// falls silent, cut into chunks of any width, comes out as in one call, while each call ends as soon as it may.
TEST(ReceivedDataParserInterrupt, CallsEndBetweenItemsAndLoseNothing) {
  // Mixes every kind of border: a bracket directly before a raw image, messages directly behind
  // text, and "]C1", which begins like an image start and turns out to be text.
  const std::string bytes =
      "scan1]" + RawImageStream(8, Pixels(9, 4), 9, 4) + "scan2" + Frame("VRFRESok") + "]C1scan3" + Frame("VRFRESyes");
  Rig whole;
  whole.port.Add(bytes);
  whole.port.Silence();
  whole.Drain();
  const Outcome expected = Collect(whole);
  ASSERT_EQ(expected.images.size(), 1u);
  ASSERT_EQ(expected.tagMessages.size(), 2u);

  // Width 1 puts a read border between every two bytes; the wider cuts leave borders at changing
  // places within items.
  for (const std::size_t width : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{16}}) {
    SCOPED_TRACE(width);
    Rig rig;
    for (std::size_t at = 0; at < bytes.size(); at += width) rig.port.Add(bytes.substr(at, width));
    int calls = 0;
    rig.parser.SetInterruptCheck([&] {
      // Asked only between items: nothing is half matched then.
      EXPECT_EQ(rig.parser.GetMatchState(), 0);
      // A turn is wanted every time, the hardest case: each call has to end at the first border it
      // reaches.
      return true;
    });
    // The cap keeps a parser that makes no progress from hanging the test.
    while (!rig.port.Empty() && calls < 100000) {
      rig.parser.ProcessReceivedData(nullptr, true);
      ++calls;
    }
    EXPECT_EQ(Collect(rig), expected);
    // Shows that the check really ended calls early; one call that read everything would also give
    // the right outcome.
    EXPECT_GT(calls, 1);
    EXPECT_EQ(rig.port.silentMs, 0u);  // no call waited for the line to fall silent
  }
}

TEST(ReceivedDataParserInterrupt, ATurnWantedDuringASilenceEndsTheWaitWithinASlice) {
  Rig rig;
  rig.port.Add("ab");
  rig.port.Silence();
  rig.port.Add("cd");
  // The turn is wanted once the parser has begun to wait.
  rig.parser.SetInterruptCheck([&] { return rig.port.silentMs > 0; });
  rig.parser.ProcessReceivedData(nullptr, true);
  EXPECT_EQ(rig.sink.texts, std::vector<std::string>{"ab"});
  // The full wait would be 50 ms of silence.
  EXPECT_LT(rig.port.silentMs, 50u);
  // "cd" is still in the port: the interrupted call gave up its wait and did not read on.
  EXPECT_FALSE(rig.port.Empty());
  // An empty function removes the check, so the rest is read with normal waits.
  rig.parser.SetInterruptCheck({});
  rig.Drain();
  EXPECT_EQ(rig.sink.AllText(), "abcd");
}

TEST(ReceivedDataParserForwarder, WiresTextImagesAndTaggedMessagesToTheEngineSlots) {
  // Notes each delivery in order with the result and message it was given, so the values the
  // forwarder fills in beforehand can be checked.
  struct Delivery : TTAG_IMAGE_POST_TRANSFER_PROCESSOR {
    std::vector<std::string> calls;
    void ProcessTextMessage(int* result, char*, TSTRING* text) override {
      calls.push_back("text " + std::string(text->buffer, text->size));
      *result = 1;
    }
    void ProcessImage(int* result, char* message, TTAG* tag) override {
      calls.push_back("image " + std::to_string(*result) + " " + message + " " +
                      std::to_string(static_cast<TTAG_IMAGE*>(tag)->m_nWidth));
    }
  } delivery;
  rxtest::CScriptedPort port;
  TTRANSFER_STATUS status;
  // The tag processor gets the same delivery target as the forwarder, so the text of a tagged
  // message and plain text end up in one list and their order can be compared.
  TTAG_COMMAND_PROCESSOR processor(&port, &status, nullptr, &delivery, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
  CReceivedDataParserForwarder forwarder(&delivery, &processor);
  int rawEnded = 0;
  forwarder.SetRawImageEndedCallback([&] { ++rawEnded; });
  CReceivedDataParser parser(&port, &status, &forwarder);
  // One uninterrupted burst of text, message, raw image and JPEG stream: "ab" has to be delivered
  // before the message behind it is processed.
  port.Add("ab" + Frame("VRFRESv") + RawImageStream(1, Pixels(8, 2), 8, 2) + Jpeg(8, 8) + "IMGSHP");
  port.Silence();
  parser.ProcessReceivedData(nullptr, true);
  EXPECT_EQ(delivery.calls,
            (std::vector<std::string>{"text ab", "text VRFRESv", "image 1 Image successfully received 8",
                                      "image 1 Image successfully received 8"}));
  // Only the raw image counts; the end of the JPEG stream does not call this.
  EXPECT_EQ(rawEnded, 1);
}

}  // namespace
