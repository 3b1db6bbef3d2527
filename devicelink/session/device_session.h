// CDeviceSession: the command engine, the one object that talks to the connected device. It owns the serial
// communication handler and the tag command processor, frames the four command channels (menu, non-menu, third
// channel, raw), collects each reply until its end rule and sorts it by its status byte, turns six-letter tags into
// queries, probes and reconnects the device, opens the port from a short framing text, keeps the address of a
// scanner behind a base station, and brackets every call into the application with the facade's pump events.
//
// Everything runs on the one thread that executes device requests; nothing here locks. The operations of this
// class are spread over several files by subject (device_session_*.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devicelink/handler/command_handler.h"
#include "devicelink/handler/event_handler.h"
#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/handler/reader_device_event_processor.h"
#include "devicelink/session/device_session_links.h"
#include "devicelink/session/image_items.h"
#include "devicelink/session/received_data_parser.h"
#include "devicelink/strings/tstring.h"

class CReceivedDataParserForwarder;
class CSerialCommunicationHandler;
class TTAG_COMMAND_PROCESSOR;
class TTRANSFER_STATUS;

// Status bytes that end a reply entry.
inline constexpr char DEVICE_ACK = 0x06;  // accepted
inline constexpr char DEVICE_ENQ = 0x05;  // the device has no such command
inline constexpr char DEVICE_NAK = 0x15;  // the value is out of range

