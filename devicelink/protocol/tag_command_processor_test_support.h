// Test doubles of the tag command processor's tests: consumers that record which slot got which tag (and can
// refuse, throw or fill the tag for a reply), a status that records transfer types and log lines, and a splitter of
// the frames a port received.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/handler/reader_device_event_processor.h"
#include "devicelink/handler/transfer_status.h"
#include "devicelink/image/ttag_image.h"
#include "devicelink/protocol/tag_classes.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/strings/tstring.h"

namespace tagtest {

struct Call {
  std::string slot;
  std::string command;
  std::string payload;
  std::string cid, aid;
  bool classOk = false;  // the tag was of the class that takes its command
};

// Copies by the stored size, so zero bytes inside the string survive. A null string and an empty
// one both give "", so a recorded Call can't tell a missing payload from an empty one.
inline std::string Text(const TSTRING* s) {
  return s != nullptr ? std::string(s->buffer, s->size) : std::string();
}

// True when the tag is of the class that takes the command.
inline bool IsClassOf(const TTAG* tag, const std::string& command) {
  // Folds a..z to upper case on a copy, so "imgshp" is matched as "IMGSHP" while the recorded
  // command keeps its own spelling.
  std::string c = command;
  for (char& ch : c) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  // Must come before the "TPL" test, because every name starting with "TPLSH" also starts with
  // "TPL" and would be checked against the wrong class. Only the exact name "TPLSHC" needs the
  // command class; a longer or different ending needs the data class.
  if (c.rfind("TPLSH", 0) == 0)
    return c == "TPLSHC" ? dynamic_cast<const TTAG_SCRIPT_HOST_COMMAND*>(tag) != nullptr
                         : dynamic_cast<const TTAG_SCRIPT_HOST_DATA*>(tag) != nullptr;
  if (c.rfind("TPL", 0) == 0) return dynamic_cast<const TTAG_SCRIPT*>(tag) != nullptr;
  if (c == "IMGSHP") return dynamic_cast<const TTAG_IMAGE*>(tag) != nullptr;
  if (c == "DECRES" || c == "DECACK" || c == "MSGGET") return dynamic_cast<const TTAG_DECODE_RESULT*>(tag) != nullptr;
  if (c.rfind("FIL", 0) == 0) return dynamic_cast<const TTAG_FILE*>(tag) != nullptr;
  if (c.rfind("APP", 0) == 0 || c.rfind("BOT", 0) == 0 || c.rfind("FLS", 0) == 0)
    return dynamic_cast<const TTAG_READER_CODE*>(tag) != nullptr;
  if (c == "GETSYS" || c == "SYSINF") return dynamic_cast<const TTAG_SYSTEM_INFORMATION*>(tag) != nullptr;
  // Searched anywhere in the name, not only at its start, so the prefix tests above win when a
  // name would fit both.
  if (c.find("MNU") != std::string::npos || c.find("NMN") != std::string::npos)
    return dynamic_cast<const TTAG_MENU_COMMAND*>(tag) != nullptr;
  if (c == "ACTSTA") return dynamic_cast<const TTAG_ACTIVITY_STATUS*>(tag) != nullptr;
  // A command that matches no rule counts as a mismatch whatever the tag's class, so a new command
  // needs a rule here before classOk can be true for it.
  return false;
}

// One object stands in for all seven consumer interfaces, so calls holds the order of deliveries
// across them. The tag overrides pass a fixed slot label to Take, which records the call; tests
// tell by that label which entry point was chosen, so a label must stay unique.
class Consumers final : public TTAG_IMAGE_POST_TRANSFER_PROCESSOR,
                        public TTAG_SCRIPT_POST_TRANSFER_PROCESSOR,
                        public TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR,
                        public TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR,
                        public TTAG_FILE_POST_TRANSFER_PROCESSOR,
                        public TTAG_CODE_POST_TRANSFER_PROCESSOR,
                        public READER_DEVICE_EVENT_PROCESSOR {
 public:
  std::vector<Call> calls;
  std::vector<int> triggers;
  std::vector<std::string> unrecognized;
  bool refuse = false;   // answer 12, as an application that could not take the message
  bool fail = false;     // throw, as an application callback that failed
  std::string fillWith;  // payload put into the tag, as a consumer answering a request
  bool keep = false;     // keep a copy of the tag's file parameters (FILSTO)
  // Replaced at each file tag while keep is set, so it holds the parameters of the latest one; it
  // stays null until then.
  std::unique_ptr<TTAG_FILE> kept;

  void ProcessImage(int* r, char* m, TTAG* t) override { Take("image0", r, m, t); }
  // There is no tag here, so command, cid and aid stay empty, classOk is set outright, and
  // fillWith and keep have no effect. Refusal and failure still work through Answer.
  void ProcessTextMessage(int* r, char*, TSTRING* text) override {
    Call call;
    call.slot = "image1";
    call.payload = Text(text);
    call.classOk = true;
    calls.push_back(call);
    Answer(r);
  }
  void ProcessDecodeResult(int* r, char* m, TTAG* t) override { Take("image2", r, m, t); }
  void ProcessDecodeAck(int* r, char* m, TTAG* t) override { Take("image3", r, m, t); }
  void ProcessSystemInformationRequest(int* r, char* m, TTAG* t) override { Take("image4", r, m, t); }
  void ProcessSystemInformation(int* r, char* m, TTAG* t) override { Take("image5", r, m, t); }
  void ProcessMenuCommand(int* r, char* m, TTAG* t) override { Take("image6", r, m, t); }
  void ProcessMenuResponse(int* r, char* m, TTAG* t) override { Take("image7", r, m, t); }
  void ProcessNonMenuCommand(int* r, char* m, TTAG* t) override { Take("image8", r, m, t); }
  void ProcessNonMenuResponse(int* r, char* m, TTAG* t) override { Take("image9", r, m, t); }
  void ProcessActivityStatus(int* r, char* m, TTAG* t) override { Take("image10", r, m, t); }
  void ProcessStoreScriptMessage(int* r, char* m, TTAG* t) override { Take("script0", r, m, t); }
  void ProcessRetrieveScriptMessage(int* r, char* m, TTAG* t) override { Take("script1", r, m, t); }
  void ProcessListScriptMessages(int* r, char* m, TTAG* t) override { Take("script2", r, m, t); }
  void ProcessStoreScriptSession(int* r, char* m, TTAG* t) override { Take("script3", r, m, t); }
  void ProcessRetrieveScriptSession(int* r, char* m, TTAG* t) override { Take("script4", r, m, t); }
  void ProcessListScriptSessions(int* r, char* m, TTAG* t) override { Take("script5", r, m, t); }
  void ProcessScriptHostCommand(int* r, char* m, TTAG* t) override { Take("hostcommand", r, m, t); }
  void ProcessScriptHostData(int* r, char* m, TTAG* t) override { Take("hostdata", r, m, t); }
  void ProcessStoreFile(int* r, char* m, TTAG* t) override { Take("file0", r, m, t); }
  void ProcessRetrieveFile(int* r, char* m, TTAG* t) override { Take("file1", r, m, t); }
  void ProcessApplicationCode(int* r, char* m, TTAG* t) override { Take("code0", r, m, t); }
  void ProcessRetrieveApplicationCode(int* r, char* m, TTAG* t) override { Take("code1", r, m, t); }
  void ProcessBootCode(int* r, char* m, TTAG* t) override { Take("code2", r, m, t); }
  void ProcessRetrieveBootCode(int* r, char* m, TTAG* t) override { Take("code3", r, m, t); }
  void ProcessStoreFlashImage(int* r, char* m, TTAG* t) override { Take("code4", r, m, t); }
  void ProcessRetrieveFlashImage(int* r, char* m, TTAG* t) override { Take("code5", r, m, t); }
  void OnTriggerEvent(int value) override { triggers.push_back(value); }
  void OnUnrecognizedCommand(const char* name) override { unrecognized.emplace_back(name); }

 private:
  // Needs a non-null tag. The order matters: record what arrived, then alter the tag, then answer,
  // since Answer may throw.
  void Take(const char* slot, int* result, char* /*message*/, TTAG* tag) {
    Call call;
    call.slot = slot;
    call.command = Text(tag->GetCommand());
    call.payload = Text(tag->GetPayload());
    call.classOk = IsClassOf(tag, call.command);
    // Other tag classes leave cid and aid empty.
    if (auto* decode = dynamic_cast<TTAG_DECODE_RESULT*>(tag)) {
      call.cid = Text(decode->m_pCid.get());
      call.aid = Text(decode->m_pAid.get());
    }
    if (keep) {
      if (auto* file = dynamic_cast<TTAG_FILE*>(tag)) {
        kept = std::make_unique<TTAG_FILE>("FILSTO", nullptr, nullptr, nullptr);
        kept->CopyParameters(file);
      }
    }
    // Stored before Answer, so a call that is refused or throws still shows up in calls.
    calls.push_back(call);
    // The recorded payload was read earlier and keeps the incoming text. A tag without a payload
    // string is left alone, and the fill happens even when the call is then refused or fails.
    if (!fillWith.empty() && tag->GetPayload() != nullptr) tag->GetPayload()->Copy(fillWith.c_str());
    Answer(result);
  }
  // fail wins over refuse: with both set the exception leaves *result unwritten. With neither set
  // *result also keeps the value the caller gave it.
  void Answer(int* result) {
    if (fail) throw std::runtime_error("application failed");
    if (refuse) *result = 12;
  }
};

class RecordingStatus final : public TTRANSFER_STATUS {
 public:
  std::vector<int> types;
  std::vector<std::string> logs;
  using TTRANSFER_STATUS::StartTransfer;
  // Reads the transfer type at the moment of the call, so the type has to be set before the
  // transfer is started; the name is ignored.
  void StartTransfer(TWSTRING* /*name*/) override { types.push_back(GetTransferType()); }
  void LogMessage(TSTRING* text) override { logs.push_back(Text(text)); }
};

struct SentFrame {
  std::string command;
  std::string parameters;  // from the protocol number up to GS
  std::string payload;
};

// Splits the bytes a device received into frames; stops at the first one that does not fit.
inline std::vector<SentFrame> SplitFrames(const std::string& bytes) {
  std::vector<SentFrame> frames;
  std::size_t at = 0;
  // A frame opens with 0x16 0xFE, four length bytes and a CR, 7 bytes in all. Requiring 13 leaves
  // room for the six-character command and keeps the fixed indexes in range.
  while (at + 13 <= bytes.size() && bytes[at] == '\x16' && bytes[at + 1] == '\xFE' && bytes[at + 6] == '\r') {
    uint32_t length = 0;
    // Lowest byte first: 0x0A 0x01 0x00 0x00 gives 10 + 256 = 266. The unsigned char cast stops
    // bytes from 0x80 up being sign-extended into the higher bits.
    for (int i = 0; i < 4; ++i) length |= uint32_t{static_cast<unsigned char>(bytes[at + 2 + i])} << (8 * i);
    // The length excludes the 7 opening bytes. A frame cut short is dropped, while those before it
    // are still returned.
    if (at + 7 + length > bytes.size()) break;
    const std::string body = bytes.substr(at + 7, length);
    SentFrame frame;
    frame.command = body.substr(0, 6);
    // The first GS after the command divides the body, so later ones stay in the payload.
    // "IMGSHPxy", GS, "ab" gives parameters "xy" and payload "ab"; without a GS everything after
    // the command is parameters.
    const std::size_t gs = body.find('\x1D', 6);
    frame.parameters = body.substr(6, gs == std::string::npos ? std::string::npos : gs - 6);
    if (gs != std::string::npos) frame.payload = body.substr(gs + 1);
    frames.push_back(frame);
    // A body of 12 bytes moves the start on by 19, to where the next 0x16 is expected.
    at += 7 + length;
  }
  return frames;
}

}  // namespace tagtest
