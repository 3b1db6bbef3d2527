// Tagged frames over a real pseudo-terminal, through the serial communication handler, against the simulated device
// with its own frame code: whole, in fragments, with pauses, at the size limit and damaged; and protocol 4, whose
// body travels as a block transfer, against the independent block-transfer peer.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devicelink/protocol/tag_classes.h"
#include "devicelink/protocol/ttag_test_port.h"
#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/strings/tstring.h"
#include "devicelink/winutil/win_util.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/pty_pair.h"
#include "tests/e2e/tag_frame_peer.h"
#include "tests/e2e/tmodem_peer.h"

namespace {

using namespace std::chrono_literals;
using devsim::Bytes;

// Waits for bytes that do come: generous, because a loaded machine may leave the device's thread waiting, and a read
// that goes right ends as soon as its bytes are in. The short ones are for rows whose wait is meant to run out.
constexpr int kAnswerTimeoutMs = 5000;
// Waits that run out: still long enough for what is already on the line to be taken in first.
constexpr int kShortTimeoutMs = 1000;

// The i / 253 term keeps the pattern from repeating every 256 bytes: index 0 gives 0, while index
// 256 gives 7936 + 1, which is 1 in the low byte. A block that is lost, doubled or swapped
// therefore shows up in a comparison.
Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 31 + i / 253) & 0xFF);
  return b;
}

