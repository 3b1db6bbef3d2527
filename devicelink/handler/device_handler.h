// CDeviceHandler: the single entry point of the device link for the application, one per process.
//
// Every device operation is a numbered request. The public operation checks that a reader session is open and that
// no other request runs (an atomic compare-and-swap on the busy flag), hands the request to the thread that executes
// requests, waits until it has finished and returns its result. In a threaded reader session that thread is the
// facade's worker, which between requests waits in poll() on the port and on an eventfd and runs the received-data
// parser whenever the device sends something. A caller waiting on the thread that installed the pump hook
// (SetPumpHook, win_util.h) runs the hook while the worker is inside a call into the application, so that the
// application's handlers may hand work to that thread and block on it. In an unthreaded session requests run on the
// caller's thread and nothing is read between them.
//
// A request made on the worker thread itself (from inside a callback) runs at once on that thread, or is refused
// while another request runs there.
//
// The facade is also the transfer-status sink of the device link (turning every status call into XEventHandler and
// plain-callback notifications) and the consumer of received text, images, decoded data and flash-store messages.
//
// Buffers given for replies are filled with at most capacity - 1 bytes and a terminating zero; *length receives the
// number of bytes copied, and WasLastReplyTruncated() tells whether the reply was longer. Result-text buffers of the
// transfer requests hold TTAG_RESULT_TEXT_SIZE bytes.
//
// The operations are spread over device_handler*.cpp by subject.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "devicelink/handler/event_handler.h"
#include "devicelink/handler/image_parameter_block.h"
#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/handler/transfer_status.h"
#include "devicelink/session/device_session_links.h"
#include "devicelink/session/image_items.h"

class CCommunicationHandler;
class CDeviceSession;
class TSTRING;