class CDeviceSession : public TCOMMAND_HANDLER,
                       public TTAG_IMAGE_POST_TRANSFER_PROCESSOR,
                       public READER_DEVICE_EVENT_PROCESSOR {
 public:
  explicit CDeviceSession(const DeviceSessionLinks& links = {});
  ~CDeviceSession() override;
  CDeviceSession(const CDeviceSession&) = delete;
  CDeviceSession& operator=(const CDeviceSession&) = delete;

  [[nodiscard]] CSerialCommunicationHandler* GetCommunicationHandler() const { return m_pCommunicationHandler.get(); }
  [[nodiscard]] TTAG_COMMAND_PROCESSOR* GetTagProcessor() const { return m_pTagProcessor.get(); }
  [[nodiscard]] TTRANSFER_STATUS* GetTransferStatus() const { return m_pTransferStatus; }

  // --- port (device_session.cpp) --------------------------------------------------------------------------------
  // framing: data bits ("7", "8"), parity letter (E M N O S, either case), stop bits ("1", "2"), position by
  // position; a character that does not fit, or is missing, keeps the value of the last open (8N1 at first). An
  // empty (or null) framing is 8N1. 2 opened, 1 failed.
  int OpenPort(const char16_t* port, int baud, const char* framing);
  int ClosePort();
  // Open and not hung up.
  [[nodiscard]] bool IsPortOpen() const;

  // Forwarders to the communication handler.
  void EnumeratePorts();
  int GetPortCount();
  bool GetEnumeratedPortName(char16_t* out, std::size_t capacity, int index);
  bool GetEnumeratedDeviceName(char16_t* out, std::size_t capacity, int index);
  int GetMaximumBaudRate(const char16_t* port);
  int GetBaudRateCount(const char16_t* port);
  bool GetBaudRates(const char16_t* port, int* count, int* rates, int capacity);

  // --- settings -------------------------------------------------------------------------------------------------
  void SetByteTimeout(int ms) { m_nByteTimeoutMs = ms < 0 ? 0 : ms; }
  [[nodiscard]] int GetByteTimeout() const { return m_nByteTimeoutMs; }
  void SetReconnectTries(int tries) { m_nReconnectTries = tries < 0 ? 0 : tries; }
  void SetResponseTimeout(int ms) { m_nResponseTimeoutMs = ms < 0 ? 0 : ms; }
  [[nodiscard]] int GetResponseTimeout() const { return m_nResponseTimeoutMs; }
  bool SetTextBlockLimit(int bytes);
  [[nodiscard]] int GetTextBlockLimit() const { return m_nTextBlockLimit; }
  // Base window of the sliding reply loop (5000 ms), and what every poll that brought data adds to it (50 ms).
  void SetSlidingWindow(int baseMs, int growthMs) {
    m_nSlidingWindowMs = baseMs < 0 ? 0 : baseMs;
    m_nSlidingGrowthMs = growthMs < 0 ? 0 : growthMs;
  }

  // How long the line must stay quiet behind the terminator of a command-form answer that carries no status byte
  // before the answer counts as whole (50 ms).
  void SetCommandFormQuiet(int ms) { m_nCommandFormQuietMs = ms < 0 ? 0 : ms; }

  // --- channels (device_session_channels.cpp) ----------------------------------------------------------------
  // The reply loops return true exactly when the channel's end rule (or, with stopAtFirstData, any byte) ended the
  // exchange; a reply whose status byte is ENQ or NAK is a complete exchange too. A command-form question ("$")
  // answered without status bytes ends at a terminator behind which the line stays quiet. On a timeout, a cancel,
  // an Escape abort or a lost port the result is false and the reply keeps what arrived.
  bool SendMenuCommandWithResponse(const char* command, TSTRING* reply, bool stopAtFirstData);
  // For whole-table answers of several kilobytes: no address, no progress reports, a window that grows while data
  // comes.
  bool SendMenuCommandSliding(const char* command, TSTRING* reply);
  bool SendMenuCommand(const char* command);
  bool SendNonMenuCommandWithResponse(const char* command, const char* argument, TSTRING* reply);
  bool SendNonMenuCommand(const char* command, const char* argument);
  bool SendThirdChannelCommandWithResponse(const char* command, TSTRING* reply);
  bool SendThirdChannelCommand(const char* command);
  // The text after Unescape ("\\" one backslash, "\hh" or "\xhh" a byte); a bad escape sends nothing and fails.
  bool SendRawCommand(const char* text, const char* reserved);

  // "CURTBL" or "CURTBL." asks "CURTBL?."; the reply keeps the value (and, with keepStatus, the status byte).
  bool QueryMenu(const char* tag, TSTRING* reply, bool keepStatus, bool addQuestionMark);
  bool QueryThirdChannel(const char* tag, TSTRING* reply, bool keepStatus);

  // Is a device answering: ACK, NAK and two more bytes to SYN "C" CR.
  bool ProbeDevice();
  bool Reconnect() override;

  // --- device address and scripts (device_session_address.cpp, device_session_script.cpp) ------------------------
  // The address is put in front of commands only while the device lists it among its scanner names.
  bool SetDeviceAddress(const TSTRING* name);
  bool GetDeviceAddress(TSTRING* out) const;
  bool CheckDeviceAddress();
  // With requery set the device is identified first (device_session_identify.cpp).
  bool SetDeviceAddress(const TSTRING* name, bool requery);
  bool CheckDeviceAddress(bool requery);
  [[nodiscard]] bool IsDeviceAddressInUse() const { return m_bAddressInUse; }
  // Asks the base station for the names of its scanners ("LSTSCN.") and decides the address anew; false when the
  // device gave no list (the list is then empty).
  bool ReadScannerNames();
  [[nodiscard]] int GetScannerCount() const { return static_cast<int>(m_scannerNames.size()); }
  bool GetScannerName(int index, TSTRING* out) const;
  int GetScannerCount(bool requery);
  bool GetScannerName(int index, TSTRING* out, bool requery);

  // Newer platform only: writes the command as a custom default under the permission setting, which is restored.
  bool WriteCustomDefaultWithResponse(const char* command, TSTRING* reply);
  bool WriteCustomDefault(const char* command);
  bool SendScript(const char* text, int length, TSTRING* reply, bool alsoApply);
  bool SendThirdChannelScript(const char* text, int length, TSTRING* reply);

  // --- received data (device_session_received.cpp) --------------------------------------------------------------
  // What the device sends on its own: text in blocks and images to the facade's delivery target, tagged messages
  // to the tag processor. Returns the size of the text block delivered at the end (0 when none).
  int ProcessReceivedData(TSTRING* input, bool loop);
  bool ReceiveRawImage(int depth);
  bool ReceiveJpegImage();
  // Escape mode: the parser sends ESC bursts and waits only briefly for each byte.
  void StartEscapeMode();
  void StopEscapeMode();
  [[nodiscard]] bool IsEscapeMode() const { return m_bEscapeMode; }
  void SetReceivedTextPassThrough(bool on);
  [[nodiscard]] bool IsReceivedTextPassThrough() const { return m_bTextPassThrough; }
  // The six TranslateForDisplay flags for received text; the pass-through last given is applied again.
  void SetReceivedTextTranslationParameters(bool translateControls, bool controlsAsHex, bool backslashStyle,
                                            bool translatePrintable, bool translateHigh, bool breakAfterCrLf);
  [[nodiscard]] bool IsReceivedDataParserBusy() const;
  // Tagged text and decoded data pass on to the facade's delivery target unchanged.
  void ProcessTextMessage(int* result, char* message, TSTRING* text) override;
  void ProcessDecodeResult(int* result, char* message, TTAG* tag) override;
  void ProcessDecodeAck(int* result, char* message, TTAG* tag) override;
  // The parser's waits; tests set them short.
  void SetReceivedDataTimeouts(const CReceivedDataParser::Timeouts& timeouts);
  // Lets the owner of a reading thread end a parse between complete items (CReceivedDataParser::SetInterruptCheck).
  void SetReceivedDataInterruptCheck(std::function<bool()> check);

  // --- identification and baud-rate detection (device_session_identify.cpp) -------------------------------------
  // Probes the device and asks what it is; sets the capability facts and the scanner names. The beeper, switched
  // off for the questions, is switched on again on every path once it was switched off. True when the whole
  // sequence ran through.
  bool DetermineDeviceType();
  // Identifies the device at the current rate and, with tryAllBaudRates, at every rate the port supports, from
  // the fastest down, reporting each attempt as progress of transfer type 37. 1 the port is not open, 2 no device
  // found (the port is back at its rate), 3 found; *baudOut (when given) receives the port's rate at the end.
  int AutoDetectBaudRate(bool tryAllBaudRates, int* baudOut);
  // The capability facts of the last identification; with requery set the device is identified first.
  bool IsVantorDevice(bool requery);
  bool IsImagerDevice(bool requery);
  bool Is2DDevice(bool requery);
  bool IsPdfDevice(bool requery);
  bool HasImageQuality(bool requery);
  bool HasScripting(bool requery);
  // Asks the imager for its sensor width and height ("IMGMXX", "IMGMXY") and keeps them; the outputs (either may
  // be null) are written only on success.
  bool GetImageSensorSize(int* width, int* height);

  // --- imaging configuration items (device_session_imaging.cpp) --------------------------------------------------
  // Newer-platform imagers only (0 elsewhere or with the port closed). 1 done; 0 wrong size, failed exchange, or
  // (writing) an item the device refused with NAK or ENQ, which keeps its last-known value.
  int ReadConfigItem(SetupType_t source, ConfigItems_t item, void* values);
  int WriteConfigItem(ConfigItems_t item, void* values);
  int ReadAcquisitionItems(char query, _tagIMAGE_ACQUISITION* values);
  int ReadTransferItems(char query, _tagIMAGE_TRANSFER* values);
  int WriteAcquisitionItems(_tagIMAGE_ACQUISITION* values);
  int WriteTransferItems(_tagIMAGE_TRANSFER* values);
  ConfigItemReplyResult ParseConfigItemReply(const TSTRING& reply);
  // Product name, software revision, board revision and (when both are given) the part number and the firmware
  // file it names; every buffer holds capacity bytes, a text that does not fit fails its step. True when the first
  // three were read.
  bool GetFirmwareRevision(char* productName, char* softwareRevision, char* revTD, char* partNumber,
                           char* firmwareFileName, std::size_t capacity);
  // Imager or newer platform only.
  bool HoldPower();
  bool RemovePower();
  // Pull and release the trigger.
  bool TriggerOn();
  bool TriggerOff();
  // What the device last confirmed, one record of each kind for the whole process.
  static ConfigItemRecords& LastKnownConfigItems();

  // --- snapshots, preview and activity reports (device_session_snapshot.cpp) --------------------------------------
  // Older platform: holds power and sends "IMGCAP..."; newer platform: keeps the trigger mode, arms the snapshot and
  // lets the device wait for its trigger. 1 armed (or sent), 0 otherwise.
  int Snapshot(int left, int right, int top, int bottom, int subsample, int depth, bool aimer);
  // TRGEVT: fires the armed snapshot; nothing happens while none is armed.
  void OnTriggerEvent(int value) override;
  [[nodiscard]] int IsSnapshotMode() const { return m_bSnapshotArmed ? 1 : 0; }
  bool CancelSnapshot();
  // Off: true at once. On: the device is identified, and on a newer-platform imager the first preview image is
  // asked for; false (and preview off) elsewhere.
  bool PreviewMode(bool on, int subsample, int format, int jpegQuality);
  [[nodiscard]] int IsPreviewModeEnabled() const { return m_bPreviewOn ? 1 : 0; }
  bool ResendPreviewCommand();
  // IMGSHP images: passed on to the delivery target; during preview each one asks for the next.
  void ProcessImage(int* result, char* message, TTAG* tag) override;
  // ACTSTA: the device's activity reports, turned into progress while a download runs.
  void ProcessActivityStatus(int* result, char* message, TTAG* tag) override;

  // --- firmware download (device_session_download.cpp) ------------------------------------------------------------
  // Checks the image against the device, prepares the device and the port, sends the image with the block transfer
  // and (application) waits until the device has stored it. resultText (TTAG_RESULT_TEXT_SIZE bytes, may be null)
  // receives the outcome; the device's settings and the port framing are restored on every path.
  bool DownloadApplication(const char* image, int length, char* resultText, int compressionMode, bool waitForSecondAck,
                           bool writeToFlash);
  bool DownloadBootCode(const char* image, int length, char* resultText, int compressionMode, bool waitForFinalAck);
  // How long the device may take to store an application once it has been sent (60 s).
  void SetStorageWait(int seconds) { m_nStorageWaitSeconds = seconds < 0 ? 0 : seconds; }
  [[nodiscard]] int GetStorageWait() const { return m_nStorageWaitSeconds; }

  // --- requests of the facade (device_session_notify.cpp) ----------------------------------------------------------
  // The outermost request tells the application that device work begins (event 4) and ends (event 5).
  void BeginRequest();
  void EndRequest();
  [[nodiscard]] int GetRequestNesting() const { return m_nRequestNesting; }

  // --- calls into the application (device_session_notify.cpp) ----------------------------------------------------
  // Each returns the handler's result, or without a handler its default (1 for the two "go on" reports, else 0).
  // A handler that throws is reported through the transfer status's LogMessage and gives 0: not delivered, stop.
  void SetProgressUpdateHandler(XEventHandler* handler) { m_pProgressHandler = handler; }
  void SetProgressUpdateWithParametersArrayHandler(XEventHandler* handler) {
    m_pProgressWithParametersHandler = handler;
  }
  void SetProgressUpdateWithoutTransferTypeHandler(XEventHandler* handler) { m_pProgressWithoutTypeHandler = handler; }
  void SetReceivedDataHandler(XEventHandler* handler) { m_pReceivedDataHandler = handler; }
  void SetProgressWithoutTypeCallback(ProgressWithoutTypeCallback fn) { m_pfnProgressWithoutType = fn; }
  void SetProgressCallback(ProgressCallback fn) { m_pfnProgress = fn; }
  void SetProgressWithParametersCallback(ProgressWithParametersCallback fn) { m_pfnProgressWithParameters = fn; }
  void SetReceivedDataCallback(ReceivedDataCallback fn) { m_pfnReceivedData = fn; }

  int NotifyProgress(int transferType, int eventType, int bytesSinceLastUpdate, int totalBytesTransmitted,
                     int totalBytesToBeSent);
  int NotifyProgressWithParametersArray(int transferType, int eventType, int bytesSinceLastUpdate,
                                        int totalBytesTransmitted, int totalBytesToBeSent, char16_t* deviceName,
                                        bool checkForTerminateConditionOnly, void** parametersArray,
                                        int numberOfParametersInParametersArray);
  int NotifyProgressWithoutTransferType(unsigned totalBytesTransmitted, unsigned totalBytesToBeSent);
  int NotifyReceivedData(int dataType, void* data, int size);
  int CallProgressWithoutTypeCallback(unsigned totalBytesTransmitted, unsigned totalBytesToBeSent);
  int CallProgressCallback(int transferType, int eventType, int bytesSinceLastUpdate, int totalBytesTransmitted,
                           int totalBytesToBeSent);
  int CallProgressWithParametersCallback(int transferType, int eventType, int bytesSinceLastUpdate,
                                         int totalBytesTransmitted, int totalBytesToBeSent, char16_t* deviceName,
                                         bool checkForTerminateConditionOnly, void** parametersArray,
                                         int numberOfParametersInParametersArray);
  int CallReceivedDataCallback(int dataType, void* data, int size);

 private:
  enum class Channel { Menu, NonMenu, Third };

  // Frames command (and, on the non-menu channel, argument) for the channel, address prefix included.
  void BuildFrame(Channel channel, const char* command, const char* argument, TSTRING* frame) const;
  void AppendAddressPrefix(const char* command, TSTRING* frame) const;
  // The reply loop shared by the three answering channels.
  bool Exchange(Channel channel, const char* command, const char* argument, TSTRING* reply, bool stopAtFirstData);
  bool SendWithoutReply(Channel channel, const char* command, const char* argument);
  bool Query(Channel channel, const char* tag, TSTRING* reply, bool keepStatus, bool addQuestionMark);
  bool ReadProbeByte(unsigned char* byte);

  // What reading a setting in its command form ("TAG$!") found.
  enum class SavedSetting {
    Kept,        // the saved text is the command that puts the setting back ("TAGvalue!")
    Absent,      // ENQ: the device has no such setting, so there is nothing to set or put back
    Refused,     // NAK: the device would not tell
    Unreadable,  // no answer, or one that is no command to send back
  };
  // The answer may carry a status byte before its terminator or none; the kept command never does.
  SavedSetting SaveSetting(const char* tag, TSTRING* saved);
  void RestoreSetting(const TSTRING& saved);
  bool CustomDefault(const char* command, TSTRING* reply);

  // Steps of identification between the beeper's off and on; false when one that must succeed failed.
  bool AskDeviceIdentity();
  // One sensor dimension: the leading number of the answer to "IMGMXX?." (or, empty, to the bare "IMGMXX.").
  bool QuerySensorDimension(const char* tag, int* value);
  bool IsConfigItemDevice();
  bool QueryRevision(const char* tag, std::string* value);
  bool SendPower(const char* command);
  bool SendTrigger(bool pull);
  bool SendConfigItems(const std::string& command, ConfigItemReplyResult* result);
  // A menu command with reply that the device acknowledged in every part (no ENQ, no NAK).
  bool SendAccepted(const std::string& command);
  void ResetLastKnownWindow();
  static void CopyTransferFields(const _tagIMAGE_TRANSFER& from, int32_t mask, _tagIMAGE_TRANSFER* to);
  // The fact, read after a new identification when requery is set.
  bool FactAfter(bool requery, const bool& fact);

  // Firmware download (device_session_download.cpp).
  struct DownloadPreparation;
  // The checks both downloads begin with: size limit, marker and the device's answer to "DEVICETYPE". False with
  // the result text set; *deviceType is 0 when the answer named no type.
  bool CheckFirmwareAndAskDeviceType(bool bootCode, const char* image, int length, char* resultText, int* deviceType,
                                     bool* bootRunning);
  // The device's own size limit for the image ("MSZAPP", "MSZBOT"), else defaultLimit.
  int QueryFirmwareLimit(const char* tag, int defaultLimit);
  // The device type from the answer to "DEVICETYPE" ("APP,5" or "BOOT,5" and CR); 0 when the answer is anything
  // else, -1 when there was none.
  int QueryDeviceType(bool* bootRunning);
  // False when the device reports an application mask that the image's product class does not fit.
  bool ApplicationMaskMatches(const char* image, int length);
  // Keeps 232WRD and ASYSTA, then sets them and the port's framing for the download; false as soon as a step
  // fails. Only what was read completely is recorded for the restore.
  bool PrepareApplicationDownload(bool waitForSecondAck, DownloadPreparation* preparation);
  void RestoreAfterApplicationDownload(bool withReply, const DownloadPreparation& preparation);
  // Reads a setting to put back after the download; true also when the device has no such setting (ENQ), which
  // leaves *kept false: there is nothing to set or put back. False when the device refused (NAK) or gave no usable
  // answer.
  bool KeepForDownload(const char* tag, TSTRING* saved, bool* kept);
  // A menu write with reply that the device acknowledged.
  bool WriteAcknowledged(const char* command);
  // The block transfer after the non-menu command that makes the device receive; the transfer's result code.
  int SendFirmware(const char* image, int length, const char* command, bool waitForFinalAck, int compressionMode);
  // Waits for the device's acknowledgements of the stored image (device_session_download_wait.cpp).
  enum class StorageWaitResult { Stored, Cancelled, NotConfirmed };
  StorageWaitResult WaitForStorage(int acknowledgements);

  // Runs call between the pump events; an exception from the application becomes 0 and a log line.
  template <typename Call>
  int CallApplication(const char* what, Call&& call);
  void ReportCallbackFailure(const char* what, const char* detail);

  DeviceSessionLinks m_links;
  std::unique_ptr<TTRANSFER_STATUS> m_pOwnTransferStatus;  // only when the facade lends none
  TTRANSFER_STATUS* m_pTransferStatus = nullptr;
  std::unique_ptr<CSerialCommunicationHandler> m_pCommunicationHandler;
  std::unique_ptr<TTAG_COMMAND_PROCESSOR> m_pTagProcessor;
  // The parser refers to the port and, through the forwarder, to the tag processor.
  std::unique_ptr<CReceivedDataParserForwarder> m_pReceivedDataForwarder;
  std::unique_ptr<CReceivedDataParser> m_pReceivedDataParser;

  // Line framing of the next open.
  int m_nDataBits = 8;
  char m_cParity = 'N';
  int m_nStopBits = 1;

  int m_nByteTimeoutMs = 300;
  int m_nReconnectTries = 5;
  int m_nResponseTimeoutMs = 10000;
  int m_nTextBlockLimit = 200;
  int m_nSlidingWindowMs = 5000;
  int m_nSlidingGrowthMs = 50;
  int m_nCommandFormQuietMs = 50;
  bool m_bEscapeMode = false;
  bool m_bTextPassThrough = false;

  // Capability facts, set by identification. The newer platform alone takes custom defaults.
  bool m_bVantorDevice = false;
  bool m_bImagerDevice = false;
  bool m_b2DDevice = false;
  bool m_bPdfDevice = false;
  bool m_bImageQuality = false;
  bool m_bScripting = false;
  // What the imager reported; the last column and row of a 640 x 480 sensor until then.
  int m_nSensorWidth = 639;
  int m_nSensorHeight = 479;

  int m_nStorageWaitSeconds = 60;
  int m_nRequestNesting = 0;

  // Imaging state: the armed snapshot and its window, the trigger mode to restore, preview, activity reports.
  bool m_bSnapshotArmed = false;
  int m_nSnapshotLeft = 0;
  int m_nSnapshotRight = 0;
  int m_nSnapshotTop = 0;
  int m_nSnapshotBottom = 0;
  int m_nSnapshotSubsample = 0;
  int m_nSnapshotDepth = 0;
  bool m_bSnapshotAimer = false;
  TSTRING m_savedTriggerMode;
  // The application switches preview off from its own thread while the worker runs.
  std::atomic<bool> m_bPreviewOn = false;
  std::atomic<int> m_nPreviewSubsample = 0;
  std::atomic<int> m_nPreviewFormat = 0;
  std::atomic<int> m_nPreviewQuality = 0;
  std::atomic<bool> m_bPreviewPending = false;
  bool m_bActivityReporting = false;
  bool m_bActivitySeen = false;
  TSTRING m_lastActivityText;

  std::vector<TSTRING> m_scannerNames;
  TSTRING m_deviceAddress;
  bool m_bAddressInUse = false;

  XEventHandler* m_pProgressHandler = nullptr;
  XEventHandler* m_pProgressWithParametersHandler = nullptr;
  XEventHandler* m_pProgressWithoutTypeHandler = nullptr;
  XEventHandler* m_pReceivedDataHandler = nullptr;
  ProgressWithoutTypeCallback m_pfnProgressWithoutType = nullptr;
  ProgressCallback m_pfnProgress = nullptr;
  ProgressWithParametersCallback m_pfnProgressWithParameters = nullptr;
  ReceivedDataCallback m_pfnReceivedData = nullptr;
};
