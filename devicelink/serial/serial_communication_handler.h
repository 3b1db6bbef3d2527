// The communication handler over one serial port.
#pragma once

#include "devicelink/serial/communication_handler.h"
#include "devicelink/serial/ser_comm.h"

class CSerialCommunicationHandler : public CCommunicationHandler {
 public:
  CSerialCommunicationHandler();
  ~CSerialCommunicationHandler() override;

  TSTRING* BuildModeString(unsigned baud, char parity, int dataBits, int stopBits, const char16_t* port) override;
  int Open(TSTRING* modeString, bool rtsHandshake, bool ctsOutputFlow, bool errorChar, bool keepQueues) override;
  int IsOpen() override;
  int Close() override;
  unsigned Read(unsigned char* buffer, unsigned count, unsigned timeoutMs) override;
  // Waits for count bytes, at most about timeoutMs, and stops when the abort flag is set. On the pump's thread it
  // waits in poll slices and runs the pump between them. 0 when closed (or out is read-only), else 1 with the bytes in
  // out (out->size may be 0).
  int ReadString(TSTRING* out, unsigned count, unsigned timeoutMs) override;
  unsigned ReadAvailable(unsigned char* buffer, unsigned capacity) override;
  // With waitUntilSent, waits until the driver's output queue is empty, at most 50 ms per byte plus 1000 ms and
  // not past an abort; 0 when the bytes were not all accepted or not all sent in that time.
  int Write(TSTRING* data, int offset, int length, bool waitUntilSent) override;
  int WriteString(TSTRING* data) override;
  int GetOutputQueueCount() override;
  int WaitAndPurgeInput(unsigned ms) override;
  int Flush() override;
  void Sleep(unsigned ms) override;
  int IsPortAvailable(const char16_t* port) override;
  int SetPortName(const char16_t* port) override;
  TSTRING* GetPortName() override;
  int SetBaudRate(int baud) override;
  int GetBaudRate() override;
  int SetDataBits(int bits) override;
  int GetDataBits() override;
  int SetParity(char letter) override;
  char GetParity() override;
  int SetStopBits(int stopBits) override;
  int GetStopBits() override;
  int GetHandle() override;
  void StartTimer() override;
  long GetElapsedSeconds() override;
  void EnumeratePorts() override;
  int GetPortCount() override;
  int GetEnumeratedPortName(char16_t* out, size_t capacity, int index) override;
  int GetEnumeratedDeviceName(char16_t* out, size_t capacity, int index) override;
  int GetMaximumBaudRate(const char16_t* port) override;
  int GetBaudRateCount(const char16_t* port) override;
  int GetBaudRates(const char16_t* port, int* count, int* rates, int capacity) override;
  int SaveFramingAndSet8N1() override;
  int RestoreFraming() override;
  int SetRTS(int function) override;
  int GetCTSFlowControl() override;
  int OnPortArrival(const char* deviceName) override;
  int OnPortRemoval(const char* deviceName) override;
  int OnDeviceNodesChanged() override;
  int OnPortRemovePending(const char* deviceName) override;

  // The port itself, for settings that have no handler operation (time limits, a fake port in tests).
  CSerComm& Port() { return m_serComm; }
  // Poll slice of ReadString and the drain limit of Write (tests shorten them).
  void SetReadSliceMs(unsigned ms) { m_readSliceMs = ms == 0 ? 1 : ms; }
  void SetDrainLimit(unsigned perByteMs, unsigned constantMs, unsigned pollMs);

 private:
  CSerComm m_serComm;
  long m_timerStart = 0;
  unsigned m_readSliceMs = 10;
  unsigned m_drainPerByteMs = 50;
  unsigned m_drainConstantMs = 1000;
  unsigned m_drainPollMs = 50;
};
