// Custom defaults and command scripts. Both switch the device's custom-default permission for their work; the
// setting is read first and written back on every path, so the device is left as it was found.
#include <string>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/session/device_session.h"
#include "devicelink/session/device_session_internal.h"
#include "devicelink/session/reply_sorter.h"

namespace {

constexpr char kPermission[] = "DDCPRV";
// Probes after the restart of a script write, until the device answers again.
constexpr int kRestartProbes = 70;

bool IsScriptSpace(char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Lines split at CR and trimmed; empty lines and "//" comments dropped; the rest joined without separator; one
// trailing ";" dropped. False, with the reply emptied, when no command is left.
bool JoinScript(const char* text, int length, TSTRING* joined, TSTRING* reply) {
  joined->SetSize(0);
  const unsigned n = text == nullptr || length <= 0 ? 0u : static_cast<unsigned>(length);
  unsigned lineStart = 0;
  for (unsigned i = 0; i <= n; ++i) {
    if (i < n && text[i] != '\r') continue;
    unsigned a = lineStart;
    unsigned b = i;
    while (a < b && IsScriptSpace(text[a])) ++a;
    while (b > a && IsScriptSpace(text[b - 1])) --b;
    const bool comment = b - a >= 2 && text[a] == '/' && text[a + 1] == '/';
    if (b > a && !comment) joined->Append(text + a, b - a);
    lineStart = i + 1;
  }
  if (joined->size > 0 && joined->buffer[joined->size - 1] == ';') joined->SetSize(joined->size - 1);
  if (joined->size > 0) return true;
  reply->SetSize(0);
  return false;
}

char LastChar(const TSTRING& s) {
  return s.size > 0 ? s.buffer[s.size - 1] : 0;
}

// Text the application shows: control bytes by name, line breaks kept.
void TranslateScriptReply(TSTRING* reply) {
  reply->TranslateForDisplay(true, false, false, false, true, true);
}

}  // namespace

CDeviceSession::SavedSetting CDeviceSession::SaveSetting(const char* tag, TSTRING* saved) {
  const bool answered = SendMenuCommandWithResponse((std::string(tag) + "$!").c_str(), saved, false);
  const DeviceReplyEnd end = SortDeviceReply(DeviceReplyChannel::Menu, saved->buffer, saved->size, true);
  if (answered && end == DeviceReplyEnd::Ack) saved->Remove(saved->size - 2, 1);  // sent back without it
  // Only the setting itself in command form ("TAGvalue!") is sent back: no status byte, no control bytes.
  const unsigned tagLength = static_cast<unsigned>(std::char_traits<char>::length(tag));
  bool usable = answered && (end == DeviceReplyEnd::Ack || end == DeviceReplyEnd::CommandForm) &&
                saved->size > tagLength && saved->CompareStart(tag, tagLength, false) == 0 && LastChar(*saved) == '!';
  for (unsigned i = 0; usable && i < saved->size; ++i) usable = static_cast<unsigned char>(saved->buffer[i]) >= 0x20;
  if (usable) return SavedSetting::Kept;
  saved->SetSize(0);
  if (!answered) return SavedSetting::Unreadable;
  return end == DeviceReplyEnd::Enq   ? SavedSetting::Absent
         : end == DeviceReplyEnd::Nak ? SavedSetting::Refused
                                      : SavedSetting::Unreadable;
}

void CDeviceSession::RestoreSetting(const TSTRING& saved) {
  if (saved.size == 0) return;
  TSTRING answer;
  SendMenuCommandWithResponse(saved.buffer, &answer, false);
}

bool CDeviceSession::CustomDefault(const char* command, TSTRING* reply) {
  if (command == nullptr || !IsPortOpen() || !m_bVantorDevice) return false;
  device_session::CommandScope exchange(*m_pTransferStatus);
  // A device without the permission setting takes custom defaults as they come.
  TSTRING saved;
  const SavedSetting permission = SaveSetting(kPermission, &saved);
  if (permission != SavedSetting::Kept && permission != SavedSetting::Absent) return false;
  bool written = false;
  TSTRING answer;
  if (SendMenuCommandWithResponse("DDCPRV1!", &answer, false)) {
    TSTRING text(command);
    if (LastChar(text) != '@') text.AppendChar('@');  // "@" writes a custom default
    written = SendMenuCommandWithResponse(text.buffer, reply, false);
  }
  RestoreSetting(saved);
  return written;
}

bool CDeviceSession::WriteCustomDefaultWithResponse(const char* command, TSTRING* reply) {
  TSTRING scratch;
  return CustomDefault(command, reply != nullptr ? reply : &scratch);
}

bool CDeviceSession::WriteCustomDefault(const char* command) {
  TSTRING scratch;
  return CustomDefault(command, &scratch);
}

bool CDeviceSession::SendScript(const char* text, int length, TSTRING* reply, bool alsoApply) {
  TSTRING scratch;
  TSTRING& out = reply != nullptr ? *reply : scratch;
  TSTRING joined;
  if (!JoinScript(text, length, &joined, &out)) return true;  // nothing to send
  const TSTRING commands(joined);
  if (LastChar(joined) != '.') joined.AppendChar('@');
  if (!IsPortOpen()) return false;

  // The script turns the permission on and restarts the device; what the device had is put back at the end. A
  // device without the permission setting has nothing to turn on or put back.
  TSTRING saved;
  const SavedSetting permission = SaveSetting(kPermission, &saved);
  if (permission != SavedSetting::Kept && permission != SavedSetting::Absent) return false;
  TSTRING answer;
  SendMenuCommandWithResponse("DDCPRV1!", &answer, false);
  bool restarted = SendMenuCommandWithResponse("DEFOVR.", &answer, false);
  if (restarted) {
    SendNonMenuCommand("RESET", "");
    restarted = false;
    for (int probe = 0; probe < kRestartProbes && !restarted; ++probe) restarted = ProbeDevice();
  }

  out.Copy(&joined);
  bool result = restarted;
  if (restarted) {
    result = WriteCustomDefaultWithResponse(joined.buffer, &out);
    if (result && alsoApply) {
      TSTRING apply(commands);
      apply.AppendChar('.');
      result = SendMenuCommandWithResponse(apply.buffer, &answer, false);
    }
  }
  RestoreSetting(saved);
  TranslateScriptReply(&out);
  return result;
}

bool CDeviceSession::SendThirdChannelScript(const char* text, int length, TSTRING* reply) {
  TSTRING scratch;
  TSTRING& out = reply != nullptr ? *reply : scratch;
  TSTRING joined;
  if (!JoinScript(text, length, &joined, &out)) return true;  // nothing to send
  if (LastChar(joined) != '.') joined.AppendChar('.');
  const bool result = SendThirdChannelCommandWithResponse(joined.buffer, &out);
  TranslateScriptReply(&out);
  return result;
}
