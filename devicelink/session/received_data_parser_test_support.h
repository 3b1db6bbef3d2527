// Test doubles of the received-data parser's tests, fuzz target and benchmark: a port that plays a script of byte
// chunks and silences without ever blocking, and a sink that records what the parser delivered (optionally handing
// tagged messages to a real tag processor on the same port).
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/handler/transfer_status.h"
#include "devicelink/image/ttag_image.h"
#include "devicelink/protocol/inert_communication_handler.h"
#include "devicelink/protocol/tag_command_processor.h"
#include "devicelink/session/received_data_parser.h"
#include "devicelink/strings/tstring.h"

namespace rxtest {

// Each chunk arrives whole and one read never returns bytes of two chunks. A silence entry makes the next read
// that waits return nothing (a read without a wait leaves it in place: the line is quiet, not yet silent). Purging
// drops what has arrived: the bytes up to the next silence.
class CScriptedPort final : public CInertCommunicationHandler {
 public:
  void Add(const std::string& bytes) {
    if (!bytes.empty()) m_script.push_back({false, bytes});
  }
  void Silence() { m_script.push_back({true, {}}); }
  void SetOpen(bool open) { m_bOpen = open; }
  [[nodiscard]] bool Empty() const { return m_script.empty(); }
  [[nodiscard]] const std::string& Written() const { return m_written; }
  unsigned long long silentMs = 0;
  int purges = 0;

  int IsOpen() override { return m_bOpen ? 1 : 0; }
  unsigned Read(unsigned char* buffer, unsigned count, unsigned timeoutMs) override {
    if (!m_bOpen || count == 0) return 0;
    if (m_script.empty() || m_script.front().silence) {
      if (timeoutMs == 0) return 0;
      silentMs += timeoutMs;
      if (!m_script.empty()) m_script.pop_front();
      return 0;
    }
    Entry& front = m_script.front();
    const unsigned n = static_cast<unsigned>(std::min<std::size_t>(count, front.bytes.size() - m_nOffset));
    std::copy_n(front.bytes.data() + m_nOffset, n, reinterpret_cast<char*>(buffer));
    m_nOffset += n;
    if (m_nOffset == front.bytes.size()) {
      m_script.pop_front();
      m_nOffset = 0;
    }
    return n;
  }
  // As a timed-out serial read: as many bytes as arrived, up to count, possibly from several chunks.
  int ReadString(TSTRING* out, unsigned count, unsigned timeoutMs) override {
    if (out == nullptr || !m_bOpen) return 0;
    out->SetSize(0);
    std::vector<unsigned char> chunk(count + 1u);
    while (out->size < count) {
      const unsigned n = Read(chunk.data(), count - out->size, timeoutMs);
      if (n == 0) break;
      out->Append(reinterpret_cast<const char*>(chunk.data()), n);
    }
    return 1;
  }
  int Write(TSTRING* data, int offset, int length, bool) override {
    if (data == nullptr || offset < 0 || length < 0) return 0;
    m_written.append(data->buffer + offset, static_cast<std::size_t>(length));
    return 1;
  }
  int WriteString(TSTRING* data) override { return data ? Write(data, 0, static_cast<int>(data->size), false) : 0; }
  int WaitAndPurgeInput(unsigned) override {
    ++purges;
    while (!m_script.empty() && !m_script.front().silence) m_script.pop_front();
    m_nOffset = 0;
    return 1;
  }

 private:
  struct Entry {
    bool silence;
    std::string bytes;
  };
  std::deque<Entry> m_script;
  std::size_t m_nOffset = 0;
  bool m_bOpen = true;
  std::string m_written;
};

struct Image {
  int status = 0;
  std::string text;
  int width = 0, height = 0, format = 0;
  std::string data;
};

class CRecordingSink : public CReceivedDataParserSink, public TTAG_IMAGE_POST_TRANSFER_PROCESSOR {
 public:
  std::vector<std::string> texts;
  std::vector<Image> images;
  std::vector<std::string> frames;       // what the parser handed over as a tagged start
  std::vector<std::string> tagMessages;  // what the tag processor delivered as text messages
  std::vector<int> tagResults;
  int rawImagesEnded = 0;
  // When set, tagged starts go on to this processor, which reads the rest from the port.
  TTAG_COMMAND_PROCESSOR* processor = nullptr;

  void OnReceivedText(TSTRING* text) override { texts.emplace_back(text->buffer, text->size); }
  void OnReceivedImage(TTAG_IMAGE* image, int status, const char* text) override {
    Image i;
    i.status = status;
    i.text = text != nullptr ? text : "";
    i.width = image->m_nWidth;
    i.height = image->m_nHeight;
    i.format = image->m_nFormat;
    if (image->m_pImageData) i.data.assign(image->m_pImageData->buffer, image->m_pImageData->size);
    images.push_back(i);
  }
  void OnTaggedFrame(const char* data, int length) override {
    frames.emplace_back(data, static_cast<std::size_t>(length));
    if (processor == nullptr) return;
    char result[TTAG_RESULT_TEXT_SIZE] = {};
    tagResults.push_back(processor->ProcessReceivedCommand(result, data, length));
  }
  void OnRawImageEnded() override { ++rawImagesEnded; }
  // Slot 1 of the processor's image consumer: VRFRES and the like.
  void ProcessTextMessage(int* result, char*, TSTRING* text) override {
    tagMessages.emplace_back(text->buffer, text->size);
    *result = 1;
  }

  [[nodiscard]] std::string AllText() const {
    std::string all;
    for (const auto& t : texts) all += t;
    return all;
  }
};

// A parser, its port, sink and a tag processor that delivers into the sink.
struct Rig {
  CScriptedPort port;
  CRecordingSink sink;
  TTRANSFER_STATUS status;
  TTAG_COMMAND_PROCESSOR processor{&port,   &status, nullptr, &sink,   nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr};
  CReceivedDataParser parser{&port, &status, &sink};

  Rig() {
    port.m_headerReadTimeoutMs = 1;
    port.m_dataReadTimeoutMs = 1;
    sink.processor = &processor;
  }
  // Calls the parser over the port until the script is used up (each call ends at a silence).
  void Drain(int maxCalls = 1000) {
    for (int i = 0; i < maxCalls && !port.Empty(); ++i) parser.ProcessReceivedData(nullptr, true);
  }
};

}  // namespace rxtest