// Request codes, in the order of the facade's table. 3 and 4 have no public operation; 70 to 72 have no request.
enum DEVICE_HANDLER_REQUEST : int {
  REQUEST_CLOSE_READER_SESSION = 0,
  REQUEST_OPEN_PORT = 1,
  REQUEST_CLOSE_DEVICE = 2,
  REQUEST_IS_DEVICE_CONNECTED = 5,
  REQUEST_DETERMINE_DEVICE_TYPE = 6,
  REQUEST_SET_PROGRESS_WITHOUT_TYPE_CALLBACK = 7,
  REQUEST_SET_PROGRESS_CALLBACK = 8,
  REQUEST_SET_PROGRESS_WITH_PARAMETERS_CALLBACK = 9,
  REQUEST_SET_RECEIVED_DATA_CALLBACK = 10,
  REQUEST_PARSE_RECEIVED_DATA = 11,
  REQUEST_SET_TEXT_TRANSLATION = 12,
  REQUEST_SET_TEXT_PASS_THROUGH = 13,
  REQUEST_SEND_SCRIPT_SESSION = 14,
  REQUEST_SEND_SCRIPT_MESSAGE = 15,
  REQUEST_WRITE_APPLICATION = 16,
  REQUEST_WRITE_BOOT_CODE = 17,
  REQUEST_STORE_FLASH_IMAGE = 18,
  REQUEST_RETRIEVE_FLASH_IMAGE = 19,
  REQUEST_STORE_FILE = 20,
  REQUEST_SHIP_IMAGE = 21,
  REQUEST_ENUMERATE_PORTS = 22,
  REQUEST_GET_PORT_COUNT = 23,
  REQUEST_GET_PORT_NAME = 24,
  REQUEST_GET_DEVICE_NAME = 25,
  REQUEST_GET_MAXIMUM_BAUD_RATE = 26,
  REQUEST_GET_BAUD_RATE_COUNT = 27,
  REQUEST_GET_AVAILABLE_BAUD_RATES = 28,
  REQUEST_SEND_RAW_COMMAND = 29,
  REQUEST_SEND_NON_MENU_WITH_RESPONSE = 30,
  REQUEST_SEND_NON_MENU = 31,
  REQUEST_SEND_MENU_WITH_RESPONSE = 32,
  REQUEST_SEND_MENU = 33,
  REQUEST_WRITE_CUSTOM_DEFAULT_WITH_RESPONSE = 34,
  REQUEST_WRITE_CUSTOM_DEFAULT = 35,
  REQUEST_SEND_THIRD_CHANNEL_WITH_RESPONSE = 36,
  REQUEST_SEND_THIRD_CHANNEL = 37,
  REQUEST_QUERY_MENU = 38,
  REQUEST_QUERY_THIRD_CHANNEL = 39,
  REQUEST_SEND_SCRIPT = 40,
  REQUEST_SEND_THIRD_CHANNEL_SCRIPT = 41,
  REQUEST_IS_VANTOR_DEVICE = 42,
  REQUEST_IS_IMAGER_DEVICE = 43,
  REQUEST_IS_2D_DEVICE = 44,
  REQUEST_IS_PDF_DEVICE = 45,
  REQUEST_HAS_IMAGE_QUALITY = 46,
  REQUEST_HAS_SCRIPTING = 47,
  REQUEST_GET_SCANNER_COUNT = 48,
  REQUEST_GET_SCANNER_NAME = 49,
  REQUEST_SET_DEVICE_ADDRESS = 50,
  REQUEST_GET_DEVICE_ADDRESS = 51,
  REQUEST_SET_BYTE_TIMEOUT = 52,
  REQUEST_SET_RECONNECT_TRIES = 53,
  REQUEST_SET_RESPONSE_TIMEOUT = 54,
  REQUEST_GET_RESPONSE_TIMEOUT = 55,
  REQUEST_START_ESCAPE_MODE = 56,
  REQUEST_STOP_ESCAPE_MODE = 57,
  REQUEST_AUTO_DETECT_BAUD_RATE = 58,
  REQUEST_HOLD_POWER = 59,
  REQUEST_REMOVE_POWER = 60,
  REQUEST_TRIGGER_ON = 61,
  REQUEST_TRIGGER_OFF = 62,
  REQUEST_SNAPSHOT = 63,
  REQUEST_IS_SNAPSHOT_MODE = 64,
  REQUEST_CANCEL_SNAPSHOT = 65,
  REQUEST_GET_IMAGE_SENSOR_SIZE = 66,
  REQUEST_GET_FIRMWARE_REVISION = 67,
  REQUEST_PREVIEW_MODE = 68,
  REQUEST_IS_PREVIEW_MODE_ENABLED = 69,
  REQUEST_READ_CONFIG_ITEM = 73,
  REQUEST_WRITE_CONFIG_ITEM = 74,
  REQUEST_PROGRESS_UPDATE_HANDLER = 75,
  REQUEST_PROGRESS_WITH_PARAMETERS_HANDLER = 76,
  REQUEST_PROGRESS_WITHOUT_TYPE_HANDLER = 77,
  REQUEST_RECEIVED_DATA_HANDLER = 78,
};

