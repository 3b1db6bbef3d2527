// The command channels: framing, the reply loops and their end rules, queries, probe and reconnect.
#include <chrono>
#include <cstring>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/serial/deadline.h"
#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/session/device_session_internal.h"
#include "devicelink/session/reply_sorter.h"
#include "devicelink/winutil/win_util.h"

using device_session::CommandScope;
using device_session::FlagSuspension;
using device_session::OperationScope;

namespace {

constexpr char SYN = 0x16;
constexpr char CR = 0x0D;
constexpr char kMenuIntro[] = {SYN, 'M', CR};
constexpr unsigned kMenuIntroLength = 3;

// Reply collection reads small chunks with a short wait, so that progress (and with it the waiting thread's
// message dispatching) comes at least every 10 ms.
constexpr unsigned kReplyChunk = 80;
constexpr unsigned kReplyWaitMs = 10;
// The sliding loop takes what the driver holds in big chunks, waiting in short slices.
constexpr unsigned kSlidingChunk = 9999;
constexpr unsigned kSlidingSliceMs = 10;

// "TRGMOD$!" asks for the setting as a command; its answer may carry no status byte.
bool AsksCommandForm(const char* command) {
  const std::size_t n = std::strlen(command);
  return n >= 2 && command[n - 2] == '$';
}

bool StartsWithMenuIntro(const char* command) {
  return std::strncmp(command, kMenuIntro, kMenuIntroLength) == 0;
}

// The end of a reply as its bytes come. A status byte before the terminator ends it at once. A command-form answer
// without status bytes may hold a terminator inside a value (a revision "4.01.016" in a whole-table answer), so a
// terminator ends it only once the line has stayed quiet behind it; what comes meanwhile belongs to the answer.
class CommandFormEnd {
 public:
  explicit CommandFormEnd(uint64_t quietMs) : m_quietMs(quietMs) {}

  // After new bytes: true when the reply is complete now.
  bool Ended(DeviceReplyEnd end) {
    m_pending = end == DeviceReplyEnd::CommandForm;
    if (m_pending) m_quiet.Start(m_quietMs);
    return end != DeviceReplyEnd::Open && !m_pending;
  }
  // After a read that brought nothing: true when a command-form answer has been followed by enough quiet.
  [[nodiscard]] bool Quiet() const { return m_pending && m_quiet.Expired(); }
  // The reply so far is a whole command-form answer, unless more follows.
  [[nodiscard]] bool Pending() const { return m_pending; }

 private:
  uint64_t m_quietMs;
  bool m_pending = false;
  Deadline m_quiet;
};

}  // namespace

void CDeviceSession::AppendAddressPrefix(const char* command, TSTRING* frame) const {
  if (command[0] == 0 || command[0] == ':' || m_deviceAddress.size == 0 || !m_bAddressInUse) return;
  frame->AppendChar(':');
  frame->Append(&m_deviceAddress);
  frame->AppendChar(':');
}

void CDeviceSession::BuildFrame(Channel channel, const char* command, const char* argument, TSTRING* frame) const {
  frame->SetSize(0);
  switch (channel) {
    case Channel::Menu:
      if (StartsWithMenuIntro(command)) command += kMenuIntroLength;
      frame->Append(kMenuIntro, kMenuIntroLength);
      AppendAddressPrefix(command, frame);
      frame->Append(command);
      break;
    case Channel::NonMenu:
      frame->AppendChar(SYN);
      frame->AppendChar('N');
      frame->Append(argument != nullptr ? argument : "");
      frame->AppendChar(',');
      AppendAddressPrefix(command, frame);
      frame->Append(command);
      frame->AppendChar(CR);
      break;
    case Channel::Third:
      frame->AppendChar(SYN);
      frame->AppendChar('Y');
      frame->AppendChar(CR);
      frame->Append(command);
      break;
  }
}

