// TTAG_COMMAND_PROCESSOR: the receive direction (dispatch of received tagged messages and the access-code machines).
#include "devicelink/protocol/tag_command_processor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/handler/reader_device_event_processor.h"
#include "devicelink/handler/transfer_status.h"
#include "devicelink/image/ttag_image.h"
#include "devicelink/protocol/tag_classes.h"
#include "devicelink/protocol/tag_command_processor_internal.h"
#include "devicelink/protocol/tag_command_processor_tags.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/strings/tstring.h"

namespace {

// What the processor does with a command once its tag is loaded.
enum class Kind {
  Script,
  HostCommand,
  HostData,
  Image,
  // Trigger, MessageGet, BootMode, FlashMode and VerifyResult each have a receive path of their
  // own in Dispatch; the other kinds share ReceiveTagged.
  Trigger,
  MessageGet,
  Decode,
  File,
  Code,
  BootMode,
  FlashMode,
  System,
  Menu,
  Activity,
  VerifyResult,
};

// The answer to the device after delivery.
enum class Answer {
  None,
  SendBack,       // the request tag, filled by its consumer, goes back unchanged in name
  RenamedReply,   // the tag goes back under the reply name
  MenuReply,      // the tag goes back under the reply name when CMDRSPREQ asks for it
  BootStore,      // BOTCOD/BOTSTO: only in boot store mode
  BootRetrieve,   // BOTRET: only in boot retrieve mode; boot store mode is entered and the code sent as BOTCOD
  FlashStore,     // FLSSTO: only in flash store mode
  FlashRetrieve,  // FLSRET: only in flash retrieve mode; flash store mode is entered and the image sent as FLSSTO
};

// One row holds what ReceiveTagged needs to know about a command, so a new command of an existing
// kind is mostly a new row. The strings are literals and stay valid for the whole run.
struct Route {
  const char* command;
  int type;  // transfer type, 0 for none
  Kind kind;
  // Picks the consumer method inside Deliver. Image, Decode, System, Menu and Activity share one
  // switch there, so their slots form a single numbering (0, 2 to 10) and must not overlap.
  int slot;
  Answer answer;
  // Must be set for RenamedReply, MenuReply, BootRetrieve and FlashRetrieve, because AnswerAs
  // copies it into the tag without a check.
  const char* reply;
  bool request;      // a failed load or a refusing consumer gives 10005
  bool intoPayload;  // with no body bytes pending, the body goes straight into the tag's payload buffer
};

// In the order the commands are compared.
constexpr Route kRoutes[] = {
    {"TPLSMS", 7, Kind::Script, 0, Answer::None, nullptr, false, false},
    {"TPLRMS", 8, Kind::Script, 1, Answer::SendBack, nullptr, true, false},
    {"TPLLMS", 9, Kind::Script, 2, Answer::None, nullptr, false, false},
    {"TPLSES", 7, Kind::Script, 3, Answer::None, nullptr, false, false},
    {"TPLRES", 8, Kind::Script, 4, Answer::SendBack, nullptr, true, false},
    {"TPLLES", 9, Kind::Script, 5, Answer::None, nullptr, false, false},
    {"TPLSHC", 10, Kind::HostCommand, 0, Answer::None, nullptr, false, false},
    {"TPLSHD", 11, Kind::HostData, 0, Answer::None, nullptr, false, false},
    {"IMGSHP", 5, Kind::Image, 0, Answer::None, nullptr, false, true},
    {"TRGEVT", 0, Kind::Trigger, 0, Answer::None, nullptr, false, false},
    {"MSGGET", 0, Kind::MessageGet, 2, Answer::None, nullptr, false, false},
    {"DECRES", 18, Kind::Decode, 2, Answer::None, nullptr, false, false},
    {"DECACK", 20, Kind::Decode, 3, Answer::None, nullptr, false, false},
    {"FILSTO", 12, Kind::File, 0, Answer::None, nullptr, false, false},
    {"FILRET", 13, Kind::File, 1, Answer::RenamedReply, "FILSTO", true, false},
    {"APPCOD", 1, Kind::Code, 0, Answer::None, nullptr, false, true},
    {"APPSTO", 1, Kind::Code, 0, Answer::None, nullptr, false, true},
    {"APPRET", 2, Kind::Code, 1, Answer::RenamedReply, "APPCOD", true, false},
    {"BOTCOD", 3, Kind::Code, 2, Answer::BootStore, nullptr, false, true},
    {"BOTSTO", 3, Kind::Code, 2, Answer::BootStore, nullptr, false, true},
    {"BOTRET", 4, Kind::Code, 3, Answer::BootRetrieve, "BOTCOD", true, false},
    {"BOTMOD", 0, Kind::BootMode, 0, Answer::None, nullptr, false, false},
    {"FLSSTO", 15, Kind::Code, 4, Answer::FlashStore, nullptr, false, true},
    {"FLSRET", 15, Kind::Code, 5, Answer::FlashRetrieve, "FLSSTO", true, false},
    {"FLSMOD", 0, Kind::FlashMode, 0, Answer::None, nullptr, false, false},
    {"GETSYS", 22, Kind::System, 4, Answer::RenamedReply, "SYSINF", false, false},
    {"SYSINF", 24, Kind::System, 5, Answer::None, nullptr, false, false},
    {"MNUCMD", 26, Kind::Menu, 6, Answer::MenuReply, "MNURSP", false, false},
    {"MNURSP", 28, Kind::Menu, 7, Answer::None, nullptr, false, false},
    {"NMNCMD", 30, Kind::Menu, 8, Answer::MenuReply, "NMNRSP", false, false},
    {"NMNRSP", 32, Kind::Menu, 9, Answer::None, nullptr, false, false},
    {"ACTSTA", 34, Kind::Activity, 10, Answer::None, nullptr, false, false},
    {"VRFRES", 0, Kind::VerifyResult, 1, Answer::None, nullptr, false, false},
    {"VRFRFM", 0, Kind::VerifyResult, 1, Answer::None, nullptr, false, false},
    {"VRFUNC", 0, Kind::VerifyResult, 1, Answer::None, nullptr, false, false},
};

// The raw body of a verification result is read into a buffer of at least this size.
constexpr unsigned kVerifyBufferSize = 6144;

// MSGGET body: CID at 4, AID at 5 and 6, GS at 7, the decoded data from 8.
constexpr unsigned kMessageGetCid = 4;
// These offsets count from the first byte after the command name, since the pending buffer holds
// the body alone.
constexpr unsigned kMessageGetAid = 5;
constexpr unsigned kMessageGetGs = 7;
// A body of 8 bytes is the shortest one ReceiveMessageGet takes and carries no decoded data; a
// body of 20 bytes carries 12.
constexpr unsigned kMessageGetData = 8;

// Just the received side is folded to upper case, so tplsms matches TPLSMS but a lower-case name
// in the table would match nothing. The folding covers ASCII letters and does not depend on the
// locale.
bool SameCommand(const TSTRING& command, const char* name) {
  // The length is checked first because the loop reads a fixed number of bytes from the buffer.
  if (command.size != TTAG_COMMAND_LENGTH) return false;
  for (unsigned i = 0; i < TTAG_COMMAND_LENGTH; ++i) {
    auto a = static_cast<unsigned char>(command.buffer[i]);
    if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 'a' + 'A');
    if (a != static_cast<unsigned char>(name[i])) return false;
  }
  return true;
}

