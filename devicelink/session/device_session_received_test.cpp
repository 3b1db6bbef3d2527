// Data the device sends on its own, end to end: pushed by the simulated device over a pseudo-terminal, parsed by
// the engine's own parser and delivered to the facade's delivery target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/image/image_transfer_stream.h"
#include "devicelink/image/ttag_image.h"
#include "devicelink/protocol/ttag_test_port.h"
#include "devicelink/session/device_session_test_support.h"

using namespace device_session_test;

namespace {

struct Delivery : TTAG_IMAGE_POST_TRANSFER_PROCESSOR {
  std::vector<std::string> texts;
  void ProcessTextMessage(int* result, char*, TSTRING* text) override {
    texts.push_back(Text(*text));
    *result = 1;
  }
  void ProcessImage(int* result, char*, TTAG* tag) override {
    const auto* image = static_cast<TTAG_IMAGE*>(tag);
    images.push_back(std::to_string(*result) + " " + std::to_string(image->m_nWidth) + "x" +
                     std::to_string(image->m_nHeight) + ":" +
                     std::string(image->m_pImageData->buffer, image->m_pImageData->size));
  }
  std::vector<std::string> images;  // result, size and pixels of each
  [[nodiscard]] std::size_t Total() const {
    std::size_t n = 0;
    for (const auto& t : texts) n += t.size();
    return n;
  }
};

struct ReceivingBench {
  ReceivingBench() : bench(std::make_shared<devsim::LinearScanner>(), Links()) {}
  DeviceSessionLinks Links() {
    DeviceSessionLinks links;
    links.imageDelivery = &delivery;
    return links;
  }
  // Runs the engine's parser the way the worker does until `bytes` bytes of text have been delivered.
  void ReceiveUntil(std::size_t bytes) {
    const auto start = Clock::now();
    while (delivery.Total() < bytes && MsSince(start) < 5000) bench.session.ProcessReceivedData(nullptr, true);
  }

  Delivery delivery;  // outlives the session
  Bench bench;
};

std::string Burst(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

TEST(DeviceSessionReceived, BurstsAndSilencesArriveAsBlocks) {
  ReceivingBench r;
  ASSERT_TRUE(r.bench.opened);
  // Nothing on the line: a call ends after the silence and delivers nothing.
  EXPECT_EQ(r.bench.session.ProcessReceivedData(nullptr, true), 0);
  EXPECT_TRUE(r.delivery.texts.empty());

  const std::string burst = Burst(250);
  r.bench.sim.Push(devsim::ToBytes(burst));
  r.ReceiveUntil(250);
  // A block goes once more than 200 bytes have collected; the rest after the silence.
  EXPECT_EQ(r.delivery.texts, (std::vector<std::string>{burst.substr(0, 201), burst.substr(201)}));

  r.delivery.texts.clear();
  r.bench.sim.Push(devsim::ToBytes("ABC"));
  r.ReceiveUntil(3);
  EXPECT_EQ(r.delivery.texts, std::vector<std::string>{"ABC"});
}

TEST(DeviceSessionReceived, SymbologyPrefixedBarCodeIsDeliveredWhole) {
  ReceivingBench r;
  ASSERT_TRUE(r.bench.opened);
  const std::string code = "]C1012345678905\r";
  r.bench.sim.Push(devsim::ToBytes(code));
  r.ReceiveUntil(code.size());
  EXPECT_EQ(r.delivery.texts, std::vector<std::string>{code});
}

TEST(DeviceSessionReceived, EngineSettingsReachTheParser) {
  ReceivingBench r;
  ASSERT_TRUE(r.bench.opened);
  r.bench.session.SetTextBlockLimit(10);
  r.bench.session.SetReceivedTextTranslationParameters(false, false, false, false, false, false);
  r.bench.session.SetReceivedTextPassThrough(true);
  // With pass-through on, a raw-image header is only text.
  const std::string bytes = "]!!)8bT(0123456789";
  r.bench.sim.Push(devsim::ToBytes(bytes));
  r.ReceiveUntil(bytes.size());
  EXPECT_EQ(r.delivery.texts, (std::vector<std::string>{bytes.substr(0, 11), bytes.substr(11)}));

  // The display flags translate control bytes; pass-through, given earlier, still holds.
  r.delivery.texts.clear();
  r.bench.session.SetTextBlockLimit(200);
  r.bench.session.SetReceivedTextTranslationParameters(true, true, false, false, false, false);
  r.bench.sim.Push(devsim::ToBytes("]!!)8bT(\r"));
  const auto start = Clock::now();
  while (r.delivery.texts.empty() && MsSince(start) < 5000) r.bench.session.ProcessReceivedData(nullptr, true);
  ASSERT_EQ(r.delivery.texts.size(), 1u);
  EXPECT_EQ(r.delivery.texts[0].substr(0, 8), "]!!)8bT(");
  EXPECT_NE(r.delivery.texts[0], "]!!)8bT(\r");
  // The flags arrive in their order: the CR is shown in the hex form, not by its name.
  TSTRING shown("]!!)8bT(\r");
  shown.TranslateForDisplay(true, true, false, false, false, false);
  EXPECT_EQ(r.delivery.texts[0], Text(shown));

  // Escape mode reaches the parser: it sends its ESC burst to the device.
  r.bench.ClearLog();
  r.bench.session.StartEscapeMode();
  r.bench.session.ProcessReceivedData(nullptr, false);
  r.bench.session.StopEscapeMode();
  EXPECT_EQ(r.bench.Received(std::string(20, '\x1B')), std::string(20, '\x1B'));
}

TEST(DeviceSessionReceived, TaggedMessagesGoThroughTheEngineTagProcessor) {
  ReceivingBench r;
  ASSERT_TRUE(r.bench.opened);
  r.bench.sim.Push(devsim::ToBytes("ab" + Frame("VRFREShello") + "cd"));
  r.ReceiveUntil(15);
  EXPECT_EQ(r.delivery.texts, (std::vector<std::string>{"ab", "VRFREShello", "cd"}));
}

TEST(DeviceSessionReceived, RawImageInTheMiddleOfTextIsDecodedAndDelivered) {
  ReceivingBench r;
  ASSERT_TRUE(r.bench.opened);
  const int width = 13, height = 5;
  std::string pixels;
  for (int i = 0; i < width * height; ++i) pixels.push_back(static_cast<char>(i * 37 & 0xFF));
  TSTRING in(pixels.data(), static_cast<unsigned>(pixels.size()));
  BITSTRING stream(16, true);
  ASSERT_TRUE(BuildImageTransferStream(&stream, &in, true, width, height, 8, 128, 0, 0, width - 1, height - 1, 1));
  // The grey stream ends with CR LF, which comes as text after the image.
  r.bench.sim.Push(devsim::ToBytes("scan" + std::string(stream.buffer, stream.size) + "after"));
  r.ReceiveUntil(std::string("scan\r\nafter").size());
  std::string text;
  for (const auto& t : r.delivery.texts) text += t;
  EXPECT_EQ(Printable(text), Printable("scan\r\nafter"));
  EXPECT_EQ(r.delivery.images, std::vector<std::string>{"1 13x5:" + pixels});
}

}  // namespace