std::string AsString(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

tag_peer::Frame MenuResponse(Bytes payload) {
  tag_peer::Frame f;
  f.command = "MNURSP";
  f.protocol = "2";
  f.parameters = {{"RSPREQ", false, "0"}, {"DEVNAME", true, "SCN\"1\\"}};
  f.payload = std::move(payload);
  return f;
}

struct Outcome {
  int header = 0;  // result of the header reader
  int load = 0;    // result of receiving and loading the body (0 when the header failed)
  std::string text;
};

// The simulated device owns one end of the pseudo-terminal and the engine's port opens the other
// by its path. The device's answer to a menu command is a menu response with the same payload, so
// a round trip can be checked at both ends.
class TagFramesOverPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearAbortFlag();
    m_device.SetPersonality(m_peer);
    TSTRING mode((m_device.SlavePath() + ":115200,N,8,1").c_str());
    ASSERT_EQ(m_port.Open(&mode, false, false, false, false), 1);
    UseTimeouts(kAnswerTimeoutMs, kAnswerTimeoutMs);
  }
  void TearDown() override { ClearAbortFlag(); }

  // The header and the body have separate limits, both kept on the port, so a change lasts until
  // the end of the test or the next call.
  void UseTimeouts(int headerMs, int blockMs) {
    m_port.m_headerReadTimeoutMs = headerMs;
    m_port.m_dataReadTimeoutMs = blockMs;
  }

  // Receives in the two steps the engine asks for: the header reader first, then the body with
  // what the first step handed on in pending. The announced length includes the six characters of
  // the command name, which the header reader has already taken, so a length of 100 leaves 94 for
  // the body.
  Outcome Receive(TTAG& tag) {
    Outcome out;
    TSTRING pending, command, log;
    int length = 0;
    char text[TTAG_RESULT_TEXT_SIZE] = {};
    out.header = ReceiveTaggedHeader(text, &pending, &command, &length, &m_port, &log);
    if (out.header == TTAG_OK) out.load = tag.ReceiveAndLoad(&pending, text, length - 6);
    out.text = text;
    return out;
  }

  // The device sends the pieces with a pause before each one after the first while the engine receives.
  Outcome ReceiveInPieces(TTAG& tag, const std::vector<Bytes>& pieces, std::chrono::milliseconds pause) {
    // Receiving runs on its own thread so that it can wait while the pieces are still being sent.
    // The lambda holds tag by reference, which is sound because get() below joins the thread
    // before this function returns.
    auto receiving = std::async(std::launch::async, [&] { return Receive(tag); });
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(pause);
      m_device.Push(pieces[i]);
    }
    return receiving.get();
  }

  // The device sends the first piece while the engine receives, and the rest only after the engine gave up waiting
  // for it, as behind a pause longer than any of its waits.
  Outcome ReceiveWithTheRestTooLate(TTAG& tag, const Bytes& first, const Bytes& rest) {
    auto receiving = std::async(std::launch::async, [&] { return Receive(tag); });
    m_device.Push(first);
    // Waiting for the result before the second push is what makes the rest late whatever the
    // machine's speed. The rest then stays on the line, so a caller that goes on using the port
    // has to call DropLeftovers().
    const Outcome got = receiving.get();
    m_device.Push(rest);
    return got;
  }

  // Reads and drops what is left of a failed frame: everything up to a marker the device sends behind it.
  void DropLeftovers() {
    const std::string marker = "\x01-leftovers end-\x01";
    m_device.Push(devsim::ToBytes(marker));
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (seen.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      unsigned char buffer[4096];
      // Waits up to 100 ms for one byte and then takes whatever else is there, so a large
      // remainder is drained in big pieces without waiting for a full buffer.
      unsigned n = m_port.Read(buffer, 1, 100);
      if (n == 1) n += m_port.ReadAvailable(buffer + 1, sizeof buffer - 1);
      seen.append(reinterpret_cast<const char*>(buffer), n);
      // Keeps the text short while a marker split over two reads can still be found. The marker is
      // the last thing sent, so once it is complete it is exactly the tail that is kept.
      if (seen.size() > 2 * marker.size()) seen.erase(0, seen.size() - marker.size());
    }
    // A fatal assertion needs a function returning void and leaves just this helper; the calling
    // test goes on.
    ASSERT_NE(seen.find(marker), std::string::npos) << "the line did not come clear";
  }

  // The cuts are offsets from the start, ascending and within the bytes. Ten bytes cut at {1, 5}
  // give pieces of 1, 4 and 5 bytes; no cuts give the whole as one piece.
  static std::vector<Bytes> Split(const Bytes& bytes, const std::vector<std::size_t>& cuts) {
    std::vector<Bytes> pieces;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      pieces.emplace_back(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(cut));
      from = cut;
    }
    pieces.emplace_back(bytes.begin() + static_cast<long>(from), bytes.end());
    return pieces;
  }

  // The same line settings as in the mode string that SetUp opens the port with.
  devsim::DeviceSimulator m_device{devsim::LineSettings{115200, 'N', 8, 1}};
  std::shared_ptr<tag_peer::TagFramePersonality> m_peer =
      std::make_shared<tag_peer::TagFramePersonality>([](const tag_peer::Frame& received) {
        // A command other than MNUCMD gets empty bytes, which the personality takes as no answer.
        return received.command == "MNUCMD" ? tag_peer::Encode(MenuResponse(received.payload)) : Bytes{};
      });
  CSerialCommunicationHandler m_port;
  CTagTestStatus m_status;
};