// The bytes are overwritten before the size is set to 0, because afterwards it is no longer known
// how many there were.
void Wipe(TSTRING* s) {
  if (s->size > 0) std::memset(s->buffer, 0, s->size);
  s->SetSize(0);
}

// Returns the first match, or null for an unknown command, which sends Dispatch to
// ReceiveUnrecognized. The pointer refers to the static table, so Received can hold it without
// owning it.
const Route* FindRoute(const TSTRING& command) {
  for (const Route& route : kRoutes)
    if (SameCommand(command, route.command)) return &route;
  return nullptr;
}

// An access code matches only byte for byte; an empty code (not configured) never matches.
bool IsCode(const TSTRING& value, const std::string& code) {
  // The sizes are compared before memcmp runs, so it reads no further than either string reaches.
  return !code.empty() && value.size == code.size() && std::memcmp(value.buffer, code.data(), code.size()) == 0;
}

// One step of an access-code machine, used for boot and flash alike. From NONE the enter code
// gives ENTERED, then the store code gives STORE or the retrieve code RETRIEVE. A wrong code at
// either step leads back to NONE, so the sequence has to start again.
int NextMode(int mode, const TSTRING& value, const std::string& enter, const std::string& store,
             const std::string& retrieve) {
  switch (mode) {
    case TTAG_MODE_NONE:
      return IsCode(value, enter) ? TTAG_MODE_ENTERED : TTAG_MODE_NONE;
    case TTAG_MODE_ENTERED:
      // The store code is compared first, so if both codes were configured alike the result would
      // be store mode.
      if (IsCode(value, store)) return TTAG_MODE_STORE;
      if (IsCode(value, retrieve)) return TTAG_MODE_RETRIEVE;
      return TTAG_MODE_NONE;
    // In store or retrieve mode a further code ends the mode, even when it is the enter code; that
    // one has to be sent again to begin.
    default:
      return TTAG_MODE_NONE;
  }
}

}  // namespace