class CDeviceHandler : public TTRANSFER_STATUS,
                       public TTAG_IMAGE_POST_TRANSFER_PROCESSOR,
                       public TTAG_SCRIPT_POST_TRANSFER_PROCESSOR,
                       public TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR,
                       public TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR,
                       public TTAG_FILE_POST_TRANSFER_PROCESSOR,
                       public TTAG_CODE_POST_TRANSFER_PROCESSOR,
                       public TPUMP_EVENTS {
 public:
  // --- lifetime and sessions (device_handler.cpp) ---------------------------------------------------------------
  // The singleton, created on first use.
  static CDeviceHandler* GetInstance();
  // Ends an open session, deletes the singleton and with it the command engine (which closes the port).
  static void CloseInstance();

  // The command engine; null until the first open or InitializeDeviceSession. The application calls PreviewMode,
  // IsPreviewModeEnabled and OnTriggerEvent on it directly.
  static CDeviceSession* m_pDeviceSession;

  // Creates the command engine on the calling thread when none exists; 1.
  int InitializeDeviceSession();
  // The engine's communication handler, null while no engine exists. No request: the application uses it directly
  // for port names, line settings, waiting and purging input and raw writes, inside a port loan (below) while a
  // threaded session is open.
  CCommunicationHandler* GetCommunicationHandler();

  // Opens a reader session (threaded: with a worker thread) and, with a port, the port; with identify the device is
  // identified and, with tryAllBaudRates, searched for at every rate. Baud 0 opens at the first rate of the port's
  // list and always searches when identifying. *openResult (when given): 0 refused, 1 the port failed (or, without
  // a port, 1), 2 opened, or after identification the detection result (1 no port, 2 not found, 3 found).
  // *baudOut receives the rate the device was found at. 1 when open (and, with identify, the device found).
  int OpenReaderSessionAndIdentifyDevice(bool threaded, const char16_t* port, int baud, const char* framing,
                                         int* openResult, bool identify, bool tryAllBaudRates, int* baudOut);
  // An unthreaded session; with a port, the port opened with "8N1". 1 unless refused or the port failed.
  int OpenReaderSession(const char16_t* port, int baud);
  // Request 1, then request 58 when identify is set and the port opened.
  int OpenPort(const char16_t* port, int baud, const char* framing, int* openResult, bool identify,
               bool tryAllBaudRates, int* baudOut);
  int OpenPort(const char16_t* port, int baud);
  // Request 0: closes the port and ends the session; returns once the worker thread has ended. Refused on the worker
  // thread itself (it cannot wait for its own end).
  int CloseReaderSession();
  [[nodiscard]] bool IsSessionOpen() const { return m_bSessionOpen.load(); }
  [[nodiscard]] bool IsThreaded() const { return m_bThreaded.load(); }
  // No request: a threaded session holds a port that is gone: the device hung up (cable pulled, adapter removed), or
  // the port was closed under the session (a write that found no device, a search that found none). The application
  // watches this to show the device as lost.
  [[nodiscard]] bool IsPortLost() const;
  // No request: a request runs now.
  [[nodiscard]] bool IsBusy() const { return m_bBusy.load(); }

  // Lends the port to the caller: the worker stops parsing what the device sends until every loan is returned.
  // BorrowPort returns once the worker is out of the parser. Loans nest.
  void BorrowPort();
  void ReturnPort();
  class PortLoan {
   public:
    explicit PortLoan(CDeviceHandler* handler) : m_pHandler(handler) { m_pHandler->BorrowPort(); }
    ~PortLoan() { m_pHandler->ReturnPort(); }
    PortLoan(const PortLoan&) = delete;
    PortLoan& operator=(const PortLoan&) = delete;

   private:
    CDeviceHandler* m_pHandler;
  };

  // No request: RTS (3 raise, 4 lower; the code or -1) and the port's CTS output flow control (2 on, 1 off); -1
  // without an engine.
  int SetClearRTS(int function);
  int CheckCTSStatus();

  // Delivery of received images as parameter blocks (type 3) instead of messages (type 1), with a bitmap form.
  // Refused (0) without an open session or while busy.
  int SetImageDeliveryOptions(bool parameterBlocks, bool bitmaps);
  // Kept for callers, refused as above; every transfer finishes before its request returns whatever the flag says,
  // so that no caller's buffer is written after the call returned.
  int SetSynchronousTransfers(bool on);

  // --- requests (device_handler_requests.cpp) ---------------------------------------------------------------------
  int CloseDevice();                                                         // 2
  int IsDeviceConnected();                                                   // 5
  int DetermineDeviceType();                                                 // 6
  int SetProgressWithoutTypeCallback(ProgressWithoutTypeCallback fn);        // 7
  int SetProgressCallback(ProgressCallback fn);                              // 8
  int SetProgressWithParametersCallback(ProgressWithParametersCallback fn);  // 9
  int SetReceivedDataCallback(ReceivedDataCallback fn);                      // 10
  // 11: unthreaded sessions only.
  int ParseReceivedData(const char* data, int length, bool loop);
  int SetReceivedTextTranslationParameters(bool translateControls, bool controlsAsHex, bool backslashStyle,
                                           bool translatePrintable, bool translateHigh, bool breakAfterCrLf);  // 12
  int SetReceivedTextPassThrough(bool on);                                                                     // 13

  // 14 to 21: resultText holds TTAG_RESULT_TEXT_SIZE bytes.
  int SendScriptSession(const char* name, int wg, const char* data, int length, char* resultText, int protocol,
                        int isDefault);
  int SendScriptMessage(const char* name, int wg, const char* data, int length, char* resultText, int protocol,
                        int isDefault);
  int WriteVantorApplication(const char* image, int length, char* resultText, bool compress, bool waitForSecondAck,
                             bool writeToFlash);
  int WriteVantorBootCode(const char* image, int length, char* resultText, bool compress, bool waitForFinalAck);
  // message: a complete FLSSTO tagged message whose parameters and payload are sent; reserved is not used.
  int StoreFlashImage(const char* message, int length, char* resultText, bool waitForFinalAck, int reserved);
  int RetrieveFlashImage(char* resultText, bool compress, int protocol, int startAddress, int size, bool reboot,
                         bool bootModeFlashImage);
  int StoreFile(const char* name, int protocol, const char* data, int length, char* resultText, bool compress, int wg,
                int type);
  // An 8-bit image of width x height in image format code format.
  int ShipImage(const char* data, int length, int width, int height, char* resultText, int protocol, int format);

  int EnumeratePorts();                                                                   // 22
  int GetPortCount();                                                                     // 23
  int GetEnumeratedPortName(char16_t* out, int capacity, int index);                      // 24
  int GetEnumeratedDeviceName(char16_t* out, int capacity, int index);                    // 25
  int GetMaximumBaudRate(const char16_t* port);                                           // 26
  int GetBaudRateCount(const char16_t* port);                                             // 27
  int GetAvailableBaudRates(const char16_t* port, int* count, int* rates, int capacity);  // 28

  int SendRawCommand(const char* text, const char* reserved);  // 29
  int SendNonMenuCommandWithResponse(const char* command, const char* argument, char* reply, int* length,
                                     int capacity);                   // 30
  int SendNonMenuCommand(const char* command, const char* argument);  // 31
  int SendMenuCommandWithResponse(const char* command, char* reply, int* length, int capacity, bool stopAtFirstData,
                                  bool slidingTimeout);                                                       // 32
  int SendMenuCommand(const char* command);                                                                   // 33
  int WriteCustomDefaultWithResponse(const char* command, char* reply, int* length, int capacity);            // 34
  int WriteCustomDefault(const char* command);                                                                // 35
  int SendThirdChannelCommandWithResponse(const char* command, char* reply, int* length, int capacity);       // 36
  int SendThirdChannelCommand(const char* command);                                                           // 37
  int QueryMenu(const char* tag, char* reply, int* length, int capacity, int keepStatusByte);                 // 38
  int QueryThirdChannel(const char* tag, char* reply, int* length, int capacity, int keepStatusByte);         // 39
  int SendScript(const char* text, int length, char* reply, int* replyLength, int capacity, bool alsoApply);  // 40
  int SendThirdChannelScript(const char* text, int length, char* reply, int* replyLength, int capacity);      // 41
  // True when the last reply copied by a request did not fit its buffer.
  [[nodiscard]] bool WasLastReplyTruncated() const { return m_bReplyTruncated.load(); }

  int IsVantorDevice(int requery);                                                        // 42
  int IsThisImagerDevice(int requery);                                                    // 43
  int IsThis2DDevice(int requery);                                                        // 44
  int IsPdfDevice(int requery);                                                           // 45
  int HasImageQuality(int requery);                                                       // 46
  int HasScripting(int requery);                                                          // 47
  int GetScannerCount(int requery);                                                       // 48
  int GetScannerName(int index, char16_t* name, int* length, int capacity, int requery);  // 49
  int SetDeviceAddress(const char16_t* name, int length, int requery);                    // 50
  int GetDeviceAddress(char16_t* out, int* length, int capacity);                         // 51
  int SetByteTimeout(int ms);                                                             // 52
  int SetReconnectTries(int tries);                                                       // 53
  int SetResponseTimeout(int ms);                                                         // 54
  int GetResponseTimeout();                                                               // 55
  int StartEscapeMode();                                                                  // 56
  int StopEscapeMode();                                                                   // 57
  // *result: 1 no port, 2 not found, 3 found; 1 and *baudOut only for 3.
  int AutoDetectBaudRate(int* result, bool tryAllBaudRates, int* baudOut);  // 58

  int HoldPower();                                                                               // 59
  int RemovePower();                                                                             // 60
  int TriggerOn();                                                                               // 61
  int TriggerOff();                                                                              // 62
  int Snapshot(int left, int right, int top, int bottom, int subsample, int depth, bool aimer);  // 63
  int IsSnapshotMode();                                                                          // 64
  int CancelSnapshot();                                                                          // 65
  // Copies the size in any case and caches it: 640 x 480 and 0 when the query failed.
  int GetImageSensorSize(int* width, int* height);  // 66
  [[nodiscard]] int GetCachedSensorWidth() const { return m_nSensorWidth.load(); }
  [[nodiscard]] int GetCachedSensorHeight() const { return m_nSensorHeight.load(); }
  // Each buffer holds capacity bytes.
  int GetFirmwareRevision(char* productName, char* softwareRevision, char* revTD, char* partNumber,
                          char* firmwareFileName, int capacity);             // 67
  int PreviewMode(bool on, int subsample, int format, int jpegQuality);      // 68
  int IsPreviewModeEnabled();                                                // 69
  int ReadConfigItem(SetupType_t source, ConfigItems_t item, void* values);  // 73
  int WriteConfigItem(ConfigItems_t item, void* values);                     // 74

  // 75 to 78; with 8 and 9 accepted whatever the session state once the engine exists.
  int ProgressUpdateHandler(XEventHandler* handler);
  int ProgressUpdateWithParametersArrayHandler(XEventHandler* handler);
  int ProgressUpdateWithoutTransferTypeHandler(XEventHandler* handler);
  int ReceivedDataHandler(XEventHandler* handler);

  // Opens an unthreaded session on the port, registers progressCallback as the two-argument plain callback for the
  // transfer, ships the image (request 21) and closes the session again.
  int SendImageToDevice(const char* port, int baud, const char* data, int length, int width, int height,
                        char* resultText, int protocol, int format, ProgressWithoutTypeCallback progressCallback);

  // --- image conversions without a request (device_handler_images.cpp) -------------------------------------------
  // For a host that works with parameter blocks; see image_block_conversions.h for who owns which buffer.
  bool BuildTaggedImage(IMAGE_PARAMETER_BLOCK* block);
  bool BuildTaggedImageMessage(IMAGE_PARAMETER_BLOCK* block);  // the same as BuildTaggedImage
  bool ParseTaggedImage(IMAGE_PARAMETER_BLOCK* block, bool withBitmap);
  bool FormatImageData(IMAGE_PARAMETER_BLOCK* block);
  bool UnformatImageData(IMAGE_PARAMETER_BLOCK* block);

  // --- tuning -------------------------------------------------------------------------------------------------------
  // How often a caller that runs the pump hook comes back to it while the worker is inside a callback (10 ms).
  void SetPumpSlice(std::chrono::milliseconds slice) { m_pumpSliceMs.store(static_cast<int>(slice.count())); }

  // --- transfer status (device_handler_status.cpp) ---------------------------------------------------------------
  using TTRANSFER_STATUS::ReportProgress;
  using TTRANSFER_STATUS::SetPosition;
  using TTRANSFER_STATUS::StartTransfer;
  void StartTransfer(TWSTRING* name) override;
  void StartActivity(TWSTRING* name) override;
  void EndTransfer() override;
  // False once the abort flag is set (Escape, a Cancel button), so that long work stops.
  bool ReportProgress(int delta, int total, bool checkOnly) override;
  void DataPhaseStarted() override;
  void DataPhaseEnded() override;
  void LogReceivedBytes(TSTRING* bytes) override;
  void LogMessage(TSTRING* text) override;
  void ReportSubPhase(unsigned phase) override;
  void CommandStarted() override;
  void CommandFinished() override;
  void SetPosition(int position, int total) override;

  // Received data for the application.
  void ProcessImage(int* result, char* message, TTAG* tag) override;
  void ProcessTextMessage(int* result, char* message, TSTRING* text) override;
  void ProcessDecodeResult(int* result, char* message, TTAG* tag) override;
  void ProcessStoreFlashImage(int* result, char* message, TTAG* tag) override;

  // The pump events of the engine's calls into the application.
  void StartPump() override;
  void StopPump() override;

  [[nodiscard]] bool IsProgressActive() const { return m_bProgressActive; }
  [[nodiscard]] int GetProgressPosition() const { return m_nProgressPosition; }
  [[nodiscard]] int GetProgressTotal() const { return m_nProgressTotal; }

  ~CDeviceHandler() override;
  CDeviceHandler(const CDeviceHandler&) = delete;
  CDeviceHandler& operator=(const CDeviceHandler&) = delete;

 private:
  CDeviceHandler();

  // A request's work, called on the executing thread without copying or allocating.
  struct RequestCall {
    int (*invoke)(void* context);
    void* context;
  };
  template <typename Work>
  static RequestCall MakeCall(Work& work) {
    return {[](void* context) { return (*static_cast<Work*>(context))(); }, &work};
  }
  // The request handed to the worker; lives on the caller's stack until done.
  struct RequestBlock {
    int code = 0;
    RequestCall call{};
    int result = 0;
    bool done = false;
  };

  [[nodiscard]] bool OnWorkerThread() const;
  void MarkWorkerThread();
  // Checks the guards, takes the busy flag and runs the request where it belongs. 0 when refused.
  // *refused (when given) tells a refusal from a result of 0.
  int Request(int code, RequestCall call, bool* refused = nullptr);
  template <typename Work>
  int Request(int code, Work&& work, bool* refused = nullptr) {
    return Request(code, MakeCall(work), refused);
  }
  // Runs the request on the worker (threaded) or on this thread; the busy flag is held.
  int Run(int code, RequestCall call);
  // Request 0 or a refusal.
  [[nodiscard]] bool PassesGuard(int code) const;
  // Runs the request on this thread, between the engine's request begin and end.
  int Execute(int code, RequestCall call);
  int HandOver(int code, RequestCall call);

  // Copies a reply into a caller's byte or wide buffer, noting whether it was cut.
  template <typename Char>
  void CopyReply(const TSTRING& reply, Char* out, int* length, int capacity);
  // Requests 14 to 21: the success text first, the refusal text without a session, the port text when closed.
  int TransferRequest(int code, char* resultText, const char* successText, const char* refusedText,
                      const char* portClosedText, RequestCall transfer);

  // --- worker thread (device_handler_worker.cpp) -------------------------------------------------------------------
  bool StartWorker();
  void StopWorker();
  void WorkerMain();
  void WorkerLoop();
  // Waits for the port or a wake-up and parses what the device sent.
  void WaitForWork();
  // Waits under lock until done() holds, running the pump hook while the worker is inside a callback.
  template <typename Done>
  void WaitPumping(std::unique_lock<std::mutex>& lock, Done done);
  void ParseReceivedDataOnWorker();
  // True while the worker parses between requests and a request or a port loan waits for it.
  bool ParsingShouldYield();
  void Wake();
  void DrainWake();

  // Progress notifications shared by the status slots.
  void NotifyBegin(int eventType, TWSTRING* name);
  // The progress report of the current position: both kinds of "without type", the plain five-argument callback
  // when asked, UpdateProgress and UpdateProgressWithParametersArray.
  void NotifyProgressReport(int delta, bool checkOnly, bool plainCallback);

  static std::mutex s_instanceMutex;
  static CDeviceHandler* s_pInstance;
  std::unique_ptr<CDeviceSession> m_pOwnedSession;

  // Session state; read by any thread.
  std::atomic<bool> m_bSessionOpen{false};
  std::atomic<bool> m_bThreaded{false};
  std::atomic<bool> m_bBusy{false};
  std::atomic<bool> m_bParameterBlocks{false};
  std::atomic<bool> m_bBitmaps{false};
  std::atomic<bool> m_bReplyTruncated{false};
  std::atomic<int> m_nSensorWidth{0};
  std::atomic<int> m_nSensorHeight{0};
  std::atomic<int> m_pumpSliceMs{10};

  // Progress of the current transfer; touched only by the executing thread.
  bool m_bProgressActive = true;
  int m_nProgressPosition = 0;
  int m_nProgressTotal = 0;

  // Receivers registered through requests; read by the executing thread.
  XEventHandler* m_pReceivedDataHandler = nullptr;
  ReceivedDataCallback m_pfnReceivedData = nullptr;

  // Hand-over between the callers and the worker, all under m_mutex.
  std::mutex m_mutex;
  std::condition_variable m_cv;
  RequestBlock* m_pRequest = nullptr;
  int m_nPumpDepth = 0;        // the worker is inside a call into the application
  unsigned m_nPumpStarts = 0;  // calls into the application begun so far (wraps)
  bool m_bWorkerGone = false;
  bool m_bParsing = false;  // the worker is inside the received-data parser
  int m_nPortLoans = 0;
  std::thread m_worker;
  std::atomic<int> m_wakeFd{-1};

  // Worker-only state.
  bool m_bWorkerExecuting = false;  // a request runs on the worker now
  bool m_bPortFault = false;        // the port reported a hang-up or error the parser did not clear
};
