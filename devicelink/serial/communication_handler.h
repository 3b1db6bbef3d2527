// The byte channel to the device: open and configure, timed reads, writes with optional drain, waiting and purging,
// port name and line settings, port lists, RTS and CTS, hot-plug events and timers. The operations keep a fixed
// order because every caller depends on this one interface.
#pragma once

#include <chrono>
#include <cstddef>

class TSTRING;

class CCommunicationHandler {
 public:
  CCommunicationHandler();
  virtual ~CCommunicationHandler();
  CCommunicationHandler(const CCommunicationHandler&) = delete;
  CCommunicationHandler& operator=(const CCommunicationHandler&) = delete;

  // New strings returned by BuildModeString and GetPortName belong to the caller (null when out of memory).
  virtual TSTRING* BuildModeString(unsigned baud, char parity, int dataBits, int stopBits, const char16_t* port) = 0;
  virtual int Open(TSTRING* modeString, bool rtsHandshake, bool ctsOutputFlow, bool errorChar, bool keepQueues) = 0;
  virtual int IsOpen() = 0;
  virtual int Close() = 0;
  virtual unsigned Read(unsigned char* buffer, unsigned count, unsigned timeoutMs) = 0;
  virtual int ReadString(TSTRING* out, unsigned count, unsigned timeoutMs) = 0;
  virtual unsigned ReadAvailable(unsigned char* buffer, unsigned capacity) = 0;
  virtual int Write(TSTRING* data, int offset, int length, bool waitUntilSent) = 0;
  virtual int WriteString(TSTRING* data) = 0;
  virtual int GetOutputQueueCount() = 0;
  virtual int WaitAndPurgeInput(unsigned ms) = 0;
  virtual int Flush() = 0;
  virtual void Sleep(unsigned ms) = 0;
  virtual int IsPortAvailable(const char16_t* port) = 0;
  virtual int SetPortName(const char16_t* port) = 0;
  virtual TSTRING* GetPortName() = 0;
  virtual int SetBaudRate(int baud) = 0;
  virtual int GetBaudRate() = 0;
  virtual int SetDataBits(int bits) = 0;
  virtual int GetDataBits() = 0;
  virtual int SetParity(char letter) = 0;
  virtual char GetParity() = 0;
  virtual int SetStopBits(int stopBits) = 0;
  virtual int GetStopBits() = 0;
  virtual int GetHandle() = 0;
  virtual void StartTimer() = 0;
  virtual long GetElapsedSeconds() = 0;
  virtual void EnumeratePorts() = 0;
  virtual int GetPortCount() = 0;
  virtual int GetEnumeratedPortName(char16_t* out, size_t capacity, int index) = 0;
  virtual int GetEnumeratedDeviceName(char16_t* out, size_t capacity, int index) = 0;
  virtual int GetMaximumBaudRate(const char16_t* port) = 0;
  virtual int GetBaudRateCount(const char16_t* port) = 0;
  virtual int GetBaudRates(const char16_t* port, int* count, int* rates, int capacity) = 0;
  virtual int SaveFramingAndSet8N1() = 0;
  virtual int RestoreFraming() = 0;
  virtual int SetRTS(int function) = 0;
  virtual int GetCTSFlowControl() = 0;
  virtual int OnPortArrival(const char* deviceName) = 0;
  virtual int OnPortRemoval(const char* deviceName) = 0;
  virtual int OnDeviceNodesChanged() = 0;
  virtual int OnPortRemovePending(const char* deviceName) = 0;
  // 1 when more than the inactivity timeout has passed since the last read that returned data.
  virtual int TimeoutExpired();
  // The clock the timed waits over this port are measured on: the steady clock, or a test double's virtual one, so
  // that a wait counted in reads that time out takes no real time there.
  [[nodiscard]] virtual std::chrono::steady_clock::time_point Now() const { return std::chrono::steady_clock::now(); }

  // The result code of the last Open (SERCOMM_... for the serial port), so the application can show its text.
  [[nodiscard]] int GetLastOpenResult() const { return m_lastOpenResult; }
  void SetInactivityTimeoutMs(int ms) { m_inactivityTimeoutMs = ms; }

  // Read by the tagged-message reader: time limit per body chunk, for the frame header, and the longest body.
  int m_dataReadTimeoutMs = 1000;
  int m_headerReadTimeoutMs = 2000;
  unsigned m_largestMessage = 0x400000;

 protected:
  using Clock = std::chrono::steady_clock;

  void NoteActivity() { m_lastActivity = Clock::now(); }

  int m_savedDataBits = 8;
  char m_savedParity = 'N';
  int m_savedStopBits = 1;
  Clock::time_point m_lastActivity;
  int m_inactivityTimeoutMs = 2000;
  int m_lastOpenResult = 0;
};
