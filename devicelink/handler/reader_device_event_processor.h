#pragma once

// Receives the reader's own events that arrive as tagged messages.
class READER_DEVICE_EVENT_PROCESSOR {
 public:
  READER_DEVICE_EVENT_PROCESSOR() = default;
  virtual ~READER_DEVICE_EVENT_PROCESSOR() = default;

  READER_DEVICE_EVENT_PROCESSOR(const READER_DEVICE_EVENT_PROCESSOR&) = delete;
  READER_DEVICE_EVENT_PROCESSOR& operator=(const READER_DEVICE_EVENT_PROCESSOR&) = delete;

  // TRGEVT: the trigger was pulled.
  virtual void OnTriggerEvent(int /*value*/) {}
  // A tagged command that nothing else takes; the name is zero-terminated and valid during the call.
  virtual void OnUnrecognizedCommand(const char* /*commandName*/) {}
};