TEST_F(TagFramesOverPty, MenuCommandAndResponseRoundTrip) {
  TTAG_MENU_COMMAND command("MNUCMD", &m_port, &m_status, nullptr);
  const Bytes payload = Pattern(5000);
  ASSERT_EQ(command.SetMenuCommand(2, "SCN", true, true, false, reinterpret_cast<const char*>(payload.data()),
                                   static_cast<unsigned>(payload.size())),
            TTAG_OK);
  char text[TTAG_RESULT_TEXT_SIZE] = {};
  ASSERT_EQ(command.Send(text, true), TTAG_OK) << text;

  TTAG_MENU_COMMAND response("MNURSP", &m_port, &m_status, nullptr);
  const Outcome got = Receive(response);
  ASSERT_EQ(got.header, TTAG_OK) << got.text;
  ASSERT_EQ(got.load, TTAG_OK) << got.text;

  const auto frames = m_peer->Received();
  // No wait is needed: the personality records the command before it returns the answer to the
  // simulator, so once the response is in, the record is there.
  ASSERT_EQ(frames.size(), 1u);
  const tag_peer::Frame& sent = frames[0];
  EXPECT_EQ(sent.command, "MNUCMD");
  EXPECT_EQ(sent.protocol, "2");
  ASSERT_EQ(sent.parameters.size(), 4u);
  EXPECT_EQ(sent.Find("RSPREQ")->value, "1");
  EXPECT_EQ(sent.Find("DEVNAME")->value, "SCN");
  EXPECT_EQ(sent.Find("CMDRSPREQ")->value, "1");
  EXPECT_EQ(sent.Find("INDREQ")->value, "0");
  EXPECT_TRUE(sent.payload == payload);

  // The escaped name has been turned back into its plain bytes, and RSPREQ has arrived as the
  // number 0.
  EXPECT_EQ(Str(*response.m_pDeviceName), "SCN\"1\\");
  EXPECT_EQ(response.m_nResponseRequired, 0);
  EXPECT_TRUE(Str(*response.Data()) == AsString(payload));
}

TEST_F(TagFramesOverPty, FragmentsAndPauses) {
  const Bytes frame = tag_peer::Encode(MenuResponse(Pattern(30000)));
  const std::size_t n = frame.size();
  // Pauses shorter than the waits are bridged.
  struct Row {
    int row;
    std::vector<std::size_t> cuts;
    std::chrono::milliseconds pause;
  } rows[] = {
      {0, {}, 0ms},
      {1, {1, 5, 7, 12, 15, 20, n / 2, n - 1}, 40ms},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.row));
    TTAG_MENU_COMMAND response("MNURSP", &m_port, &m_status, nullptr);
    const Outcome got = ReceiveInPieces(response, Split(frame, r.cuts), r.pause);
    EXPECT_EQ(got.header, TTAG_OK) << got.text;
    EXPECT_EQ(got.load, TTAG_OK) << got.text;
    EXPECT_TRUE(Str(*response.Data()) == AsString(Pattern(30000)));
  }

  // A pause longer than the wait ends the frame.
  struct LateRow {
    const char* name;
    // Offset of the first byte that comes too late. At n - 1000 the header and the start of the
    // body are in and 1000 bytes are missing, the number the message names; at 4 only two of the
    // four length bytes have arrived.
    std::size_t cut;
    int header;
    int load;
    std::string text;
  } late[] = {
      {"inside the body, longer than the block timeout", n - 1000, TTAG_OK, TTAG_TRANSFER_FAILED,
       "Timeout while waiting for remaining 1000 bytes of TTag data\r\n"},
      {"inside the length field, longer than the header timeout", 4, TTAG_FRAME_NO_LENGTH, 0, ""},
  };
  // From here on the waits are meant to run out, so they are shortened; the rows above needed the
  // long ones.
  UseTimeouts(kShortTimeoutMs, kShortTimeoutMs);
  for (const LateRow& r : late) {
    SCOPED_TRACE(r.name);
    TTAG_MENU_COMMAND response("MNURSP", &m_port, &m_status, nullptr);
    const Outcome got = ReceiveWithTheRestTooLate(response, Bytes(frame.begin(), frame.begin() + r.cut),
                                                  Bytes(frame.begin() + r.cut, frame.end()));
    EXPECT_EQ(got.header, r.header) << got.text;
    EXPECT_EQ(got.load, r.load) << got.text;
    // An empty text in the row means that the message is not checked.
    if (!r.text.empty()) {
      EXPECT_EQ(got.text, r.text);
    }
    // Without this the late rest of one row would be read as the start of the next row's frame.
    DropLeftovers();
  }
}

