/*
 * Runs the shipper against a scripted link and checks both the returned result and what the link
 * recorded. Each row pairs an answer to the announcement with an outcome of the stream, and the
 * picture compressed beforehand is the expected stream data.
 */
#include "imaging/ship_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "imaging/kim.h"
#include "model/scripted_device_link.h"

namespace {

std::unique_ptr<CKim> Gradient(int width, int height) {
  auto kim = std::make_unique<CKim>();
  EXPECT_TRUE(kim->CreateGray8(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The remainder keeps the value in 0..249, within a byte, and equal channels make it grey.
      // Pixel (1, 0) gets 7 and (15, 7) gets 105 + 21 = 126.
      const unsigned v = static_cast<unsigned>((x * 7 + y * 3) % 250);
      kim->SetPixel(x, y, MakeColor(v, v, v));
    }
  return kim;
}

// The announcement's answer: the echo, ACK, the terminator.
const QByteArray kAccepted = QByteArrayLiteral("imgput2N\x06.");
// Differs from kAccepted only in the byte before the terminator, so only the ACK check can tell
// them apart.
const QByteArray kRefused = QByteArrayLiteral("imgput2N\x15.");

// The shipper talks to the link it was given: the announcement, then header and picture as one stream.
TEST(ShipImage, AnnouncesThenStreamsThroughItsLink) {
  struct Case {
    int line;
    QByteArray answer;  // empty: silence
    DeviceLink::StreamResult stream;
    int expected;
    const char* why;  // the failure's text; nullptr for a success
  } cases[] = {
      {__LINE__, kAccepted, DeviceLink::StreamResult::Sent, 1, nullptr},
      {__LINE__, kRefused, DeviceLink::StreamResult::Sent, 0, "The device did not accept the image."},
      {__LINE__, QByteArray(), DeviceLink::StreamResult::Sent, 0, "The device did not accept the image."},
      {__LINE__, kAccepted, DeviceLink::StreamResult::NoPort, 0, "The port is closed."},
      {__LINE__, kAccepted, DeviceLink::StreamResult::WriteFailed, 0, "Writing to the device failed."},
  };
  const auto kim = Gradient(16, 8);
  std::vector<std::uint8_t> expected;
  // Uses the same edges and step as the shipment below, or the streams could not match.
  ASSERT_GT(kim->GetCompressed(expected, 0, 0, 16, 8, 1), 0U);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptedDeviceLink link;
    // An empty answer is left out of the script, which stands for a silent device.
    if (!c.answer.isEmpty()) link.answers[QByteArrayLiteral("imgput2N.")] = c.answer;
    link.streamResult = c.stream;
    CShipImage shipper(&link);
    EXPECT_EQ(shipper.SendImageData(kim.get(), QRect(0, 0, 16, 8), 1, 2), c.expected);
    EXPECT_EQ(link.Commands(), QList<QByteArray>{QByteArrayLiteral("imgput2N.")});
    // The log holds the command and, if it came to that, the stream. A stream that fails is logged
    // too.
    const bool streamed = link.log.size() == 2;
    EXPECT_EQ(streamed, c.answer == kAccepted) << "no stream after a refused or unanswered announcement";
    if (streamed) {
      EXPECT_EQ(link.streamHeader.size(), 36);
      EXPECT_EQ(link.streamData,
                QByteArray(reinterpret_cast<const char*>(expected.data()), static_cast<qsizetype>(expected.size())));
    }
    if (c.why != nullptr) {
      EXPECT_EQ(shipper.ResultText(), QLatin1String(c.why));
    }
  }
}

}  // namespace
