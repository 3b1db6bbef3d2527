// Tests of the connection and its modules: the device's reports taken and dropped, so that nothing is shown and every
// search goes on.
#pragma once

#include "devicelink/handler/event_handler.h"

class QuietDeviceEvents final : public XEventHandler {
 public:
  int UpdateProgress(int, int, int, int, int) override { return 1; }
  int UpdateProgressWithParametersArray(int, int, int, int, int, char16_t*, bool, void**, int) override { return 1; }
  int UpdateProgressWithoutTransferType(unsigned, unsigned) override { return 1; }
  int ProcessReceivedData(int, void*, int) override { return 0; }
};