bool CDeviceSession::Exchange(Channel channel, const char* command, const char* argument, TSTRING* reply,
                              bool stopAtFirstData) {
  if (command == nullptr || !IsPortOpen()) return false;
  OperationScope operation(*m_pTransferStatus);
  CommandScope exchange(*m_pTransferStatus);
  TSTRING scratch;
  TSTRING& out = reply != nullptr ? *reply : scratch;
  out.SetSize(0);

  TSTRING frame;
  BuildFrame(channel, command, argument, &frame);
  if (m_pCommunicationHandler->WriteString(&frame) == 0) return false;

  const bool commandForm = AsksCommandForm(command);
  const DeviceReplyChannel rule = channel == Channel::Menu    ? DeviceReplyChannel::Menu
                                  : channel == Channel::Third ? DeviceReplyChannel::Third
                                                              : DeviceReplyChannel::NonMenu;
  // The command as the device would give it back: without the menu intro and the address.
  const char* echo = channel == Channel::Menu && StartsWithMenuIntro(command) ? command + kMenuIntroLength : command;
  const std::size_t echoSize = std::strlen(echo);
  CommandFormEnd formEnd(static_cast<uint64_t>(m_nCommandFormQuietMs));

  // Milliseconds on the steady clock: a limit under a second must not end at once, nor 10 s mean 12.
  const Deadline deadline(static_cast<uint64_t>(m_nResponseTimeoutMs));
  unsigned char chunk[kReplyChunk];
  for (;;) {
    // Up to 10 ms for the first byte, then whatever else the driver holds: the end of a reply is seen as soon as
    // its last byte is there, not at the end of a fixed wait.
    unsigned got = m_pCommunicationHandler->Read(chunk, 1, kReplyWaitMs);
    if (got == 1) got += m_pCommunicationHandler->ReadAvailable(chunk + 1, kReplyChunk - 1);
    if (got > 0) {
      out.Append(reinterpret_cast<const char*>(chunk), got);
      if (stopAtFirstData) return true;
      const DeviceReplyEnd end = SortDeviceReply(rule, out.buffer, out.size, commandForm);
      if (formEnd.Ended(end)) return true;
      // Taken back unconfirmed: the whole answer is in.
      if (end == DeviceReplyEnd::Open && IsDeviceReplyEcho(rule, out.buffer, out.size, echo, echoSize)) return true;
    } else if (formEnd.Quiet()) {
      return true;
    }
    // A lost port or an Escape would make every further read return at once: stop instead of spinning.
    if (!IsPortOpen() || IsAbortFlagSet()) return false;
    if (deadline.Expired()) return formEnd.Pending();
    if (!m_pTransferStatus->ReportProgress(0, 0, true)) return false;
  }
}

bool CDeviceSession::SendWithoutReply(Channel channel, const char* command, const char* argument) {
  if (command == nullptr || !IsPortOpen()) return false;
  OperationScope operation(*m_pTransferStatus);
  TSTRING frame;
  BuildFrame(channel, command, argument, &frame);
  return m_pCommunicationHandler->WriteString(&frame) != 0;
}

bool CDeviceSession::SendMenuCommandWithResponse(const char* command, TSTRING* reply, bool stopAtFirstData) {
  return Exchange(Channel::Menu, command, nullptr, reply, stopAtFirstData);
}

bool CDeviceSession::SendMenuCommand(const char* command) {
  return SendWithoutReply(Channel::Menu, command, nullptr);
}

bool CDeviceSession::SendNonMenuCommandWithResponse(const char* command, const char* argument, TSTRING* reply) {
  return Exchange(Channel::NonMenu, command, argument, reply, false);
}

bool CDeviceSession::SendNonMenuCommand(const char* command, const char* argument) {
  return SendWithoutReply(Channel::NonMenu, command, argument);
}

bool CDeviceSession::SendThirdChannelCommandWithResponse(const char* command, TSTRING* reply) {
  return Exchange(Channel::Third, command, nullptr, reply, false);
}

bool CDeviceSession::SendThirdChannelCommand(const char* command) {
  return SendWithoutReply(Channel::Third, command, nullptr);
}

bool CDeviceSession::SendMenuCommandSliding(const char* command, TSTRING* reply) {
  TSTRING scratch;
  TSTRING& out = reply != nullptr ? *reply : scratch;
  out.SetSize(0);
  // A closed or hung-up port fails at once rather than waiting out the window.
  if (command == nullptr || !IsPortOpen()) return false;
  TSTRING intro(kMenuIntro, kMenuIntroLength);
  TSTRING body(command);
  if (m_pCommunicationHandler->WriteString(&intro) == 0 || m_pCommunicationHandler->WriteString(&body) == 0) {
    return false;
  }

  const bool commandForm = AsksCommandForm(command);
  CommandFormEnd formEnd(static_cast<uint64_t>(m_nCommandFormQuietMs));
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto window = std::chrono::milliseconds(m_nSlidingWindowMs);
  TSTRING chunk(kSlidingChunk + 1);
  for (;;) {
    // Short waits in poll(), so a large answer streams in without a busy loop.
    if (m_pCommunicationHandler->ReadString(&chunk, kSlidingChunk, kSlidingSliceMs) == 0) return false;
    if (chunk.size > 0) {
      out.Append(&chunk);
      window += std::chrono::milliseconds(m_nSlidingGrowthMs);
      const DeviceReplyEnd end = SortDeviceReply(DeviceReplyChannel::Sliding, out.buffer, out.size, commandForm);
      if (formEnd.Ended(end)) return true;
      if (end == DeviceReplyEnd::Open &&
          IsDeviceReplyEcho(DeviceReplyChannel::Sliding, out.buffer, out.size, body.buffer, body.size)) {
        return true;
      }
    } else if (formEnd.Quiet()) {
      return true;
    }
    if (!IsPortOpen() || IsAbortFlagSet()) return false;
    if (Clock::now() - start >= window) return formEnd.Pending();
  }
}