// One received message on its way through the processor.
struct TTAG_COMMAND_PROCESSOR::Received {
  // The caller's result text. It can be null, so Deliver and NoteRefused test it before they read
  // it.
  char* text;
  // Points to the local buffer of ProcessReceivedCommand, so a Received must not outlive that
  // call. At first it holds the body bytes that came along with the header.
  TSTRING* pending;
  TSTRING command;    // as received (letter case kept)
  int remaining = 0;  // body bytes after the command name
  // Stays null for an unrecognized command, which NoteRefused allows for.
  const Route* route = nullptr;
};

// The consumer pointers may be null; each use tests its pointer first, and a message without a
// consumer does not count as refused. The access codes are fetched once here, not for each
// message.
TTAG_COMMAND_PROCESSOR::TTAG_COMMAND_PROCESSOR(
    CCommunicationHandler* communicationHandler, TTRANSFER_STATUS* transferStatus, TCOMMAND_HANDLER* commandHandler,
    TTAG_IMAGE_POST_TRANSFER_PROCESSOR* imageProcessor, TTAG_SCRIPT_POST_TRANSFER_PROCESSOR* scriptProcessor,
    TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR* scriptHostCommandProcessor,
    TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR* scriptHostDataProcessor,
    READER_DEVICE_EVENT_PROCESSOR* readerEventProcessor, TTAG_FILE_POST_TRANSFER_PROCESSOR* fileProcessor,
    TTAG_CODE_POST_TRANSFER_PROCESSOR* codeProcessor)
    : m_pCommunicationHandler(communicationHandler),
      m_pTransferStatus(transferStatus),
      m_pCommandHandler(commandHandler),
      m_pImageProcessor(imageProcessor),
      m_pFileProcessor(fileProcessor),
      m_pScriptProcessor(scriptProcessor),
      m_pScriptHostCommandProcessor(scriptHostCommandProcessor),
      m_pScriptHostDataProcessor(scriptHostDataProcessor),
      m_pReaderEventProcessor(readerEventProcessor),
      m_pCodeProcessor(codeProcessor),
      m_pHeaderLog(std::make_unique<TSTRING>(7)),
      m_accessCodes(GetDeviceAccessCodes()) {}

TTAG_COMMAND_PROCESSOR::~TTAG_COMMAND_PROCESSOR() = default;

bool TTAG_COMMAND_PROCESSOR::WasDelivered(int result) {
  return TagResultContinues(result);
}

// Null text counts as empty. strlen stops at the first zero byte, so a message with binary content
// needs the overload that takes a length. The cap keeps the conversion to int from overflowing.
int TTAG_COMMAND_PROCESSOR::ProcessReceivedCommand(char* resultText, const char* text) {
  const auto length = text != nullptr ? std::strlen(text) : 0;
  return ProcessReceivedCommand(resultText, text, static_cast<int>(std::min<std::size_t>(length, INT32_MAX)));
}

// Reads the header, hands the body to Dispatch and then updates the boot mode. The last step also
// runs when the header failed, so a broken message ends a boot mode that was entered before it.
int TTAG_COMMAND_PROCESSOR::ProcessReceivedCommand(char* resultText, const char* data, int length) {
  tagprocessor::Operation operation(m_pTransferStatus);
  // One byte more than the data is reserved. Null data or a length of zero or less starts with an
  // empty buffer instead of failing here.
  TSTRING pending(data != nullptr && length > 0 ? static_cast<unsigned>(length) + 1 : 16u);
  if (data != nullptr && length > 0) pending.Copy(data, static_cast<unsigned>(length));
  TSTRING command(16);
  int frameLength = -1;
  int result =
      ReceiveTaggedHeader(resultText, &pending, &command, &frameLength, m_pCommunicationHandler, m_pHeaderLog.get());
  if (result == TTAG_OK) result = Dispatch(resultText, &pending, command, frameLength);
  // A boot-mode step must be followed directly by the next one: any other message ends the mode.
  if (m_nBootMode == m_nPreviousBootMode) m_nBootMode = TTAG_MODE_NONE;
  // For example, the enter code moves the mode from NONE to ENTERED; the two values differ, so it
  // stays and is remembered. If the next message leaves it at ENTERED, they are equal and the mode
  // falls back to NONE. The flash mode has no such step here and outlasts messages in between.
  m_nPreviousBootMode = m_nBootMode;
  return result;
}

