/*
 * Turns a mode string into an open raw terminal descriptor and moves bytes through it with
 * non-blocking calls and poll. Open parses the string, takes the descriptor and configures it;
 * then Read and WaitEvent work under m_readMutex, while writes, purges and setting changes work
 * under m_writeMutex. Open and Close need both locks, so they first signal m_wakeFd, which makes
 * polling lock holders let go, and clear it once they hold both. The mode string is the memory of
 * the line: setters update it, and a removal or a write that sent nothing uses it to open the port
 * again.
 */
#include "devicelink/serial/ser_comm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "devicelink/serial/deadline.h"
#include "devicelink/serial/mode_string.h"
#include "devicelink/serial/serial_port_list.h"
#include "devicelink/serial/termios2_linux.h"

namespace {

// What GetBaudRates hands out, highest first. 28800 has no entry in kSpeeds, so choosing it takes
// the SetArbitraryBaudRate path.
constexpr int kBaudRates[] = {921600, 460800, 230400, 115200, 57600, 38400, 28800, 19200, 9600};
// How often WaitEvent looks at the modem lines.
constexpr int kEventSliceMs = 10;

struct SpeedEntry {
  unsigned baud;
  speed_t code;
};

// Read in both directions: SpeedCode looks up the code for a rate, GetBaudRate the rate for a
// code. A rate missing here is still usable, but only through the arbitrary-rate functions.
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// On a miss *code keeps its old value, and false sends the caller to SetArbitraryBaudRate.
bool SpeedCode(unsigned baud, speed_t* code) {
  for (const auto& entry : kSpeeds) {
    if (entry.baud == baud) {
      *code = entry.code;
      return true;
    }
  }
  return false;
}

// bits must be 5 to 8, since it indexes the table directly: 7 gives index 2, CS7. CSIZE is a field
// of several bits, so it is cleared before the new size goes in.
void SetDataBitsFlags(termios& tio, int bits) {
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag = (tio.c_cflag & ~CSIZE) | kSizes[bits - 5];
}

// An unknown letter returns false before tio is touched, which lets SetParity try a letter on a
// scratch termios.
bool SetParityFlags(termios& tio, char letter) {
  tcflag_t flags = 0;
  switch (letter) {
    case 'N':
    case 'n':
      break;
    case 'O':
    case 'o':
      flags = PARENB | PARODD;
      break;
    case 'E':
    case 'e':
      flags = PARENB;
      break;
    case 'M':
    case 'm':
      // With CMSPAR the parity bit is constant: 1 (mark) when PARODD is set, 0 (space) when it is
      // not.
      flags = PARENB | PARODD | CMSPAR;
      break;
    case 'S':
    case 's':
      flags = PARENB | CMSPAR;
      break;
    default:
      return false;
  }
  // All three bits are cleared first; going from M to E would otherwise leave PARODD and CMSPAR
  // set and keep mark parity.
  tio.c_cflag = (tio.c_cflag & ~(PARENB | PARODD | CMSPAR)) | flags;
  // A byte with a parity error reads as 0 rather than passing as a wrong byte.
  if ((flags & PARENB) != 0) {
    tio.c_iflag = (tio.c_iflag | INPCK) & ~(IGNPAR | PARMRK);
  } else {
    tio.c_iflag &= ~INPCK;
  }
  return true;
}

// Switches off everything that would alter, echo or interpret bytes; with IXON left on, for
// example, data bytes 0x11 and 0x13 would be taken as flow control. CLOCAL makes the terminal
// ignore the carrier line.
void MakeRaw(termios& tio) {
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag |= CLOCAL | CREAD;
  // With VMIN 1 a non-blocking read of an empty queue fails with EAGAIN. With VMIN 0 it could
  // return 0, which Read takes for the end of the device.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
}

// poll reports these three bits even when they were not asked for, so callers need not list them
// in events.
bool PollHungUp(short revents) {
  return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

CSerComm::CSerComm() : m_operations(MakeSystemPortOperations()) {
  // Non-blocking, so that ClearWake returns at once when nobody has signalled. If the eventfd
  // cannot be made, m_wakeFd stays negative: Wake and ClearWake skip it and poll ignores it.
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CSerComm::~CSerComm() {
  Close();
  // Closed last, because Close still signals and clears it.
  if (m_wakeFd >= 0) close(m_wakeFd);
}

const char* CSerComm::ResultText(int result) {
  switch (result) {
    case SERCOMM_OK:
      return "";
    case SERCOMM_ZERO_BAUD:
      return "The baud rate must not be 0.";
    case SERCOMM_CANNOT_OPEN:
      return "The port cannot be opened.";
    case SERCOMM_STATE_UNREADABLE:
    case SERCOMM_IN_USE:
      return "Comm port unavailable, please ensure no other devices (i.e. printers) are using it";
    case SERCOMM_STATE_REFUSED:
      return "The port refused the line settings.";
    case SERCOMM_BAD_MODE:
      return "The port settings are not valid.";
    default:
      return "The port cannot be used.";
  }
}

std::string CSerComm::BuildModeString(unsigned baud, char parity, int dataBits, int stopBits,
                                      const char16_t* port) const {
  ModeSettings settings;
  if (port == nullptr) {
    std::lock_guard lock(m_stateMutex);
    settings.port = m_portName;
  } else if (!NarrowPortName(port, &settings.port)) {
    settings.port.clear();  // a name no port can have: Open refuses the mode string rather than take another port
  }
  settings.baud = baud;
  settings.parity = parity;
  settings.dataBits = dataBits;
  settings.stopBits = stopBits;
  return FormatModeString(settings);
}

// The eventfd stays readable until ClearWake reads it, so one signal ends the poll of a reader and
// of a writer alike, and also a poll that starts a moment later.
void CSerComm::Wake() {
  const uint64_t one = 1;
  if (m_wakeFd >= 0) (void)!write(m_wakeFd, &one, sizeof one);
}

// One read sets the counter back to 0 however many signals were added. Callers hold both the read
// and the write lock by then, so the waits under those locks have already ended.
void CSerComm::ClearWake() {
  uint64_t value = 0;
  if (m_wakeFd >= 0) (void)!read(m_wakeFd, &value, sizeof value);
}

// *fd is written only on success; on the failure paths the descriptor is closed here. O_NONBLOCK
// keeps open from waiting for a carrier and makes later reads and writes return EAGAIN, on which
// their deadline loops depend. O_NOCTTY keeps the port from becoming the controlling terminal.
int CSerComm::OpenDevice(const std::string& path, int* fd) const {
  const int opened = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) return errno == EBUSY ? SERCOMM_IN_USE : SERCOMM_CANNOT_OPEN;
  // Only terminals: a mode string must not turn a plain file into a "port".
  if (!isatty(opened)) {
    close(opened);
    return SERCOMM_STATE_UNREADABLE;
  }
  // flock also keeps out a second open in this process and root, whom TIOCEXCL lets through.
  if (flock(opened, LOCK_EX | LOCK_NB) != 0) {
    close(opened);
    return SERCOMM_IN_USE;
  }
  *fd = opened;
  return SERCOMM_OK;
}

// Kept apart from OpenDevice so that IsPortAvailable can probe a port without setting the
// exclusive flag on it.
int CSerComm::OpenDeviceExclusive(const std::string& path, int* fd) const {
  const int result = OpenDevice(path, fd);
  // Programs that do not take the flock are kept out by the terminal itself.
  if (result == SERCOMM_OK) ioctl(*fd, TIOCEXCL);
  return result;
}

// Starts from the terminal's current attributes, so fields not set here keep their values. The
// caller holds both locks and decides whether a failure closes fd.
int CSerComm::Configure(int fd, const ModeSettings& settings, bool rtsHandshake, bool ctsOutputFlow, bool keepQueues) {
  termios tio{};
  if (!m_operations->GetAttributes(fd, &tio)) return SERCOMM_STATE_UNREADABLE;
  if (!keepQueues) tcflush(fd, TCIOFLUSH);

  MakeRaw(tio);
  SetDataBitsFlags(tio, settings.dataBits);
  SetParityFlags(tio, settings.parity);
  if (settings.stopBits == 2) {
    tio.c_cflag |= CSTOPB;
  } else {
    tio.c_cflag &= ~CSTOPB;
  }
  // Linux has one switch for RTS and CTS flow; it follows the CTS setting, since output stalls on a device that
  // never raises CTS. The RTS "handshake" becomes RTS raised while the port is open.
  if (ctsOutputFlow) {
    tio.c_cflag |= CRTSCTS;
  } else {
    tio.c_cflag &= ~CRTSCTS;
  }
  speed_t code = B9600;
  const bool standard = SpeedCode(settings.baud, &code);
  if (standard) {
    cfsetispeed(&tio, code);
    cfsetospeed(&tio, code);
  }
  if (!m_operations->SetAttributes(fd, tio)) return SERCOMM_STATE_REFUSED;
  // The arbitrary rate comes after SetAttributes, because tio still carries the speed read at the
  // start and writing it afterwards would bring that speed back. For 28800 the framing is set
  // first, then the rate.
  if (!standard && !SetArbitraryBaudRate(fd, settings.baud)) return SERCOMM_STATE_REFUSED;

  // DTR stays low; RTS follows the handshake choice. Ports without modem lines refuse this, which is harmless.
  m_operations->SetModemLines(fd, rtsHandshake ? TIOCM_RTS : 0, TIOCM_DTR | (rtsHandshake ? 0 : TIOCM_RTS));
  // Done even with keepQueues, so that input received under the earlier speed or framing is not
  // read as new data.
  tcflush(fd, TCIFLUSH);
  return SERCOMM_OK;
}

// The string is parsed before anything is signalled or locked, so a bad one leaves an open port
// and its waits undisturbed. From Wake on, waits in progress end even if the open then fails.
int CSerComm::Open(const std::string& mode, bool rtsHandshake, bool ctsOutputFlow, bool /*errorChar*/,
                   bool keepQueues) {
  ModeSettings settings;
  switch (ParseModeString(mode, &settings)) {
    case ModeStringError::kOk:
      break;
    case ModeStringError::kNoColon:
      return SERCOMM_CANNOT_OPEN;
    case ModeStringError::kZeroBaud:
      return SERCOMM_ZERO_BAUD;
    default:
      return SERCOMM_BAD_MODE;
  }

  // Must come before the locks: a WaitEvent without a time limit holds m_readMutex until it is
  // woken.
  Wake();
  std::scoped_lock lock(m_readMutex, m_writeMutex);
  // Left set, the signal would end every later poll at once.
  ClearWake();
  {
    std::lock_guard state(m_stateMutex);
    // Both strings stay empty unless the open succeeds; Reopen therefore keeps its own copy of the
    // remembered mode and puts it back after a failure.
    m_modeString.clear();
    m_rememberedMode.clear();
  }
  m_reopenPending = false;
  m_abort = false;

  bool openedHere = false;
  // Another port, or a device that hung up: start from a fresh descriptor.
  if (m_fd >= 0 && (settings.port != m_openPath || m_removed)) CloseLocked();
  if (m_fd < 0) {
    int fd = -1;
    const int result = OpenDeviceExclusive(settings.port, &fd);
    if (result != SERCOMM_OK) return result;
    m_fd = fd;
    m_removed = false;
    openedHere = true;
    // This guard ends with the block. CloseLocked below takes the same mutex, which is not
    // recursive.
    std::lock_guard state(m_stateMutex);
    m_openPath = settings.port;
    m_portName = settings.port;
  }

  const int result = Configure(m_fd, settings, rtsHandshake, ctsOutputFlow, keepQueues);
  if (result != SERCOMM_OK) {
    if (openedHere) CloseLocked();
    return result;
  }
  // Events added by WaitEvent last only until the next successful Open, including one that merely
  // reconfigures the port.
  m_eventMask = SERCOMM_EVENT_RECEIVED;
  m_rtsHandshake = rtsHandshake;
  m_ctsOutputFlow = ctsOutputFlow;
  std::lock_guard state(m_stateMutex);
  m_modeString = mode;
  return SERCOMM_OK;
}

// The caller holds the read and write locks, so no transfer is using the descriptor. The exchange
// makes IsOpen and GetHandle, which take no lock, report -1 before the descriptor is closed, and
// makes a second call harmless. m_portName is kept, so BuildModeString can still name the port.
void CSerComm::CloseLocked() {
  const int fd = m_fd.exchange(-1);
  if (fd >= 0) {
    ioctl(fd, TIOCNXCL);  // the flag outlives the descriptor on some terminals (a pseudo-terminal's slave)
    close(fd);            // releases the flock as well
  }
  m_removed = false;
  std::lock_guard state(m_stateMutex);
  m_modeString.clear();
  m_openPath.clear();
}

// Takes both I/O locks and then m_stateMutex, so it must not be called while holding any of them.
// m_abort is left as it is; OnPortRemoval and Open reset it.
void CSerComm::Close() {
  Wake();
  std::scoped_lock lock(m_readMutex, m_writeMutex);
  ClearWake();
  CloseLocked();
}

bool CSerComm::GetModeString(std::string* out) const {
  if (out == nullptr || !IsOpen()) return false;
  std::lock_guard state(m_stateMutex);
  *out = m_modeString;
  return true;
}

// Reads first and polls only when the queue is empty, so queued bytes are returned even with
// timeoutMs 0. The deadline covers the whole call: with count 10, 6 bytes queued and 50 ms, it
// takes 6, then waits up to 50 ms in total for the other 4 and returns what it has.
unsigned CSerComm::Read(void* buffer, unsigned count, unsigned timeoutMs, int wakeFd) {
  if (buffer == nullptr || count == 0) return 0;
  std::lock_guard lock(m_readMutex);
  // The copy stays valid for the whole call, because closing the descriptor needs m_readMutex.
  const int fd = m_fd;
  if (fd < 0 || m_abort || m_removed) return 0;

  auto* bytes = static_cast<unsigned char*>(buffer);
  const Deadline deadline(timeoutMs);
  unsigned got = 0;
  while (got < count) {
    const ssize_t n = read(fd, bytes + got, count - got);
    if (n > 0) {
      got += static_cast<unsigned>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) {  // end of file or EIO: the device is gone
      m_removed = true;
      break;
    }
    if (deadline.Expired()) break;
    pollfd fds[3] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};  // poll skips a negative fd
    const int ready = poll(fds, 3, deadline.RemainingMs());
    if (ready < 0 && errno == EINTR) continue;
    // Time limit or wake signal: what was read so far is still returned. The signal is not
    // consumed here, so other waits see it too.
    if (ready <= 0 || fds[1].revents != 0 || fds[2].revents != 0) break;
    // A hang-up with POLLIN still set means bytes are left; the loop reads those first and marks
    // the removal afterwards.
    if (PollHungUp(fds[0].revents) && (fds[0].revents & POLLIN) == 0) {
      m_removed = true;
      break;
    }
  }
  return got;
}

unsigned CSerComm::WaitEvent(unsigned mask, int timeoutMs) {
  // Records the error and gives the 0 to return. A plain timeout also returns 0 but leaves
  // m_lastError alone, so an earlier failure stays visible in ShowLastError.
  const auto fail = [this](int error) {
    m_lastError = error;
    return 0u;
  };
  std::lock_guard lock(m_readMutex);
  const int fd = m_fd;
  if (fd < 0) return fail(EBADF);
  if (m_abort || m_removed) return fail(EIO);
  // Events accumulate over calls and unknown bits are dropped. A caller that once asked for CTS
  // keeps watching it, also with mask 0.
  m_eventMask |= mask & (SERCOMM_EVENT_RECEIVED | SERCOMM_EVENT_CTS_CHANGED);
  const unsigned watched = m_eventMask;
  const bool received = (watched & SERCOMM_EVENT_RECEIVED) != 0;
  // CTS cannot be polled: its state is compared with the one at the start, in short slices.
  const int startLines = (watched & SERCOMM_EVENT_CTS_CHANGED) != 0 ? m_operations->ModemLines(fd) : -1;
  if (!received && startLines < 0) return fail(EINVAL);

  // A negative timeout makes a zero deadline that is never consulted, since the uses below test
  // timeoutMs first.
  const Deadline deadline(timeoutMs < 0 ? 0u : static_cast<unsigned>(timeoutMs));
  for (;;) {
    unsigned events = 0;
    int queued = 0;
    if (received && ioctl(fd, FIONREAD, &queued) == 0 && queued > 0) events |= SERCOMM_EVENT_RECEIVED;
    if (startLines >= 0) {
      const int lines = m_operations->ModemLines(fd);
      // The XOR leaves the lines that differ from the start: CTS|DSR against DSR leaves CTS, so
      // the event is reported, while a change of DSR alone is masked out.
      if (lines >= 0 && ((lines ^ startLines) & TIOCM_CTS) != 0) events |= SERCOMM_EVENT_CTS_CHANGED;
    }
    if (events != 0) return events;
    // Checked after the events, so a timeout of 0 still takes one look.
    if (timeoutMs >= 0 && deadline.Expired()) return 0;
    int wait = timeoutMs < 0 ? -1 : deadline.RemainingMs();
    // With 25 ms left and CTS watched, the waits are about 10, 10 and 5 ms. Without CTS, one poll
    // covers the whole time.
    if (startLines >= 0) wait = wait < 0 ? kEventSliceMs : std::min(wait, kEventSliceMs);
    // With no events requested the port entry still reports a hang-up.
    pollfd fds[2] = {{fd, static_cast<short>(received ? POLLIN : 0), 0}, {m_wakeFd, POLLIN, 0}};
    const int ready = poll(fds, 2, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return fail(errno);
    if (fds[1].revents != 0) return fail(ECANCELED);  // closed, reopened or about to be removed
    // Bytes still queued were reported above; a hang-up with none left is the end of the device.
    if (PollHungUp(fds[0].revents)) {
      m_removed = true;
      return fail(EIO);
    }
  }
}

std::string CSerComm::ShowLastError() const {
  const int error = m_lastError;
  return error == 0 ? std::string() : std::system_category().message(error);
}

// Asks Read for no more than is queued, so its first read normally satisfies it. The 1 ms bounds
// the wait when another reader took the bytes in between.
unsigned CSerComm::ReadAvailable(void* buffer, unsigned capacity) {
  const int fd = m_fd;
  if (fd < 0 || buffer == nullptr || capacity == 0) return 0;
  int queued = 0;
  if (ioctl(fd, FIONREAD, &queued) != 0 || queued <= 0) return 0;
  return Read(buffer, std::min(static_cast<unsigned>(queued), capacity), 1);
}

// The caller holds m_writeMutex, which keeps fd open. Returns the bytes the driver accepted,
// possibly fewer than count.
unsigned CSerComm::WriteLocked(int fd, const unsigned char* data, unsigned count) {
  // With the default times, 100 bytes get 50 * 100 + 1000 = 6000 ms. The sum is 64-bit because a
  // large count would overflow 32 bits.
  const uint64_t limit = uint64_t{m_writePerByteMs} * count + m_writeConstantMs;
  const Deadline deadline(limit);
  unsigned sent = 0;
  while (sent < count && !m_abort) {
    const ssize_t n = write(fd, data + sent, count - sent);
    if (n > 0) {
      sent += static_cast<unsigned>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 is handled like EAGAIN: it falls through to the deadline and the
    // wait.
    if (n < 0 && errno != EAGAIN) {
      m_removed = true;
      break;
    }
    if (deadline.Expired()) break;
    pollfd fds[2] = {{fd, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
    const int ready = poll(fds, 2, deadline.RemainingMs());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || fds[1].revents != 0) break;
    if (PollHungUp(fds[0].revents)) {
      m_removed = true;
      break;
    }
  }
  return sent;
}

// Returns 0 even when the reopen succeeds, because the data is not sent again; that is left to the
// caller.
unsigned CSerComm::Write(const void* data, unsigned count) {
  if (data == nullptr || count == 0) return 0;
  std::string mode;
  {
    std::lock_guard lock(m_writeMutex);
    const int fd = m_fd;
    if (fd < 0 || m_abort) return 0;
    const unsigned sent = WriteLocked(fd, static_cast<const unsigned char*>(data), count);
    // During a pending removal no reopen is tried, since it would take back a device that is about
    // to go.
    if (sent > 0 || m_abort) {
      if (sent > 0) m_writeRetried = false;
      return sent;
    }
    std::lock_guard state(m_stateMutex);
    // Copied now because Close clears it. The block then ends, releasing the locks that Close has
    // to take.
    mode = m_modeString;
  }
  // Nothing went out: the device may have been pulled and plugged back in. Reopen once; a second failure in a
  // row leaves the port closed.
  Close();
  // The first empty write finds false here and reopens; a second in a row finds true and leaves
  // the port closed. Only a write that sends something sets the flag back.
  if (!m_writeRetried.exchange(true)) Open(mode, m_rtsHandshake, m_ctsOutputFlow, false, false);
  return 0;
}

// The wait holds no lock, so reads and writes go on meanwhile. The purge takes only m_writeMutex:
// that is enough to keep fd open and does not wait for a blocked reader.
int CSerComm::WaitAndPurgeInput(unsigned ms) {
  if (IsStopped()) return 0;
  if (ms > 0) {
    const Deadline deadline(ms);
    while (!deadline.Expired() && !IsStopped()) {
      pollfd wake{m_wakeFd, POLLIN, 0};
      if (poll(&wake, 1, deadline.RemainingMs()) > 0) break;
    }
  }
  std::lock_guard lock(m_writeMutex);
  const int fd = m_fd;
  if (fd < 0 || m_abort) return 0;
  return tcflush(fd, TCIFLUSH) == 0 ? 1 : 0;
}

// Holds m_writeMutex throughout, so no Write can add to the queue being waited for. Looking at the
// count in steps of at most 10 ms lets the deadline or a wake signal end the wait.
int CSerComm::Flush() {
  std::lock_guard lock(m_writeMutex);
  const int fd = m_fd;
  if (fd < 0 || m_abort) return 0;
  int queued = m_operations->OutputQueueCount(fd);
  // A negative count means the driver could not tell, which is reported as 0, not as sent.
  if (queued <= 0) return queued == 0 ? 1 : 0;
  const Deadline deadline(uint64_t{m_writePerByteMs} * static_cast<unsigned>(queued) + m_writeConstantMs);
  while (queued > 0 && !m_abort && !deadline.Expired()) {
    pollfd wake{m_wakeFd, POLLIN, 0};
    if (poll(&wake, 1, std::min(10, deadline.RemainingMs())) > 0) break;
    queued = m_operations->OutputQueueCount(fd);
  }
  return queued == 0 ? 1 : 0;
}

// Read, change and write back happen under one lock, so two setters cannot undo each other's bits.
// When change returns false nothing is written. It runs with m_writeMutex held and must not call a
// method that takes it.
template <typename Change>
bool CSerComm::ChangeSettings(Change change) {
  std::lock_guard lock(m_writeMutex);
  const int fd = m_fd;
  if (fd < 0) return false;
  termios tio{};
  if (!m_operations->GetAttributes(fd, &tio)) return false;
  if (!change(fd, tio)) return false;
  return m_operations->SetAttributes(fd, tio);
}

// Gives -1 when the port is closed or unreadable, so a query must not use -1 as a normal answer.
template <typename Query>
int CSerComm::QuerySettings(Query query) {
  std::lock_guard lock(m_writeMutex);
  const int fd = m_fd;
  if (fd < 0) return -1;
  termios tio{};
  if (!m_operations->GetAttributes(fd, &tio)) return -1;
  return query(fd, tio);
}

// A string that does not parse, such as the empty one of a closed port, is left alone. Otherwise
// only the edited part changes: after SetBaudRate(19200), 9600,N,8,1 becomes 19200,N,8,1.
template <typename Edit>
void CSerComm::NoteModeSetting(Edit edit) {
  std::lock_guard state(m_stateMutex);
  ModeSettings settings;
  if (ParseModeString(m_modeString, &settings) != ModeStringError::kOk) return;
  edit(settings);
  m_modeString = FormatModeString(settings);
}

bool CSerComm::SetBaudRate(int baud) {
  if (baud <= 0) return false;
  speed_t code = B9600;
  bool changed = false;
  // A rate without a termios code is set directly on the descriptor, so this branch takes the lock
  // that ChangeSettings takes in the other.
  if (!SpeedCode(static_cast<unsigned>(baud), &code)) {
    std::lock_guard lock(m_writeMutex);
    changed = m_fd >= 0 && SetArbitraryBaudRate(m_fd, static_cast<unsigned>(baud));
  } else {
    changed = ChangeSettings(
        [code](int, termios& tio) { return cfsetispeed(&tio, code) == 0 && cfsetospeed(&tio, code) == 0; });
  }
  if (changed) NoteModeSetting([baud](ModeSettings& s) { s.baud = static_cast<unsigned>(baud); });
  return changed;
}

bool CSerComm::SetDataBits(int bits) {
  if (bits < 5 || bits > 8) return false;
  const bool changed = ChangeSettings([bits](int, termios& tio) {
    SetDataBitsFlags(tio, bits);
    return true;
  });
  if (changed) NoteModeSetting([bits](ModeSettings& s) { s.dataBits = bits; });
  return changed;
}

bool CSerComm::SetParity(char letter) {
  // Rejects a bad letter before the port is locked or its settings are read.
  termios probe{};
  if (!SetParityFlags(probe, letter)) return false;
  const bool changed = ChangeSettings([letter](int, termios& tio) { return SetParityFlags(tio, letter); });
  // The mode string gets the capital letter, whichever case was passed.
  if (changed) NoteModeSetting([letter](ModeSettings& s) { s.parity = static_cast<char>(std::toupper(letter)); });
  return changed;
}

bool CSerComm::SetStopBits(int stopBits) {
  if (stopBits != 1 && stopBits != 2) return false;
  const bool changed = ChangeSettings([stopBits](int, termios& tio) {
    tio.c_cflag = stopBits == 2 ? (tio.c_cflag | CSTOPB) : (tio.c_cflag & ~CSTOPB);
    return true;
  });
  if (changed) NoteModeSetting([stopBits](ModeSettings& s) { s.stopBits = stopBits; });
  return changed;
}

int CSerComm::GetBaudRate() {
  return QuerySettings([](int fd, const termios& tio) {
    const speed_t code = cfgetospeed(&tio);
    for (const auto& entry : kSpeeds) {
      if (entry.code == code) return static_cast<int>(entry.baud);
    }
    // No table entry has this code, so the rate is asked from the descriptor itself.
    return GetArbitraryBaudRate(fd);
  });
}

int CSerComm::GetDataBits() {
  return QuerySettings([](int, const termios& tio) {
    switch (tio.c_cflag & CSIZE) {
      case CS5:
        return 5;
      case CS6:
        return 6;
      case CS7:
        return 7;
      default:
        return 8;
    }
  });
}

// The reverse of SetParityFlags. Where char is signed, the failure value is negative, so compare
// it with static_cast<char>(0xFF) and not with the int 0xFF.
char CSerComm::GetParity() {
  const int letter = QuerySettings([](int, const termios& tio) -> int {
    if ((tio.c_cflag & PARENB) == 0) return 'N';
    const bool odd = (tio.c_cflag & PARODD) != 0;
    if ((tio.c_cflag & CMSPAR) != 0) return odd ? 'M' : 'S';
    return odd ? 'O' : 'E';
  });
  return letter < 0 ? static_cast<char>(0xFF) : static_cast<char>(letter);
}

int CSerComm::GetStopBits() {
  return QuerySettings([](int, const termios& tio) { return (tio.c_cflag & CSTOPB) != 0 ? 2 : 1; });
}

// SetModemLines takes the lines to raise, then the lines to lower; swapping the arguments inverts
// the call.
int CSerComm::SetRTS(int function) {
  if (function != 3 && function != 4) return -1;
  std::lock_guard lock(m_writeMutex);
  const int fd = m_fd;
  if (fd < 0) return -1;
  const bool ok =
      function == 3 ? m_operations->SetModemLines(fd, TIOCM_RTS, 0) : m_operations->SetModemLines(fd, 0, TIOCM_RTS);
  return ok ? function : -1;
}

int CSerComm::GetCTSFlowControl() {
  std::lock_guard lock(m_writeMutex);
  const int fd = m_fd;
  if (fd < 0) return -1;
  const int on = m_operations->CtsFlowControl(fd);
  return on < 0 ? -1 : (on != 0 ? 2 : 1);
}

int CSerComm::GetOutputQueueCount() {
  std::lock_guard lock(m_writeMutex);
  const int fd = m_fd;
  if (fd < 0 || m_abort) return 0;
  return std::max(0, m_operations->OutputQueueCount(fd));
}

// With fewer than 9 places nothing is copied and false is returned, but *count is set. A call with
// null rates thus tells the size needed, although it returns false.
bool CSerComm::GetBaudRates(const char16_t* /*port*/, int* count, int* rates, int capacity) {
  constexpr int kCount = static_cast<int>(std::size(kBaudRates));
  if (count != nullptr) *count = kCount;
  if (rates == nullptr || capacity < kCount) return false;
  std::copy(std::begin(kBaudRates), std::end(kBaudRates), rates);
  return true;
}

// Replaces the whole list, so an index obtained before this call may name another port afterwards.
void CSerComm::EnumeratePorts() {
  std::lock_guard state(m_stateMutex);
  m_ports = ListSerialPorts(m_sysClassTty, std::getenv("IMVARA_EXTRA_PORTS"));
}

int CSerComm::GetPortCount() const {
  std::lock_guard state(m_stateMutex);
  return static_cast<int>(m_ports.size());
}

bool CSerComm::GetEnumeratedPortName(char16_t* out, size_t capacity, int index) const {
  std::lock_guard state(m_stateMutex);
  if (index < 0 || static_cast<size_t>(index) >= m_ports.size()) return false;
  return WidenPortName(m_ports[static_cast<size_t>(index)], out, capacity);
}

bool CSerComm::GetEnumeratedDeviceName(char16_t* out, size_t capacity, int index) const {
  // Ports are known by their device path only; the openable name and the listed name are the same.
  return GetEnumeratedPortName(out, capacity, index);
}

// Opens the device briefly to find out, so another open of it during that moment gets
// SERCOMM_IN_USE. The result can be outdated as soon as it is returned; Open still has to be
// checked.
bool CSerComm::IsPortAvailable(const char16_t* port) {
  std::string path;
  if (!NarrowPortName(port, &path) || path.empty()) return false;
  {
    std::lock_guard state(m_stateMutex);
    if (IsOpen() && path == m_openPath) return false;  // ours and in use
  }
  int fd = -1;
  if (OpenDevice(path, &fd) != SERCOMM_OK) return false;
  termios tio{};
  const bool readable = tcgetattr(fd, &tio) == 0;
  close(fd);
  return readable;
}

// A valid name is stored even when the port turns out to be unavailable, so false does not mean
// the old name was kept. An open port is not affected.
bool CSerComm::SetPortName(const char16_t* port) {
  std::string path;
  if (!NarrowPortName(port, &path)) return false;
  {
    std::lock_guard state(m_stateMutex);
    m_portName = path;
  }
  return IsPortAvailable(port);
}

void CSerComm::GetPortName(std::string* out) const {
  if (out == nullptr) return;
  std::lock_guard state(m_stateMutex);
  *out = m_portName;
}

// Everything before the last colon must equal the notified name, so a port path may itself contain
// colons. For /dev/ttyUSB1:9600,N,8,1 the colon is at 12: /dev/ttyUSB1 matches, /dev/ttyUSB does
// not.
bool CSerComm::MatchesMode(const std::string& notified, const std::string& mode) const {
  const auto colon = mode.rfind(':');
  return colon != std::string::npos && !notified.empty() && mode.compare(0, colon, notified) == 0 &&
         notified.size() == colon;
}

bool CSerComm::OnPortRemovePending(const char* deviceName) {
  std::string mode;
  if (!GetModeString(&mode) || !MatchesMode(NotifiedPortName(deviceName), mode)) return false;
  // Set before the signal, so that a woken thread already sees the port as stopped. The descriptor
  // stays open until the removal itself.
  m_abort = true;
  Wake();  // ends a wait in progress; cleared by the removal or the next open
  return true;
}

bool CSerComm::OnPortRemoval(const char* deviceName) {
  std::string mode;
  if (!GetModeString(&mode) || !MatchesMode(NotifiedPortName(deviceName), mode)) return false;
  // The mode was copied above because Close clears it. It is remembered only after the close, for
  // OnPortArrival to compare with.
  Close();
  m_abort = false;
  std::lock_guard state(m_stateMutex);
  m_rememberedMode = mode;
  return true;
}

// Open clears the remembered mode, so it is stored again after a failure. m_reopenPending then
// lets OnDeviceNodesChanged retry, for instance when the device was announced before it could be
// opened.
bool CSerComm::Reopen() {
  std::string remembered;
  {
    std::lock_guard state(m_stateMutex);
    remembered = m_rememberedMode;
  }
  if (Open(remembered, m_rtsHandshake, m_ctsOutputFlow, false, false) == SERCOMM_OK) return true;
  std::lock_guard state(m_stateMutex);
  m_rememberedMode = remembered;
  m_reopenPending = true;
  return false;
}

bool CSerComm::OnPortArrival(const char* deviceName) {
  if (IsOpen()) return false;
  std::string remembered;
  {
    std::lock_guard state(m_stateMutex);
    remembered = m_rememberedMode;
  }
  if (!MatchesMode(NotifiedPortName(deviceName), remembered)) return false;
  return Reopen();
}

// This event names no device, so it acts only after a reopen has already failed.
bool CSerComm::OnDeviceNodesChanged() {
  if (IsOpen() || !m_reopenPending) return false;
  return Reopen();
}

// Write and Flush compute their limit when they start, so a transfer in progress keeps the old
// one.
void CSerComm::SetWriteTimeouts(unsigned perByteMs, unsigned constantMs) {
  m_writePerByteMs = perByteMs;
  m_writeConstantMs = constantMs;
}

void CSerComm::SetPortOperations(std::unique_ptr<CPortOperations> operations) {
  if (!operations) return;
  // WaitEvent uses m_operations under the read lock, other methods under the write lock, so
  // replacing it needs both. No wake is sent: the call waits until a running WaitEvent ends by
  // itself.
  std::scoped_lock lock(m_readMutex, m_writeMutex);
  m_operations = std::move(operations);
}

void CSerComm::SetSysClassTty(std::string path) {
  std::lock_guard state(m_stateMutex);
  m_sysClassTty = std::move(path);
}
