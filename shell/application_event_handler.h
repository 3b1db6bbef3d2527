// ApplicationEventHandler: the application's receiver of the device link's progress reports and received data.
// Its operations run on the device worker thread; everything that touches a window is handed to the
// user-interface thread through the invoker, which waits for it (or runs it directly when already there).
#pragma once

#include <QByteArray>

#include <functional>

#include "devicelink/handler/event_handler.h"

class ApplicationEventSink;
class UiInvoker;

class ApplicationEventHandler : public XEventHandler {
 public:
  // `trigger` passes a trigger event to the device session (by default through the program's device link).
  ApplicationEventHandler(ApplicationEventSink& sink, UiInvoker& invoker, std::function<void(int)> trigger = {});

  int UpdateProgress(int f_iTransferType, int f_iEventType, int f_iNumberOfBytesSentSinceLastUpdate,
                     int f_iTotalBytesTransmitted, int f_iTotalBytesToBeSent) override;
  int UpdateProgressWithParametersArray(int f_iTransferType, int f_iEventType, int f_iNumberOfBytesSentSinceLastUpdate,
                                        int f_iTotalBytesTransmitted, int f_iTotalBytesToBeSent,
                                        char16_t* f_pDeviceName, bool f_bCheckForTerminateConditionOnly,
                                        void** f_ppParametersArray,
                                        int f_iNumberOfParametersInParametersArray) override;
  int UpdateProgressWithoutTransferType(unsigned f_iTotalBytesTransmitted, unsigned f_iTotalBytesToBeSent) override;
  int ProcessReceivedData(int f_iDataType, void* f_pReceivedData, int f_iSizeOfReceivedData) override;

 private:
  // Runs work on the user-interface thread; false when the program is shutting down and it did not run.
  bool OnUi(std::function<void()> work);
  // Asks the user-interface thread for a value; `otherwise` when the program is shutting down.
  template <typename T>
  T Ask(std::function<T()> question, T otherwise);
  void AutoBaudProgress(int eventType, int rate, int position, int total);
  void ProcessText(const QByteArray& bytes);
  void ProcessImage(const QByteArray& bytes);
  void ProcessScanImage(const QByteArray& bytes);
  void ProcessImagingImage(const QByteArray& bytes);

  // The connection bar's range and step before the auto-baud phase, and the value the phase starts at (used on the
  // user-interface thread only).
  struct AutoBaudPhase {
    int previousMinimum = 0;
    int previousMaximum = 0;
    int previousStep = 0;
    int initialValue = 0;
  };
  AutoBaudPhase m_autoBaud;

  ApplicationEventSink& m_sink;
  UiInvoker& m_invoker;
  std::function<void(int)> m_trigger;
};