TEST_F(TagFramesOverPty, LargestFrameIsTakenAndOneByteMoreRefused) {
  tag_peer::Frame largest = MenuResponse({});
  // With an empty payload this is everything in the body except the payload: 34 bytes here, so the
  // payload below gets 4194304 - 34 = 4194270 bytes.
  const std::size_t head = tag_peer::Body(largest).size();
  largest.payload = Pattern(0x400000 - head);
  const Bytes frame = tag_peer::Encode(largest);
  // The limit applies to the announced length, which leaves out the 7 header bytes, so the largest
  // frame on the line is 7 bytes longer.
  ASSERT_EQ(frame.size(), 0x400000u + 7);

  TTAG_MENU_COMMAND response("MNURSP", &m_port, &m_status, nullptr);
  Outcome got = ReceiveInPieces(response, {frame}, 0ms);
  ASSERT_EQ(got.header, TTAG_OK) << got.text;
  ASSERT_EQ(got.load, TTAG_OK) << got.text;
  EXPECT_EQ(response.Data()->size, 0x400000 - head);
  EXPECT_TRUE(Str(*response.Data()) == AsString(largest.payload));

  // Just 64 bytes follow the header. The refusal has to come from the announced length alone,
  // without waiting for a body of that size.
  Bytes over = tag_peer::Header(0x400001);
  over.insert(over.end(), frame.begin() + 7, frame.begin() + 7 + 64);
  got = ReceiveInPieces(response, {over}, 0ms);
  EXPECT_EQ(got.header, TTAG_FRAME_BAD_LENGTH);
  EXPECT_EQ(got.text, "TTag frame length too large\r\n");
}

