// Base of the test doubles of the communication handler: an always-open port without settings, names, timer or
// hot-plug events, so that a double writes only the reads and writes it is about.
#pragma once

#include "devicelink/serial/communication_handler.h"

// Answers the port-management calls of the communication handler with fixed values, so a derived
// double supplies the data traffic itself. Reading and writing are not defined here; ReadAvailable
// is routed to the double's own Read. Open and Flush ask the virtual IsOpen, so a double that
// overrides IsOpen to report a closed port changes their results too.
class CInertCommunicationHandler : public CCommunicationHandler {
 public:
  TSTRING* BuildModeString(unsigned, char, int, int, const char16_t*) override { return nullptr; }
  int Open(TSTRING*, bool, bool, bool, bool) override { return IsOpen(); }
  int IsOpen() override { return 1; }
  int Close() override { return 1; }
  // Timeout 0 asks for what is already queued. A double whose Read needs some time to see bytes
  // has to override this as well.
  unsigned ReadAvailable(unsigned char* buffer, unsigned capacity) override { return Read(buffer, capacity, 0); }
  int GetOutputQueueCount() override { return 0; }
  int WaitAndPurgeInput(unsigned) override { return 1; }
  int Flush() override { return IsOpen(); }
  void Sleep(unsigned) override {}
  int IsPortAvailable(const char16_t*) override { return 1; }
  int SetPortName(const char16_t*) override { return 1; }
  TSTRING* GetPortName() override { return nullptr; }
  int SetBaudRate(int) override { return 1; }
  int GetBaudRate() override { return 115200; }
  int SetDataBits(int) override { return 1; }
  int GetDataBits() override { return 8; }
  int SetParity(char) override { return 1; }
  char GetParity() override { return 'N'; }
  int SetStopBits(int) override { return 1; }
  int GetStopBits() override { return 1; }
  int GetHandle() override { return -1; }
  void StartTimer() override {}
  long GetElapsedSeconds() override { return 0; }
  void EnumeratePorts() override {}
  int GetPortCount() override { return 0; }
  int GetEnumeratedPortName(char16_t*, size_t, int) override { return 0; }
  int GetEnumeratedDeviceName(char16_t*, size_t, int) override { return 0; }
  int GetMaximumBaudRate(const char16_t*) override { return 115200; }
  int GetBaudRateCount(const char16_t*) override { return 0; }
  // Reports success with an empty list: the count is cleared so that the caller does not go on
  // with an old value, and the rates buffer is left untouched.
  int GetBaudRates(const char16_t*, int* count, int*, int) override {
    if (count != nullptr) *count = 0;
    return 1;
  }
  int SaveFramingAndSet8N1() override { return 1; }
  int RestoreFraming() override { return 1; }
  // No modem lines.
  int SetRTS(int) override { return -1; }
  int GetCTSFlowControl() override { return -1; }
  int OnPortArrival(const char*) override { return 0; }
  int OnPortRemoval(const char*) override { return 0; }
  int OnDeviceNodesChanged() override { return 0; }
  int OnPortRemovePending(const char*) override { return 0; }
};