bool CDeviceSession::SendRawCommand(const char* text, const char* /*reserved*/) {
  if (text == nullptr || !IsPortOpen()) return false;
  OperationScope operation(*m_pTransferStatus);
  TSTRING bytes(text);
  // Half a command is worse than none: a bad escape sends nothing.
  if (!bytes.Unescape()) return false;
  return m_pCommunicationHandler->WriteString(&bytes) != 0;
}

bool CDeviceSession::Query(Channel channel, const char* tag, TSTRING* reply, bool keepStatus, bool addQuestionMark) {
  if (tag == nullptr) return false;
  const std::size_t n = std::strlen(tag);
  TSTRING command;
  if (n == 6) {
    command.Copy(tag, 6);
    command.Append("?.");
  } else if (n == 7 && IsDeviceReplyTerminator(
                           channel == Channel::Third ? DeviceReplyChannel::Third : DeviceReplyChannel::Menu, tag[6])) {
    command.Copy(tag, 6);
    if (addQuestionMark) command.AppendChar('?');
    command.AppendChar(tag[6]);
  } else {
    return false;
  }
  if (!IsPortOpen()) return false;
  OperationScope operation(*m_pTransferStatus);
  TSTRING scratch;
  TSTRING& out = reply != nullptr ? *reply : scratch;
  if (!Exchange(channel, command.buffer, nullptr, &out, false)) return false;

  // Bytes before the echoed tag are noise on the line, not part of the value.
  int echo = -1;
  if (out.Find(command.buffer, 6, true, 1, &echo) && echo > 0) out.Remove(0, static_cast<unsigned>(echo));
  out.Remove(0, out.size < 6 ? out.size : 6);
  if (out.size > 0) out.SetSize(out.size - 1);  // the terminator
  if (!keepStatus && out.size > 0) out.SetSize(out.size - 1);
  return true;
}

bool CDeviceSession::QueryMenu(const char* tag, TSTRING* reply, bool keepStatus, bool addQuestionMark) {
  return Query(Channel::Menu, tag, reply, keepStatus, addQuestionMark);
}

bool CDeviceSession::QueryThirdChannel(const char* tag, TSTRING* reply, bool keepStatus) {
  return Query(Channel::Third, tag, reply, keepStatus, true);
}

bool CDeviceSession::ReadProbeByte(unsigned char* byte) {
  return m_pCommunicationHandler->Read(byte, 1, static_cast<unsigned>(m_nByteTimeoutMs)) == 1;
}

bool CDeviceSession::ProbeDevice() {
  if (!IsPortOpen()) return false;
  FlagSuspension address(m_bAddressInUse);
  OperationScope operation(*m_pTransferStatus);
  m_pCommunicationHandler->WaitAndPurgeInput(0);
  TSTRING probe(
      "\x16"
      "C\r");
  unsigned char b = 0;
  const bool answered = m_pCommunicationHandler->WriteString(&probe) != 0 && ReadProbeByte(&b) &&
                        b == static_cast<unsigned char>(DEVICE_ACK) && ReadProbeByte(&b) &&
                        b == static_cast<unsigned char>(DEVICE_NAK) && ReadProbeByte(&b) && ReadProbeByte(&b);
  if (!answered) m_pCommunicationHandler->WaitAndPurgeInput(100);
  return answered;
}

bool CDeviceSession::Reconnect() {
  FlagSuspension address(m_bAddressInUse);
  OperationScope operation(*m_pTransferStatus);
  for (int attempt = 0; attempt < m_nReconnectTries; ++attempt) {
    if (!m_pTransferStatus->ReportProgress(0, 0, true)) return false;
    if (ProbeDevice()) return true;
  }
  return false;
}