int TTAG_COMMAND_PROCESSOR::Dispatch(char* resultText, TSTRING* pending, const TSTRING& command, int length) {
  Received in{resultText, pending, TSTRING(command.buffer, command.size)};
  // The frame length counts the command name as well: a length of 20 with a six-letter name leaves
  // a body of 14. The cast keeps the subtraction signed.
  in.remaining = length - static_cast<int>(TTAG_COMMAND_LENGTH);
  // Bytes beyond this message are not part of it.
  if (pending->size > static_cast<unsigned>(in.remaining)) pending->SetSize(static_cast<unsigned>(in.remaining));
  in.route = FindRoute(command);
  if (in.route == nullptr) return ReceiveUnrecognized(in);
  switch (in.route->kind) {
    case Kind::Trigger:
      return ReceiveTrigger(in);
    case Kind::MessageGet:
      return ReceiveMessageGet(in);
    case Kind::BootMode:
      return ReceiveAccessCode(in, false);
    case Kind::FlashMode:
      return ReceiveAccessCode(in, true);
    case Kind::VerifyResult:
      return ReceiveVerifyResult(in);
    default:
      return ReceiveTagged(in);
  }
}

// The kind travels as an int because Kind is local to this source file. The tag gets the command
// as received, so its letter case is kept until AnswerAs replaces the name.
std::unique_ptr<TTAG> TTAG_COMMAND_PROCESSOR::MakeTag(int kind, const char* command) const {
  CCommunicationHandler* port = m_pCommunicationHandler;
  TTRANSFER_STATUS* status = m_pTransferStatus;
  TCOMMAND_HANDLER* handler = m_pCommandHandler;
  switch (static_cast<Kind>(kind)) {
    case Kind::Script:
      return std::make_unique<TTAG_SCRIPT>(command, port, status, handler);
    case Kind::HostCommand:
      return std::make_unique<TTAG_SCRIPT_HOST_COMMAND>(command, port, status, handler);
    case Kind::HostData:
      return std::make_unique<TTAG_SCRIPT_HOST_DATA>(command, port, status, handler);
    case Kind::Image:
      return std::make_unique<TTAG_IMAGE>(command, port, status, handler);
    case Kind::Decode:
    case Kind::MessageGet:
      return std::make_unique<TTAG_DECODE_RESULT>(command, port, status, handler);
    case Kind::File:
      return std::make_unique<TTAG_FILE>(command, port, status, handler);
    case Kind::Code:
      return std::make_unique<TTAG_READER_CODE>(command, port, status, handler);
    case Kind::System:
      return std::make_unique<TTAG_SYSTEM_INFORMATION>(command, port, status, handler);
    // Kind::Menu has to give a TTAG_MENU_COMMAND, because ReceiveTagged casts to that class
    // without a check.
    case Kind::Menu:
      return std::make_unique<TTAG_MENU_COMMAND>(command, port, status, handler);
    case Kind::Activity:
      return std::make_unique<TTAG_ACTIVITY_STATUS>(command, port, status, handler);
    default:
      return std::make_unique<TTAG_NAMED>(command, port, status, handler);
  }
}

