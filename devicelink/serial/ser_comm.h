// One serial port (a terminal device) opened exclusively and configured from a mode string. Reads wait in poll()
// with a deadline; reads and writes each have their own lock, so the worker thread can read while the
// user-interface thread writes or purges. Nothing here throws.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devicelink/serial/port_operations.h"

// Results of CSerComm::Open.
enum : int {
  SERCOMM_OK = 0,
  SERCOMM_ZERO_BAUD = -1,         // the mode string asks for baud rate 0
  SERCOMM_CANNOT_OPEN = -2,       // no colon in the mode string, or the device cannot be opened
  SERCOMM_STATE_UNREADABLE = -3,  // the device is not a terminal or its settings cannot be read
  SERCOMM_STATE_REFUSED = -6,     // the terminal refused the line settings
  SERCOMM_BAD_MODE = -8,          // the mode string is malformed (see ModeStringError)
  SERCOMM_IN_USE = -9,            // another program (or another port object) holds the port
};

// Port events a caller can wait for with CSerComm::WaitEvent, as bits of an event mask.
enum : unsigned {
  SERCOMM_EVENT_RECEIVED = 0x0001,     // bytes have been received
  SERCOMM_EVENT_CTS_CHANGED = 0x0008,  // the CTS line changed
};

class CSerComm {
 public:
  CSerComm();
  virtual ~CSerComm();
  CSerComm(const CSerComm&) = delete;
  CSerComm& operator=(const CSerComm&) = delete;

  // Text for a result of Open, for the application to show; empty for SERCOMM_OK.
  [[nodiscard]] static const char* ResultText(int result);

  // "<port>:<baud>,<parity>,<data>,<stop>" for the given port path, or for the stored port name when port is null.
  // A path with a unit above 0xFF gives an empty port name, which Open refuses.
  [[nodiscard]] std::string BuildModeString(unsigned baud, char parity, int dataBits, int stopBits,
                                            const char16_t* port) const;

  // Opens (or, for the port already open, reconfigures) the port; SERCOMM_OK or one of the codes above. A
  // malformed mode string touches nothing. Asking for another port than the open one closes the open one first.
  // A port opened by this call is closed again when its configuration fails. errorChar has no equivalent in
  // termios and is ignored; keepQueues only skips the purge before configuring. A reopen after a removal, or after a
  // write that sent nothing, keeps the flow control of the last successful open.
  int Open(const std::string& mode, bool rtsHandshake, bool ctsOutputFlow, bool errorChar, bool keepQueues);
  void Close();
  [[nodiscard]] bool IsOpen() const { return m_fd.load() >= 0; }
  bool GetModeString(std::string* out) const;

  // Waits until count bytes are there or timeoutMs has passed and returns what was read; 0 when the port is
  // closed, removed or aborted. A readable wakeFd (the process's abort event) also ends the wait.
  unsigned Read(void* buffer, unsigned count, unsigned timeoutMs, int wakeFd = -1);
  // Reads what is already queued, at most capacity bytes.
  unsigned ReadAvailable(void* buffer, unsigned capacity);

  // Bytes written within the write time limit (per-byte plus constant). A write that sends nothing closes the
  // port and reopens it once with the same mode string (a device pulled and plugged back in).
  unsigned Write(const void* data, unsigned count);
  unsigned WriteByte(char byte) { return Write(&byte, 1); }
  unsigned WriteText(const std::string& text) { return Write(text.data(), static_cast<unsigned>(text.size())); }

  // Adds mask's events to the port's event mask (received bytes only after Open), then waits until one of the
  // events in it happens, at most timeoutMs (negative: no limit), and returns the bits of those that did. 0 after
  // the time limit, and 0 on failure (port closed or closed meanwhile, hung up, nothing to wait for), which
  // ShowLastError then describes. A change of CTS is looked for every 10 ms, on drivers that report modem lines.
  // Reads wait for this to end.
  unsigned WaitEvent(unsigned mask, int timeoutMs = -1);
  // The system's text for the last failure of WaitEvent, empty when it has not failed; the application shows it
  // (the device link opens no window).
  [[nodiscard]] std::string ShowLastError() const;

  // Waits ms milliseconds (less when closed or aborted), then discards pending input. 1 on success, 0 when closed,
  // aborted or the purge failed.
  int WaitAndPurgeInput(unsigned ms);
  // Waits (bounded by the write time limit) until the driver has sent its output. 1 when sent, 0 otherwise.
  int Flush();

