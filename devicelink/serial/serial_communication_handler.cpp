/*
 * Puts an interface of int results and TSTRING buffers over one CSerComm object, which does the
 * work on the port. Most calls are passed straight on with success turned into 1 or 0. Reading a
 * string and waiting for sent data are built here as loops, because they must keep the message
 * pump running and end on an abort, a stopped port or a deadline. Received bytes are also noted as
 * activity. Two pairs depend on order: framing is saved before it is restored, and the timer is
 * started before elapsed time is asked for.
 */
#include "devicelink/serial/serial_communication_handler.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <string>
#include <thread>

#include "devicelink/serial/deadline.h"
#include "devicelink/strings/tstring.h"
#include "devicelink/winutil/win_util.h"

namespace {

// Returns null both when no memory is left for the object and when its text could not be copied,
// so callers have one failure to test. A good result is a new object to which nothing here keeps a
// pointer.
TSTRING* NewFixedString(const std::string& text) {
  auto* result = new (std::nothrow) TSTRING(text.c_str(), false, false);
  if (result != nullptr && result->size != text.size()) {  // the copy failed
    delete result;
    return nullptr;
  }
  return result;
}

// Whole seconds of a clock that does not jump when the system time is set; the value is useful
// only as a difference between two readings.
long SteadySeconds() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

int Flag(bool value) {
  return value ? 1 : 0;
}

}  // namespace

CSerialCommunicationHandler::CSerialCommunicationHandler() = default;

CSerialCommunicationHandler::~CSerialCommunicationHandler() = default;

TSTRING* CSerialCommunicationHandler::BuildModeString(unsigned baud, char parity, int dataBits, int stopBits,
                                                      const char16_t* port) {
  return NewFixedString(m_serComm.BuildModeString(baud, parity, dataBits, stopBits, port));
}

int CSerialCommunicationHandler::Open(TSTRING* modeString, bool rtsHandshake, bool ctsOutputFlow, bool errorChar,
                                      bool keepQueues) {
  // Leaves before m_lastOpenResult is set, so that field keeps the result of the last open that
  // was really tried.
  if (modeString == nullptr || modeString->buffer == nullptr) return 0;
  // Copies by length, so the text need not end in a zero.
  const std::string mode(modeString->buffer, modeString->size);
  // The caller learns only 1 or 0; the exact reason of a failure is kept here.
  m_lastOpenResult = m_serComm.Open(mode, rtsHandshake, ctsOutputFlow, errorChar, keepQueues);
  return Flag(m_lastOpenResult == SERCOMM_OK);
}

int CSerialCommunicationHandler::IsOpen() {
  return Flag(m_serComm.IsOpen());
}

// Returns 1 whether or not a port was open.
int CSerialCommunicationHandler::Close() {
  m_serComm.Close();
  return 1;
}

unsigned CSerialCommunicationHandler::Read(unsigned char* buffer, unsigned count, unsigned timeoutMs) {
  const unsigned got = m_serComm.Read(buffer, count, timeoutMs);
  // A read that ran out of time without data does not count as activity.
  if (got > 0) NoteActivity();
  return got;
}

// Fills the string with up to count bytes. The result 1 means that the read was carried out, even
// if time ran out with few bytes or none, so callers must look at the size.
int CSerialCommunicationHandler::ReadString(TSTRING* out, unsigned count, unsigned timeoutMs) {
  if (!m_serComm.IsOpen() || m_serComm.IsRemoved() || out == nullptr || out->IsReadOnly()) return 0;
  if (out->GetCapacity() < count) out->Resize(count, false);
  count = std::min(count, out->GetCapacity());  // a string that cannot grow limits the read
  // A string that had no buffer and could not get one ends here, before its size is changed.
  if (out->buffer == nullptr) return 0;
  // Earlier contents are dropped; new bytes are written from the start.
  out->size = 0;

  // On the user-interface thread the wait comes back to the pump every slice; elsewhere it is one poll, which the
  // abort event ends at once. The first poll runs at least one slice.
  const bool pumping = IsPumpThread();
  const int abortFd = GetAbortEventFd();
  // Set once for the whole call, so bytes arriving in pieces do not extend the limit.
  const Deadline deadline(timeoutMs);
  unsigned wait = pumping ? m_readSliceMs : std::max(timeoutMs, m_readSliceMs);
  // The test stands at the end so that a time limit of 0 still makes one read and picks up bytes
  // already queued.
  do {
    // Appends behind what has arrived and asks for the rest: with 10 wanted and 3 present, it
    // writes from index 3 and asks for 7.
    out->size += m_serComm.Read(out->buffer + out->size, count - out->size, wait, abortFd);
    PumpMessagesCheckEscape();
    // Kept at 1 or more because the value becomes unsigned below, where a negative rest would turn
    // into a huge wait.
    const int left = std::max(deadline.RemainingMs(), 1);
    // With a slice of 50 ms and a limit of 120, the pump thread waits about 50, 50 and 20 ms;
    // another thread waits for the whole rest at once.
    wait = static_cast<unsigned>(pumping ? std::min(left, static_cast<int>(m_readSliceMs)) : left);
  } while (out->size < count && !deadline.Expired() && !IsAbortFlagSet() && !m_serComm.IsStopped());

  if (out->size > 0) NoteActivity();
  // The closing zero stands behind the data and is not counted in the size.
  out->buffer[out->size] = 0;
  return 1;
}