// The common path: receive and load the tag, check the access-code mode, let the consumer work on
// the tag, then answer with the same object. What the consumer fills in is therefore what goes
// back to the device.
int TTAG_COMMAND_PROCESSOR::ReceiveTagged(Received& in) {
  const Route& route = *in.route;
  // Lives until the function returns, so the consumer's work and the answer fall into the same
  // transfer as the reception.
  TransferScope transfer(m_pTransferStatus, route.type);
  std::unique_ptr<TTAG> tag = MakeTag(static_cast<int>(route.kind), in.command.buffer);
  // Null stands for reading straight into the payload. Body bytes that arrived with the header
  // would be lost that way, so an IMGSHP with even one pending byte goes through the pending
  // buffer.
  TSTRING* target = route.intoPayload && in.pending->size == 0 ? nullptr : in.pending;
  // The body is received before the mode is checked, so a code message that is about to be refused
  // has still been read from the line.
  int result = tag->ReceiveAndLoad(target, in.text, in.remaining);

  // Code messages count only inside the access-code mode that allows them; the mode ends with the message.
  bool allowed = true;
  switch (route.answer) {
    case Answer::BootStore:
      // The comparison has to come before the reset on the next line, which would otherwise make
      // every transfer look forbidden.
      allowed = m_nBootMode == TTAG_MODE_STORE;
      m_nBootMode = TTAG_MODE_NONE;
      break;
    case Answer::BootRetrieve:
      allowed = m_nBootMode == TTAG_MODE_RETRIEVE;
      m_nBootMode = TTAG_MODE_NONE;
      break;
    case Answer::FlashStore:
      allowed = m_nFlashMode == TTAG_MODE_STORE;
      m_nFlashMode = TTAG_MODE_NONE;
      break;
    case Answer::FlashRetrieve:
      allowed = m_nFlashMode == TTAG_MODE_RETRIEVE;
      m_nFlashMode = TTAG_MODE_NONE;
      break;
    default:
      break;
  }
  // A wrong mode is reported ahead of a failed load: result has not been looked at yet, so a
  // damaged code message outside its mode gives the mode error.
  if (!allowed) {
    tagprocessor::SetText(in.text, route.answer == Answer::FlashStore
                                       ? "Flash image refused: not in flash store mode\r\n"
                                       : "Code transfer refused: mode not entered\r\n");
    return route.answer == Answer::FlashStore ? TTAG_PROCESSOR_NOT_STORING : TTAG_PROCESSOR_OUTSIDE_MODE;
  }
  // Rows with request set turn any failure into one common result. GETSYS, MNUCMD and NMNCMD can
  // be answered too, but their flag is false, so the original result reaches the caller.
  if (!TagResultContinues(result)) return route.request ? TTAG_PROCESSOR_REQUEST_FAILED : result;

  // result goes in with the outcome of the load and may be overwritten by the consumer, which is
  // why it is tested again afterwards.
  Deliver(in, static_cast<int>(route.kind), route.slot, &result, tag.get());
  if (!TagResultContinues(result)) return route.request ? TTAG_PROCESSOR_REQUEST_FAILED : result;

  switch (route.answer) {
    case Answer::SendBack:
      return tag->Send(in.text, false);
    case Answer::RenamedReply:
      return AnswerAs(tag.get(), route.reply, in.text);
    case Answer::MenuReply:
      // The cast holds because the rows with MenuReply are all of Kind::Menu. With CMDRSPREQ at 0
      // nothing is sent and the consumer's result is returned.
      return static_cast<TTAG_MENU_COMMAND*>(tag.get())->m_nCmdRspReq != 0 ? AnswerAs(tag.get(), route.reply, in.text)
                                                                           : result;
    case Answer::BootRetrieve:
    case Answer::FlashRetrieve: {
      char modeText[TTAG_RESULT_TEXT_SIZE] = {};
      // Store mode has to be entered before the code is sent; if that fails, nothing is sent. The
      // separate text buffer leaves the caller's text alone unless there is a failure to report.
      if (!EnterMode(modeText, route.answer == Answer::FlashRetrieve, false)) {
        tagprocessor::SetText(in.text, modeText);
        return TTAG_PROCESSOR_MODE_FAILED;
      }
      return AnswerAs(tag.get(), route.reply, in.text);
    }
    default:
      return result;
  }
}

// Renames the tag in place, so a retrieved APPRET goes out as APPCOD with the parameters and
// payload its consumer gave it.
int TTAG_COMMAND_PROCESSOR::AnswerAs(TTAG* tag, const char* command, char* resultText) {
  tag->GetCommand()->Copy(command);
  return tag->Send(resultText, false);
}