  bool SetBaudRate(int baud);
  bool SetDataBits(int bits);   // 5 to 8
  bool SetParity(char letter);  // N O E M S, either case
  bool SetStopBits(int stopBits);
  [[nodiscard]] int GetBaudRate();          // -1 when closed or unreadable
  [[nodiscard]] int GetDataBits();          // -1 when closed or unreadable
  [[nodiscard]] char GetParity();           // 'N' 'O' 'E' 'M' 'S'; the byte 0xFF when closed or unreadable
  [[nodiscard]] int GetStopBits();          // 1 or 2; -1 when closed or unreadable
  int SetRTS(int function);                 // 3 raise, 4 lower: the function, or -1
  [[nodiscard]] int GetCTSFlowControl();    // 2 on, 1 off, -1 closed or unreadable
  [[nodiscard]] int GetOutputQueueCount();  // 0 when closed, aborted or unknown

  // Writes the rates 921600 ... 9600 (9 of them) into rates when capacity allows; *count = 9 in every case.
  static bool GetBaudRates(const char16_t* port, int* count, int* rates, int capacity);

  void EnumeratePorts();
  [[nodiscard]] int GetPortCount() const;
  bool GetEnumeratedPortName(char16_t* out, size_t capacity, int index) const;
  bool GetEnumeratedDeviceName(char16_t* out, size_t capacity, int index) const;

  // True when the port exists, is a terminal and nobody holds it. Never touches a port that is open, here or
  // elsewhere: the port this object has open is reported as unavailable.
  bool IsPortAvailable(const char16_t* port);
  bool SetPortName(const char16_t* port);
  void GetPortName(std::string* out) const;

  // Hot-plug events for the open (or remembered) port.
  bool OnPortArrival(const char* deviceName);
  bool OnPortRemoval(const char* deviceName);
  bool OnPortRemovePending(const char* deviceName);
  bool OnDeviceNodesChanged();

  // The file descriptor, -1 when closed (the worker polls it).
  [[nodiscard]] int GetHandle() const { return m_fd.load(); }
  // The device hung up (POLLHUP or EIO): reads return nothing until the port is closed or reopened.
  [[nodiscard]] bool IsRemoved() const { return m_removed.load(); }
  // Transfers would return at once: closed, removed or a removal pending.
  [[nodiscard]] bool IsStopped() const { return !IsOpen() || m_removed.load() || m_abort.load(); }

  void SetWriteTimeouts(unsigned perByteMs, unsigned constantMs);
  void SetPortOperations(std::unique_ptr<CPortOperations> operations);
  // Where EnumeratePorts looks for ttys (tests point it at a small tree).
  void SetSysClassTty(std::string path);

 private:
  int OpenDevice(const std::string& path, int* fd) const;
  int OpenDeviceExclusive(const std::string& path, int* fd) const;
  int Configure(int fd, const struct ModeSettings& settings, bool rtsHandshake, bool ctsOutputFlow, bool keepQueues);
  void CloseLocked();
  unsigned WriteLocked(int fd, const unsigned char* data, unsigned count);
  template <typename Change>
  bool ChangeSettings(Change change);
  template <typename Query>
  int QuerySettings(Query query);
  // Keeps the mode string in step with a line setting changed after the open, so that a reopen (after a removal,
  // or a write that sent nothing) restores the line as it was, not as it was opened.
  template <typename Edit>
  void NoteModeSetting(Edit edit);
  bool Reopen();
  bool MatchesMode(const std::string& notified, const std::string& mode) const;
  void Wake();
  void ClearWake();

  std::atomic<int> m_fd{-1};
  std::atomic<bool> m_abort{false};
  std::atomic<bool> m_removed{false};
  std::atomic<bool> m_reopenPending{false};
  std::atomic<bool> m_writeRetried{false};
  // Flow control of the last successful open, kept by a reopen after a removal or a write that sent nothing.
  std::atomic<bool> m_rtsHandshake{true};
  std::atomic<bool> m_ctsOutputFlow{false};
  std::atomic<unsigned> m_writePerByteMs{50};
  std::atomic<unsigned> m_writeConstantMs{1000};
  std::atomic<unsigned> m_eventMask{SERCOMM_EVENT_RECEIVED};
  std::atomic<int> m_lastError{0};  // errno of WaitEvent's last failure
  int m_wakeFd = -1;                // eventfd that ends a poll early (close, pending removal)

  // Lock order: m_readMutex, then m_writeMutex, then m_stateMutex.
  std::mutex m_readMutex;
  std::mutex m_writeMutex;
  mutable std::mutex m_stateMutex;
  std::string m_portName;
  std::string m_openPath;
  std::string m_modeString;
  std::string m_rememberedMode;
  std::vector<std::string> m_ports;
  std::string m_sysClassTty = "/sys/class/tty";
  std::unique_ptr<CPortOperations> m_operations;
};