unsigned CSerialCommunicationHandler::ReadAvailable(unsigned char* buffer, unsigned capacity) {
  const unsigned got = m_serComm.ReadAvailable(buffer, capacity);
  if (got > 0) NoteActivity();
  return got;
}

// Sends a section of the string and, if asked, waits for the output queue to empty. A wait that
// ends early returns 0 although the bytes were already handed to the port.
int CSerialCommunicationHandler::Write(TSTRING* data, int offset, int length, bool waitUntilSent) {
  if (!m_serComm.IsOpen() || data == nullptr || data->buffer == nullptr || offset < 0 || length < 0) return 0;
  // Added in 64 bits so that two large values cannot overflow. For a string of 10 bytes, offset 6
  // with length 4 passes, and length 5 gives 11 and is refused.
  if (static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) > data->size) return 0;
  const auto count = static_cast<unsigned>(length);
  // A partly sent section counts as failure. Length 0 sends nothing but can still be used to wait
  // for earlier output.
  if (count > 0 && m_serComm.Write(data->buffer + offset, count) < count) return 0;
  if (!waitUntilSent) return 1;

  // The limit grows with the data: at 2 ms per byte and a constant of 500, 100 bytes get 700 ms.
  const Deadline deadline(uint64_t{m_drainPerByteMs} * count + m_drainConstantMs);
  while (GetOutputQueueCount() != 0) {
    if (IsAbortFlagSet() || m_serComm.IsStopped() || deadline.Expired()) return 0;
    // The last sleep is cut to the time left, so the loop does not overrun its limit by a whole
    // poll interval.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int>(m_drainPollMs, deadline.RemainingMs())));
    PumpMessagesCheckEscape();
  }
  return 1;
}

int CSerialCommunicationHandler::WriteString(TSTRING* data) {
  if (data == nullptr) return 0;
  // The size is unsigned and Write takes int; without the cap a size above INT32_MAX would become
  // negative and be refused. This call does not wait for the queue to empty.
  return Write(data, 0, static_cast<int>(std::min<unsigned>(data->size, INT32_MAX)), false);
}

int CSerialCommunicationHandler::GetOutputQueueCount() {
  return m_serComm.GetOutputQueueCount();
}

int CSerialCommunicationHandler::WaitAndPurgeInput(unsigned ms) {
  return m_serComm.WaitAndPurgeInput(ms);
}

int CSerialCommunicationHandler::Flush() {
  return m_serComm.Flush();
}