TEST_F(TagFramesOverPty, DamagedFramesAreRefused) {
  // Damage is done to copies of one good frame: offset 1 is the marker after SYN and offset 6 the
  // CR that closes the header.
  const Bytes good = tag_peer::Encode(MenuResponse(Pattern(100)));
  Bytes badMarker = good;
  badMarker[1] = 0xFD;
  Bytes noCr = good;
  noCr[6] = '\n';
  // These two frames are framed correctly, so the header step succeeds and the refusal comes while
  // the body is loaded. The second protocol has eleven digits, more than a 32-bit integer can
  // hold.
  tag_peer::Frame seven = MenuResponse(Pattern(100));
  seven.protocol = "7";
  tag_peer::Frame many = MenuResponse(Pattern(100));
  many.protocol = "99999999999";
  struct Row {
    int row;
    Bytes bytes;
    int header;
    int load;
    std::string text;
  } rows[] = {
      {0, badMarker, TTAG_FRAME_BAD_MARKER, 0, "Bad TTag frame marker\r\n"},
      {1, noCr, TTAG_FRAME_BAD_CR, 0, "Missing CR in TTag frame header\r\n"},
      {2, tag_peer::Encode(seven), TTAG_OK, TTAG_TRANSFER_FAILED, "Bad protocol\r\n"},
      {3, tag_peer::Encode(many), TTAG_OK, TTAG_TRANSFER_FAILED, "Bad protocol\r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.row));
    TTAG_MENU_COMMAND response("MNURSP", &m_port, &m_status, nullptr);
    const Outcome got = ReceiveInPieces(response, {r.bytes}, 0ms);
    EXPECT_EQ(got.header, r.header);
    EXPECT_EQ(got.load, r.load);
    EXPECT_EQ(got.text, r.text);
    // The object still reads 2 after each row, so a refused protocol number is not left behind in
    // it.
    EXPECT_EQ(response.m_nProtocol, 2);
    // A frame refused at its header leaves its body unread on the line, where the next row would
    // run into it.
    DropLeftovers();
  }
}

TEST_F(TagFramesOverPty, SendingToAHungUpDeviceIsAFailure) {
  m_device.HangUp();
  // Sending before the line is really down could let some of the data through, so the test waits
  // for the hang-up to take effect.
  ASSERT_TRUE(m_device.WaitUntil([&] { return m_device.IsHungUp(); }, 10s));
  TTAG_FILE file("FILSTO", &m_port, &m_status, nullptr);
  const Bytes payload = Pattern(20000);
  file.SetPayload(reinterpret_cast<const char*>(payload.data()), static_cast<unsigned>(payload.size()));
  char text[TTAG_RESULT_TEXT_SIZE] = {};
  EXPECT_EQ(file.Send(text, true), TTAG_TRANSFER_FAILED);
  EXPECT_STREQ(text, "Error while transmitting TTag data\r\n");
}

// Protocol 4: the header piece goes on the line as it is and the body as a block transfer (mode 0), which the
// independent block-transfer peer plays on a bare pseudo-terminal.
class TagBlockBodyOverPty : public ::testing::Test {
 protected:
  // There is no simulator here: the test itself plays the device on the master end, while the port
  // opens the slave end.
  void SetUp() override {
    ClearAbortFlag();
    TSTRING mode((m_pty.SlavePath() + ":115200,N,8,1").c_str());
    ASSERT_EQ(m_port.Open(&mode, false, false, false, false), 1);
    m_port.m_headerReadTimeoutMs = kAnswerTimeoutMs;
    m_port.m_dataReadTimeoutMs = kAnswerTimeoutMs;
  }

  // Reads exactly n bytes from the device's side, or what came before a second of silence.
  Bytes ReadFromProgram(std::size_t n) {
    Bytes out;
    while (out.size() < n) {
      pollfd p{m_pty.MasterFd(), POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      uint8_t buffer[256];
      // Asking for no more than is still missing matters: the bytes after the n-th belong to the
      // block transfer, and its peer reads them from the same descriptor.
      const ssize_t got = read(m_pty.MasterFd(), buffer, std::min(sizeof buffer, n - out.size()));
      if (got <= 0) break;
      out.insert(out.end(), buffer, buffer + got);
    }
    return out;
  }

  void WriteToProgram(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // A write may take just part of the bytes, so done moves on by what was accepted. When
      // nothing is accepted, the loop waits up to a second for room and then gives up without an
      // error; the receiving side notices the missing bytes.
      const ssize_t n = write(m_pty.MasterFd(), bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else {
        pollfd p{m_pty.MasterFd(), POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) return;
      }
    }
  }

  static tag_peer::Frame FileFrame(Bytes payload) {
    tag_peer::Frame f;
    f.command = "FILSTO";
    f.protocol = "4";
    f.parameters = {{"FILE", true, "a.bin"}, {"CMP", false, "0"}, {"TYPE", false, "9"}, {"WG", false, "3"}};
    f.payload = std::move(payload);
    return f;
  }

  devsim::PtyPair m_pty;
  CSerialCommunicationHandler m_port;
  CTagTestStatus m_status;
};

TEST_F(TagBlockBodyOverPty, SentBodyArrivesAsABlockTransfer) {
  TTAG_FILE file("FILSTO", &m_port, &m_status, nullptr);
  const Bytes payload = Pattern(5000);
  file.SetPayload(reinterpret_cast<const char*>(payload.data()), static_cast<unsigned>(payload.size()));
  ASSERT_EQ(file.SetIntParameter("P", 4), TTAG_OK);
  ASSERT_EQ(file.SetStringParameter("FILE", "a.bin"), TTAG_OK);
  ASSERT_EQ(file.SetIntParameter("WG", 3), TTAG_OK);

  // The device side needs its own thread because Send() does not finish until the peer has played
  // its part in the block transfer.
  auto device = std::async(std::launch::async, [&] {
    // The 7 header bytes and the 8 characters "FILSTO4P" come outside the block transfer. Reading
    // exactly 15 leaves the line at the transfer's first byte.
    Bytes head = ReadFromProgram(7 + 8);
    tmodem_peer::ReceiverOptions options;
    options.hangUp = [this] { m_pty.CloseMaster(); };
    return std::make_pair(head, tmodem_peer::RunReceiver(m_pty.MasterFd(), options));
  });
  char text[TTAG_RESULT_TEXT_SIZE] = {};
  EXPECT_EQ(file.Send(text, false), TTAG_OK) << text;
  const auto [head, peer] = device.get();
  ASSERT_TRUE(peer.completed) << peer.note;
  ASSERT_TRUE(peer.sawHeader);
  EXPECT_EQ(peer.header.mode, 0u);
  // The data may be longer than the length in the transfer's header, and just that length counts
  // as body. The check keeps the range taken below inside the data.
  ASSERT_LE(peer.header.length, peer.data.size());

  // The header piece announces the length of the whole message; the block transfer carries the rest.
  ASSERT_EQ(head.size(), 15u);
  const Bytes body(peer.data.begin(), peer.data.begin() + peer.header.length);
  Bytes whole(head.begin() + 7, head.end());
  whole.insert(whole.end(), body.begin(), body.end());
  EXPECT_TRUE(Bytes(head.begin(), head.begin() + 7) == tag_peer::Header(static_cast<uint32_t>(whole.size())));
  // Puts the two parts together as one plain frame, so that the peer's ordinary decoder can check
  // a message that never travelled in that form.
  const Bytes framed = [&] {
    Bytes f = tag_peer::Header(static_cast<uint32_t>(whole.size()));
    f.insert(f.end(), whole.begin(), whole.end());
    return f;
  }();
  const auto decoded = tag_peer::Decode(framed);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->command, "FILSTO");
  EXPECT_EQ(decoded->protocol, "4");
  EXPECT_EQ(decoded->Find("FILE")->value, "a.bin");
  EXPECT_EQ(decoded->Find("TYPE")->value, "9");
  EXPECT_EQ(decoded->Find("WG")->value, "3");
  EXPECT_TRUE(decoded->payload == payload);
}

TEST_F(TagBlockBodyOverPty, ReceivedBodyComesThroughTheBlockTransfer) {
  const Bytes payload = Pattern(7000);
  const Bytes all = tag_peer::Body(FileFrame(payload));
  // The header announces the whole message, although just 8 of its bytes follow directly. Here
  // that is 32 + 7000 = 7032 bytes, of which 7024 go through the block transfer.
  Bytes headerPiece = tag_peer::Header(static_cast<uint32_t>(all.size()));
  headerPiece.insert(headerPiece.end(), all.begin(), all.begin() + 8);  // "FILSTO4P"
  const Bytes rest(all.begin() + 8, all.end());

  auto device = std::async(std::launch::async, [&] {
    // The header piece has to be on the line first: the engine learns from the protocol digit in
    // it that a block transfer follows.
    WriteToProgram(headerPiece);
    tmodem_peer::SenderOptions options;
    options.hangUp = [this] { m_pty.CloseMaster(); };
    return tmodem_peer::RunSender(m_pty.MasterFd(), rest, options);
  });
  TTAG_FILE file("FILSTO", &m_port, &m_status, nullptr);
  TSTRING pending, command;
  int length = 0;
  char text[TTAG_RESULT_TEXT_SIZE] = {};
  ASSERT_EQ(ReceiveTaggedHeader(text, &pending, &command, &length, &m_port, nullptr), TTAG_OK) << text;
  // The length still counts from the start of the message, so 7032 - 6 = 7026 is passed, including
  // the "4P" that came with the header piece.
  EXPECT_EQ(file.ReceiveAndLoad(&pending, text, length - 6), TTAG_OK) << text;
  const tmodem_peer::SenderResult peer = device.get();
  EXPECT_TRUE(peer.completed) << peer.note;
  EXPECT_STREQ(text, "Successfully received TTag data");
  EXPECT_EQ(file.m_nProtocol, 4);
  EXPECT_EQ(Str(*file.m_pFile), "a.bin");
  EXPECT_EQ(file.m_nWg, 3);
  EXPECT_TRUE(Str(*file.Data()) == AsString(payload));
}

}  // namespace