// Chooses the consumer by kind and the method by slot. With no consumer installed, result keeps
// its incoming value and nothing is logged. Both callers pass in a tag they own and go on using
// it, or drop it, after the call.
void TTAG_COMMAND_PROCESSOR::Deliver(Received& in, int kind, int slot, int* result, TTAG* tag) {
  char* text = in.text;
  // A copy of the text from before the call lets NoteRefused see whether the consumer wrote a
  // message of its own.
  char before[TTAG_RESULT_TEXT_SIZE] = {};
  if (text != nullptr) std::snprintf(before, sizeof before, "%s", text);
  bool present = true;
  // An application consumer that throws has not taken the message; the exception ends here, on the worker.
  try {
    switch (static_cast<Kind>(kind)) {
      case Kind::Script:
        // The assignment inside the condition is intended: a missing processor leaves the switch
        // with present false, which keeps the refusal note below from being written.
        if (!(present = m_pScriptProcessor != nullptr)) break;
        switch (slot) {
          case 0:
            m_pScriptProcessor->ProcessStoreScriptMessage(result, text, tag);
            break;
          case 1:
            m_pScriptProcessor->ProcessRetrieveScriptMessage(result, text, tag);
            break;
          case 2:
            m_pScriptProcessor->ProcessListScriptMessages(result, text, tag);
            break;
          case 3:
            m_pScriptProcessor->ProcessStoreScriptSession(result, text, tag);
            break;
          case 4:
            m_pScriptProcessor->ProcessRetrieveScriptSession(result, text, tag);
            break;
          // Slot 5, TPLLES.
          default:
            m_pScriptProcessor->ProcessListScriptSessions(result, text, tag);
            break;
        }
        break;
      case Kind::HostCommand:
        if ((present = m_pScriptHostCommandProcessor != nullptr))
          m_pScriptHostCommandProcessor->ProcessScriptHostCommand(result, text, tag);
        break;
      case Kind::HostData:
        if ((present = m_pScriptHostDataProcessor != nullptr))
          m_pScriptHostDataProcessor->ProcessScriptHostData(result, text, tag);
        break;
      case Kind::File:
        if (!(present = m_pFileProcessor != nullptr)) break;
        if (slot == 0)
          m_pFileProcessor->ProcessStoreFile(result, text, tag);
        else
          m_pFileProcessor->ProcessRetrieveFile(result, text, tag);
        break;
      case Kind::Code:
        if (!(present = m_pCodeProcessor != nullptr)) break;
        switch (slot) {
          case 0:
            m_pCodeProcessor->ProcessApplicationCode(result, text, tag);
            break;
          case 1:
            m_pCodeProcessor->ProcessRetrieveApplicationCode(result, text, tag);
            break;
          case 2:
            m_pCodeProcessor->ProcessBootCode(result, text, tag);
            break;
          case 3:
            m_pCodeProcessor->ProcessRetrieveBootCode(result, text, tag);
            break;
          case 4:
            m_pCodeProcessor->ProcessStoreFlashImage(result, text, tag);
            break;
          default:
            m_pCodeProcessor->ProcessRetrieveFlashImage(result, text, tag);
            break;
        }
        break;
      // Image, Decode, System, Menu and Activity all go to the image processor, told apart by slot
      // alone.
      default:
        if (!(present = m_pImageProcessor != nullptr)) break;
        switch (slot) {
          case 0:
            m_pImageProcessor->ProcessImage(result, text, tag);
            break;
          case 2:
            m_pImageProcessor->ProcessDecodeResult(result, text, tag);
            break;
          case 3:
            m_pImageProcessor->ProcessDecodeAck(result, text, tag);
            break;
          case 4:
            m_pImageProcessor->ProcessSystemInformationRequest(result, text, tag);
            break;
          case 5:
            m_pImageProcessor->ProcessSystemInformation(result, text, tag);
            break;
          case 6:
            m_pImageProcessor->ProcessMenuCommand(result, text, tag);
            break;
          case 7:
            m_pImageProcessor->ProcessMenuResponse(result, text, tag);
            break;
          case 8:
            m_pImageProcessor->ProcessNonMenuCommand(result, text, tag);
            break;
          case 9:
            m_pImageProcessor->ProcessNonMenuResponse(result, text, tag);
            break;
          // Slot 10, ACTSTA.
          default:
            m_pImageProcessor->ProcessActivityStatus(result, text, tag);
            break;
        }
        break;
    }
  } catch (...) {
    *result = TTAG_PROCESSOR_REFUSED;
  }
  // ReceiveTagged comes here only with a result that continues, and ReceiveMessageGet with
  // TTAG_OK, so a failing value at this point is the consumer's doing.
  if (present && !TagResultContinues(*result)) NoteRefused(in, before);
}

