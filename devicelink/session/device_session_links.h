// What the device-handler facade lends the command engine: its status sink, the consumers of received tagged
// messages and the pump events that bracket every call into the application.
#pragma once

class TTRANSFER_STATUS;
class TTAG_IMAGE_POST_TRANSFER_PROCESSOR;
class TTAG_SCRIPT_POST_TRANSFER_PROCESSOR;
class TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR;
class TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR;
class TTAG_FILE_POST_TRANSFER_PROCESSOR;
class TTAG_CODE_POST_TRANSFER_PROCESSOR;

// The two pump events of the facade. A user-interface thread that waits for a request dispatches its window
// messages exactly between StartPump and StopPump, so the application's handlers may use the user interface.
// The facade sets its events only in a threaded reader session; an unthreaded one has nobody waiting.
class TPUMP_EVENTS {
 public:
  TPUMP_EVENTS() = default;
  virtual ~TPUMP_EVENTS() = default;

  TPUMP_EVENTS(const TPUMP_EVENTS&) = delete;
  TPUMP_EVENTS& operator=(const TPUMP_EVENTS&) = delete;

  // Resets stop-pump, sets start-pump: the device link is about to call into the application.
  virtual void StartPump() = 0;
  // Resets start-pump, sets stop-pump: the call has returned.
  virtual void StopPump() = 0;
};

// Every pointer may be null: the engine then uses a status sink of its own, delivers nothing and brackets
// nothing. The objects must outlive the engine.
struct DeviceSessionLinks {
  TTRANSFER_STATUS* transferStatus = nullptr;
  TTAG_IMAGE_POST_TRANSFER_PROCESSOR* imageDelivery = nullptr;
  TTAG_SCRIPT_POST_TRANSFER_PROCESSOR* scriptProcessor = nullptr;
  TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR* scriptHostCommandProcessor = nullptr;
  TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR* scriptHostDataProcessor = nullptr;
  TTAG_FILE_POST_TRANSFER_PROCESSOR* fileProcessor = nullptr;
  TTAG_CODE_POST_TRANSFER_PROCESSOR* codeProcessor = nullptr;
  TPUMP_EVENTS* pumpEvents = nullptr;
};