// Blocks the calling thread for the whole time; unlike the loops above, it does not run the
// message pump.
void CSerialCommunicationHandler::Sleep(unsigned ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int CSerialCommunicationHandler::IsPortAvailable(const char16_t* port) {
  return Flag(m_serComm.IsPortAvailable(port));
}

int CSerialCommunicationHandler::SetPortName(const char16_t* port) {
  return Flag(m_serComm.SetPortName(port));
}

TSTRING* CSerialCommunicationHandler::GetPortName() {
  std::string name;
  m_serComm.GetPortName(&name);
  return NewFixedString(name);
}

int CSerialCommunicationHandler::SetBaudRate(int baud) {
  return Flag(m_serComm.SetBaudRate(baud));
}

int CSerialCommunicationHandler::GetBaudRate() {
  return m_serComm.GetBaudRate();
}

int CSerialCommunicationHandler::SetDataBits(int bits) {
  return Flag(m_serComm.SetDataBits(bits));
}

int CSerialCommunicationHandler::GetDataBits() {
  return m_serComm.GetDataBits();
}

int CSerialCommunicationHandler::SetParity(char letter) {
  return Flag(m_serComm.SetParity(letter));
}

char CSerialCommunicationHandler::GetParity() {
  return m_serComm.GetParity();
}

int CSerialCommunicationHandler::SetStopBits(int stopBits) {
  return Flag(m_serComm.SetStopBits(stopBits));
}

int CSerialCommunicationHandler::GetStopBits() {
  return m_serComm.GetStopBits();
}

int CSerialCommunicationHandler::GetHandle() {
  return m_serComm.GetHandle();
}

void CSerialCommunicationHandler::StartTimer() {
  m_timerStart = SteadySeconds();
}

// Both readings are cut to whole seconds, so the result can differ from the true time by almost
// one: from 10.9 to 11.1 gives 1.
long CSerialCommunicationHandler::GetElapsedSeconds() {
  return SteadySeconds() - m_timerStart;
}

void CSerialCommunicationHandler::EnumeratePorts() {
  m_serComm.EnumeratePorts();
}

int CSerialCommunicationHandler::GetPortCount() {
  return m_serComm.GetPortCount();
}

int CSerialCommunicationHandler::GetEnumeratedPortName(char16_t* out, size_t capacity, int index) {
  return Flag(m_serComm.GetEnumeratedPortName(out, capacity, index));
}

int CSerialCommunicationHandler::GetEnumeratedDeviceName(char16_t* out, size_t capacity, int index) {
  return Flag(m_serComm.GetEnumeratedDeviceName(out, capacity, index));
}

int CSerialCommunicationHandler::GetMaximumBaudRate(const char16_t* /*port*/) {
  return 115200;
}

int CSerialCommunicationHandler::GetBaudRateCount(const char16_t* port) {
  int count = 0;
  // Called without an array, just for the count, which is filled in even though the rates do not
  // fit; that is why the result is not looked at.
  CSerComm::GetBaudRates(port, &count, nullptr, 0);
  return count;
}

int CSerialCommunicationHandler::GetBaudRates(const char16_t* port, int* count, int* rates, int capacity) {
  return Flag(CSerComm::GetBaudRates(port, count, rates, capacity));
}

// The old values must be read before the first setter runs. With 7,E,1 on the line, those three
// are saved and the line goes to 8,N,1. Saving twice without a restore would replace them with
// 8,N,1. On a closed port nothing is saved and the result is 0.
int CSerialCommunicationHandler::SaveFramingAndSet8N1() {
  if (!m_serComm.IsOpen()) return 0;
  m_savedDataBits = GetDataBits();
  m_savedParity = GetParity();
  m_savedStopBits = GetStopBits();
  SetDataBits(8);
  SetParity('N');
  return SetStopBits(1);
}

// Puts back what the last save stored, so it needs a save before it. The returned value is that of
// the stop-bits step.
int CSerialCommunicationHandler::RestoreFraming() {
  if (!m_serComm.IsOpen()) return 0;
  SetDataBits(m_savedDataBits);
  SetParity(m_savedParity);
  return SetStopBits(m_savedStopBits);
}

int CSerialCommunicationHandler::SetRTS(int function) {
  return m_serComm.SetRTS(function);
}

int CSerialCommunicationHandler::GetCTSFlowControl() {
  return m_serComm.GetCTSFlowControl();
}

int CSerialCommunicationHandler::OnPortArrival(const char* deviceName) {
  return Flag(m_serComm.OnPortArrival(deviceName));
}

int CSerialCommunicationHandler::OnPortRemoval(const char* deviceName) {
  return Flag(m_serComm.OnPortRemoval(deviceName));
}

int CSerialCommunicationHandler::OnDeviceNodesChanged() {
  return Flag(m_serComm.OnDeviceNodesChanged());
}

int CSerialCommunicationHandler::OnPortRemovePending(const char* deviceName) {
  return Flag(m_serComm.OnPortRemovePending(deviceName));
}

void CSerialCommunicationHandler::SetDrainLimit(unsigned perByteMs, unsigned constantMs, unsigned pollMs) {
  m_drainPerByteMs = perByteMs;
  m_drainConstantMs = constantMs;
  // Zero becomes 1 because the wait in Write sleeps for this time between queries and would
  // otherwise spin without a pause.
  m_drainPollMs = pollMs == 0 ? 1 : pollMs;
}