// A consumer that refused without a word of its own gets one; the refusal is logged either way.
void TTAG_COMMAND_PROCESSOR::NoteRefused(Received& in, const char* textBefore) {
  char line[TTAG_RESULT_TEXT_SIZE];
  std::snprintf(line, sizeof line, "Tagged command %.6s was not taken by the application\r\n",
                in.route != nullptr ? in.route->command : "");
  // An unchanged text means the consumer said nothing, so the standard line is put in; otherwise
  // its own words stay. A null textBefore means there is nothing to compare with and the line is
  // written in any case.
  if (in.text != nullptr && (textBefore == nullptr || std::strcmp(in.text, textBefore) == 0))
    tagprocessor::SetText(in.text, line);
  if (m_pTransferStatus != nullptr) {
    TSTRING message(line, true, false);
    m_pTransferStatus->LogMessage(&message);
  }
}

// For small tags where just the parameters matter: the payload position that LoadMessage reports
// is dropped. The port is used only when the header did not already bring the whole body.
int TTAG_COMMAND_PROCESSOR::ReceiveAndParse(TTAG* tag, Received& in) {
  if (in.pending->size < static_cast<unsigned>(in.remaining) && !tag->ReceiveBody(in.pending, in.text, in.remaining))
    return TTAG_TRANSFER_FAILED;
  char* payload = nullptr;
  int payloadLength = 0;
  return tag->LoadMessage(in.pending, &payload, &payloadLength);
}

int TTAG_COMMAND_PROCESSOR::ReceiveTrigger(Received& in) {
  TTAG_TRIGGER_EVENT tag(m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler, in.command.buffer);
  const int result = ReceiveAndParse(&tag, in);
  // The trigger was pulled whatever the message said about it.
  if (m_pReaderEventProcessor != nullptr) {
    try {
      m_pReaderEventProcessor->OnTriggerEvent(tag.m_nTrigger);
    } catch (...) {
      NoteRefused(in, nullptr);
      return TTAG_PROCESSOR_REFUSED;
    }
  }
  // The outcome of parsing is returned even though the event was raised, so a damaged trigger
  // message both raises the event and reports its failure.
  return result;
}

