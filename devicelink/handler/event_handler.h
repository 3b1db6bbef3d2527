#pragma once

// The callback interface the application implements to hear from the device link. Every call comes from the
// thread that executes device requests, bracketed so that a waiting user-interface thread keeps dispatching.
class XEventHandler {
 public:
  XEventHandler() = default;
  virtual ~XEventHandler() = default;

  XEventHandler(const XEventHandler&) = delete;
  XEventHandler& operator=(const XEventHandler&) = delete;

  // Codes in devicelink/handler/transfer_codes.h.
  virtual int UpdateProgress(int f_iTransferType, int f_iEventType, int f_iNumberOfBytesSentSinceLastUpdate,
                             int f_iTotalBytesTransmitted, int f_iTotalBytesToBeSent) = 0;

  // The device link passes an empty name unless it reports an activity or a named transfer, and no parameter
  // array (null, 0). The result means "go on": baud-rate detection stops trying further rates on 0.
  virtual int UpdateProgressWithParametersArray(int f_iTransferType, int f_iEventType,
                                                int f_iNumberOfBytesSentSinceLastUpdate, int f_iTotalBytesTransmitted,
                                                int f_iTotalBytesToBeSent, char16_t* f_pDeviceName,
                                                bool f_bCheckForTerminateConditionOnly, void** f_ppParametersArray,
                                                int f_iNumberOfParametersInParametersArray) = 0;

  virtual int UpdateProgressWithoutTransferType(unsigned f_iTotalBytesTransmitted, unsigned f_iTotalBytesToBeSent) = 0;

  // The data is valid only during the call. Non-zero means the data was taken.
  virtual int ProcessReceivedData(int f_iDataType, void* f_pReceivedData, int f_iSizeOfReceivedData) = 0;
};

// Plain function callbacks with the same roles, registered by requests 7 to 10 of the device handler.
using ProgressWithoutTypeCallback = int (*)(unsigned totalBytesTransmitted, unsigned totalBytesToBeSent);
using ProgressCallback = int (*)(int transferType, int eventType, int bytesSinceLastUpdate, int totalBytesTransmitted,
                                 int totalBytesToBeSent);
using ProgressWithParametersCallback = int (*)(int transferType, int eventType, int bytesSinceLastUpdate,
                                               int totalBytesTransmitted, int totalBytesToBeSent, char16_t* deviceName,
                                               bool checkForTerminateConditionOnly, void** parametersArray,
                                               int numberOfParametersInParametersArray);
using ReceivedDataCallback = int (*)(int dataType, void* data, int size);
