/*
 * Decides from the bytes alone if a collected reply has ended: the channel picks the accepted
 * final characters, and the byte before them gives the status. Nothing is kept between calls.
 */
#include "devicelink/session/reply_sorter.h"

#include <cstring>

#include "devicelink/session/device_session.h"

bool IsDeviceReplyTerminator(DeviceReplyChannel channel, char c) {
  switch (channel) {
    case DeviceReplyChannel::Menu:
      return c == '!' || c == '&' || c == '.' || c == '@';
    case DeviceReplyChannel::Third:
      return c == '!' || c == '.';
    case DeviceReplyChannel::Sliding:
      return c == '!' || c == '&' || c == '.';
    case DeviceReplyChannel::NonMenu:
      return false;
  }
  return false;
}

DeviceReplyEnd SortDeviceReply(DeviceReplyChannel channel, const char* reply, std::size_t size, bool commandForm) {
  if (reply == nullptr || size < 2) return DeviceReplyEnd::Open;
  const char last = reply[size - 1];
  if (channel == DeviceReplyChannel::NonMenu) return last == '\r' ? DeviceReplyEnd::LineEnd : DeviceReplyEnd::Open;
  if (!IsDeviceReplyTerminator(channel, last)) return DeviceReplyEnd::Open;
  // A status byte is sorted before commandForm is asked, so a command-form reply that carries one
  // still ends as Ack, Enq or Nak.
  switch (reply[size - 2]) {
    case DEVICE_ACK:
      return DeviceReplyEnd::Ack;
    case DEVICE_ENQ:
      return DeviceReplyEnd::Enq;
    case DEVICE_NAK:
      return DeviceReplyEnd::Nak;
    default:
      break;
  }
  return commandForm ? DeviceReplyEnd::CommandForm : DeviceReplyEnd::Open;
}

bool IsDeviceReplyEcho(DeviceReplyChannel channel, const char* reply, std::size_t size, const char* command,
                       std::size_t commandSize) {
  // A tag of six letters and a terminator.
  constexpr std::size_t kTaggedCommand = 7;
  // With size below commandSize the subtraction in the comparison at the end would wrap.
  if (reply == nullptr || command == nullptr || commandSize < 2 || size < commandSize) return false;
  if (!IsDeviceReplyTerminator(channel, command[commandSize - 1])) return false;
  // "?." is shorter than seven, so it does not match the end of "232BDR?.", eight characters long.
  if (commandSize < kTaggedCommand && size != commandSize) return false;
  return std::memcmp(reply + (size - commandSize), command, commandSize) == 0;
}