// Handles BOTMOD and FLSMOD, which have separate states and separate codes, so a boot code has no
// effect on the flash mode.
int TTAG_COMMAND_PROCESSOR::ReceiveAccessCode(Received& in, bool flash) {
  TTAG_ACCESS_CODE tag(in.command.buffer, m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  const int result = ReceiveAndParse(&tag, in);
  const TTAG_ACCESS_CODES& c = m_accessCodes;
  // A message that failed to load makes no step. For the boot mode that still ends the sequence,
  // because ProcessReceivedCommand sees an unchanged mode; the flash mode stays where it was.
  if (TagResultContinues(result)) {
    if (flash)
      m_nFlashMode = NextMode(m_nFlashMode, tag.m_password, c.flashEnter, c.flashStore, c.flashRetrieve);
    else
      m_nBootMode = NextMode(m_nBootMode, tag.m_password, c.bootEnter, c.bootStore, c.bootRetrieve);
  }
  // The code itself stays in no buffer once it was compared.
  Wipe(&tag.m_password);
  // The raw body held the code as well, so wiping the parsed copy alone would leave it in memory.
  Wipe(in.pending);
  return result;
}

// Fills pending up to the full body length for the two messages that are not parsed as tagged
// parameters. If the body is already complete the loop is skipped, so no port is needed then.
bool TTAG_COMMAND_PROCESSOR::ReadRest(Received& in) {
  const auto target = static_cast<unsigned>(in.remaining);
  // A negative setting counts as 0. The timeout applies to each read, so a body arriving in
  // several pieces may take longer in total.
  const unsigned timeout = m_pCommunicationHandler != nullptr
                               ? static_cast<unsigned>(std::max(m_pCommunicationHandler->m_headerReadTimeoutMs, 0))
                               : 0;
  if (!in.pending->EnsureCapacity(std::max(target + 1, kVerifyBufferSize))) return false;
  TSTRING piece(std::min(target, kVerifyBufferSize) + 2);
  while (in.pending->size < target) {
    piece.SetSize(0);
    // An empty piece is treated like a timeout even if the read reported success, because the loop
    // would otherwise make no progress and not end.
    if (m_pCommunicationHandler == nullptr ||
        m_pCommunicationHandler->ReadString(&piece, target - in.pending->size, timeout) == 0 || piece.size == 0) {
      char line[TTAG_RESULT_TEXT_SIZE];
      std::snprintf(line, sizeof line, "Timeout while waiting for remaining %u bytes of TTag data\r\n",
                    target - in.pending->size);
      tagprocessor::SetText(in.text, line);
      return false;
    }
    // The cap keeps a piece longer than requested from growing the body past its length: with 300
    // bytes expected and 120 present, at most 180 are appended.
    if (!in.pending->Append(piece.buffer, std::min(piece.size, target - in.pending->size))) return false;
  }
  return true;
}

// MSGGET has no named parameters, so a decode result is put together by hand from the fixed
// positions and delivered like a DECRES, through the same consumer method.
int TTAG_COMMAND_PROCESSOR::ReceiveMessageGet(Received& in) {
  if (!ReadRest(in)) return TTAG_TRANSFER_FAILED;
  const TSTRING& body = *in.pending;
  // The fields lie at fixed offsets: a body too short for them, or without the GS, is damaged.
  if (body.size <= kMessageGetGs || static_cast<unsigned char>(body.buffer[kMessageGetGs]) != TTAG_GS) {
    tagprocessor::SetText(in.text, "Damaged MSGGET message\r\n");
    return TTAG_TRANSFER_FAILED;
  }
  // The tag is a mere container here: it neither receives nor sends, so it gets no port, status or
  // handler.
  TTAG_DECODE_RESULT tag(in.command.buffer, nullptr, nullptr, nullptr);
  tag.SetStringParameter("CID", body.buffer + kMessageGetCid, 1);
  tag.SetStringParameter("AID", body.buffer + kMessageGetAid, 2);
  // The body has no place for HOSTACK and WCHAR, so both are set to 0 explicitly.
  tag.SetIntParameter("HOSTACK", 0);
  tag.SetIntParameter("WCHAR", 0);
  if (!tag.SetPayload(body.buffer + kMessageGetData, body.size - kMessageGetData)) return TTAG_STRING_FAILED;
  int result = TTAG_OK;
  Deliver(in, static_cast<int>(Kind::Decode), 2, &result, &tag);
  return result;
}

// The consumer takes a verification result as plain text, so no tag is made. The body is read
// before the processor is tested for null, which keeps the line in step when nobody wants the
// result.
int TTAG_COMMAND_PROCESSOR::ReceiveVerifyResult(Received& in) {
  if (!ReadRest(in)) return TTAG_TRANSFER_FAILED;
  TSTRING message(std::max(in.pending->size + TTAG_COMMAND_LENGTH + 1, kVerifyBufferSize));
  // The name comes from the table, so the consumer sees it in upper case whatever case the device
  // used.
  message.Copy(in.route->command);
  if (!message.Append(in.pending)) return TTAG_STRING_FAILED;
  int result = TTAG_OK;
  if (m_pImageProcessor == nullptr) return result;
  char before[TTAG_RESULT_TEXT_SIZE] = {};
  if (in.text != nullptr) std::snprintf(before, sizeof before, "%s", in.text);
  try {
    m_pImageProcessor->ProcessTextMessage(&result, in.text, &message);
  } catch (...) {
    result = TTAG_PROCESSOR_REFUSED;
  }
  if (!TagResultContinues(result)) NoteRefused(in, before);
  return result;
}

int TTAG_COMMAND_PROCESSOR::ReceiveUnrecognized(Received& in) {
  // The body is consumed so that the line stays in step, but nobody reads it.
  TTAG_NAMED tag(in.command.buffer, m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  int result = TTAG_PROCESSOR_UNRECOGNIZED;
  if (in.pending->size < static_cast<unsigned>(in.remaining) && !tag.ReceiveBody(in.pending, in.text, in.remaining))
    result = TTAG_TRANSFER_FAILED;
  else
    tagprocessor::SetText(in.text, "Unrecognized <SYN>FE command");
  if (m_pReaderEventProcessor != nullptr) {
    // The array is zero-filled and one byte longer than a command, so the name is terminated; the
    // min covers a command that is shorter.
    char name[TTAG_COMMAND_LENGTH + 1] = {};
    std::memcpy(name, in.command.buffer, std::min<unsigned>(in.command.size, TTAG_COMMAND_LENGTH));
    try {
      m_pReaderEventProcessor->OnUnrecognizedCommand(name);
    } catch (...) {
      // Unlike a failing trigger consumer, this one leaves the result alone: the caller still
      // learns that the command was unrecognized or its body incomplete. The route is null here,
      // so the logged line names no command.
      NoteRefused(in, nullptr);
    }
  }
  return result;
}
