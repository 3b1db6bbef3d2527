// What the code above the device link asks of it: the device model's open and identify, close, probe, menu exchanges
// and waiting for stale input to pass; the windows' commands sent without waiting, the port's lines and rates, the
// imager's captures and settings, images shipped and firmware written; what the device is and its firmware revision,
// for the windows' menus. The program's link (FacadeDeviceLink) goes
// through the facade CDeviceHandler; tests can give a scripted link. Every answer is handed over whole: no reply room
// cuts it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class BootLoaderPort;
class CCommunicationHandler;
class XEventHandler;
struct _tagIMAGE_ACQUISITION;
struct _tagIMAGE_TRANSFER;

class DeviceLink {
 public:
  // A menu exchange's outcome. ok: the device ended its answer (with any status byte). bytes: everything that came,
  // also when not ok. cut: the answer was longer than the link could take and `bytes` holds its beginning only.
  struct Answer {
    bool ok = false;
    QByteArray bytes;
    bool cut = false;
  };

  virtual ~DeviceLink() = default;

  // Opens a threaded reader session on `port` at `baud` (0: the fastest rate, then a search) with the framing
  // ("8N1"), identifies the device and tries the other rates. The rate the device answered at goes to *baudOut.
  virtual bool OpenAndIdentify(const QString& port, int baud, const QByteArray& framing, int* baudOut) = 0;
  virtual void CloseReaderSession() = 0;
  virtual void CloseDevice() = 0;
  // Probes the device on the open port.
  virtual bool IsDeviceConnected() = 0;
  // A six-character tag, or seven ending in a terminator ("CURTBL."), sent as a query; the value without echo,
  // status byte and terminator. nullopt when the exchange failed.
  virtual std::optional<QByteArray> QueryMenu(const QByteArray& tag) = 0;
  // A menu command and its whole answer. sliding: the whole-table wait that grows while data arrives. repeatable:
  // the command only asks, so the link may send it again to take a long answer whole.
  virtual Answer SendMenuCommand(const QByteArray& command, bool sliding, bool repeatable) = 0;
  // Waits `ms` milliseconds and discards what arrived meanwhile.
  virtual void WaitAndPurgeInput(int ms) = 0;
  // Asks the device for its image sensor size (the engine keeps it).
  virtual void RequestImageSensorSize() = 0;
  // Waits `ms` milliseconds without talking to the device (the line settings of a device settle).
  virtual void Pause(int ms) = 0;

  // --- The windows' work. A link that cannot do one of these refuses (false, nothing, no port), so a link made for
  // the model's tests need not script them.

  enum class CommandKind { Menu, NonMenu, Raw };
  // A command sent without waiting for its answer: what the device sends back shows with the scanned data. Raw
  // commands go out as the raw channel reads them (its own backslash escapes).
  virtual bool SendCommand(CommandKind kind, const QByteArray& command);
  // Received text shows control characters by their names while on, as they come while off.
  virtual void ShowControlCharacterNames(bool on);
  // The device's serial port, for its line settings and modem lines; nullptr while there is none.
  virtual CCommunicationHandler* Port();
  // Raises or drops RTS: 1 done, 0 refused, -1 the port has no RTS line.
  virtual int SetRts(bool raised);
  // The baud rates a port can be set to; empty when they cannot be told.
  virtual QList<int> AvailableBaudRates();
  // Writes a firmware image as the device's application (into flash, or memory only). *result gets the link's
  // account of it.
  virtual bool WriteApplication(const QByteArray& image, bool waitForSecondAck, bool toFlash, QString* result);

  // Whether a reader session is open.
  virtual bool IsSessionOpen();
  // Whether the device is an imager.
  virtual bool IsImager();
  // Arms a snapshot of the rectangle: every `subsample`th pixel at `depth` bits, with the aimer on or off.
  virtual bool Snapshot(int left, int right, int top, int bottom, int subsample, int depth, bool aimer);
  virtual bool IsSnapshotArmed();
  virtual void CancelSnapshot();
  // Starts or stops the preview stream (every `subsample`th pixel, the frame format and its JPEG quality).
  virtual bool SetPreview(bool on, int subsample, int format, int jpegQuality);
  virtual bool IsPreviewOn();
  // The sensor size the link knows; empty while unknown. `ask`: an unknown size is asked of the device.
  virtual QSize SensorSize(bool ask);
  // The imager's current acquisition and transfer settings; false when either is not read.
  virtual bool ReadImagingItems(_tagIMAGE_ACQUISITION& acquisition, _tagIMAGE_TRANSFER& transfer);
  // Writes both; false when the device refuses either (the transfer settings are not written after a refused
  // acquisition).
  virtual bool WriteImagingItems(_tagIMAGE_ACQUISITION& acquisition, _tagIMAGE_TRANSFER& transfer);
  // After the device accepted an image-put command: the header and then the picture's bytes one by one, with the
  // image-shipping progress reported.
  enum class StreamResult { Sent, NoPort, WriteFailed };
  virtual StreamResult SendImageStream(const QByteArray& header, const QByteArray& data);
  // The line as a boot loader's flash uses it, held for the flash while the port lives; one that is not available
  // when the link has none.
  [[nodiscard]] virtual std::unique_ptr<BootLoaderPort> OpenBootLoaderPort();

  // --- What the main window and its modules ask for their menus, panels and the Download window. A link that
  // cannot tell answers no (false, nothing, -1, a loan that holds nothing).

  // The device as it was identified: reads two-dimensional symbols; is of the newer platform.
  virtual bool Is2D();
  virtual bool IsVantor();
  // Whether the device is an imager, asked of the device again rather than taken from its identification.
  virtual bool AskIsImager();
  // The port's CTS output flow control: 2 on, 1 off, -1 no port.
  virtual int CtsState();
  // The firmware's product name, software revision and date as the device gives them; nullopt when it did not.
  struct FirmwareRevision {
    QString product;
    QString revision;
    QString date;
  };
  virtual std::optional<FirmwareRevision> ReadFirmwareRevision();
  // Keeps the worker off the port while it lives, so this thread can use Port() beside the request queue.
  class PortLoan {
   public:
    virtual ~PortLoan() = default;
  };
  [[nodiscard]] virtual std::unique_ptr<PortLoan> LendPort();
  // Hands a trigger event the device reported to the session that waits for it (called on the worker thread).
  virtual void PassTriggerEvent(int value);

  // --- The connection's own work: sessions, where the device's reports go, the open port, and the device menu's
  // power and trigger commands. A link without them refuses as above.

  // Opens a session without a port (it tells the ports and rates there are).
  virtual void OpenPortlessSession();
  // Opens a threaded session on `port` at `baud` with `framing` ("8N1"); `identify` identifies the device and
  // `searchRates` tries the other rates when it does not answer. The rate it answered at goes to *baudOut.
  virtual bool OpenSession(const QString& port, int baud, const QByteArray& framing, bool identify, bool searchRates,
                           int* baudOut);
  // Where progress reports go (the engine is made first when there is none yet).
  virtual void SetProgressReceiver(XEventHandler* receiver);
  // Where data the device sends of its own accord goes.
  virtual void SetReceivedDataReceiver(XEventHandler* receiver);
  // The open port's line settings; nullopt while no port is open.
  struct LineSettings {
    QString port;
    int baud = 0;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
  };
  virtual std::optional<LineSettings> OpenPortLine();
  // Waits up to `ms` for input on the session's port and drops what came (before the port is closed).
  virtual void PurgePortInput(int ms);
  // A serial port came or went (`name` its device path, empty for a change of the device nodes): true when the
  // session's port was the one that went (Removal) or came back and was opened again (Arrival, NodesChanged).
  enum class PortChange { Arrival, Removal, NodesChanged };
  virtual bool OnPortChange(PortChange change, const QString& name);
  // A request runs now.
  virtual bool IsBusy();
  // The port hung up, or was closed under the session (a write or a search that found no device).
  virtual bool IsPortLost();
  // Closes the session's lost port as a removal does, so that it is opened again when it comes back; the port's
  // name, `fallback` when the session names none.
  virtual QString DropLostPort(const QString& fallback);
  enum class DeviceAction { HoldPower, RemovePower, TriggerOn, TriggerOff };
  virtual bool RunDeviceAction(DeviceAction action);
  // The image sensor's size asked of the device; empty when it did not tell.
  virtual QSize AskSensorSize();
};

// The device link of the program: the process-wide facade.
class FacadeDeviceLink final : public DeviceLink {
 public:
  // Largest answer taken whole; beyond it an answer counts as cut.
  static constexpr int kMaxAnswer = 16 * 1024 * 1024;

  static FacadeDeviceLink& Instance();

  bool OpenAndIdentify(const QString& port, int baud, const QByteArray& framing, int* baudOut) override;
  void CloseReaderSession() override;
  void CloseDevice() override;
  bool IsDeviceConnected() override;
  std::optional<QByteArray> QueryMenu(const QByteArray& tag) override;
  Answer SendMenuCommand(const QByteArray& command, bool sliding, bool repeatable) override;
  void WaitAndPurgeInput(int ms) override;
  void RequestImageSensorSize() override;
  void Pause(int ms) override;

  bool SendCommand(CommandKind kind, const QByteArray& command) override;
  void ShowControlCharacterNames(bool on) override;
  CCommunicationHandler* Port() override;
  int SetRts(bool raised) override;
  QList<int> AvailableBaudRates() override;
  bool WriteApplication(const QByteArray& image, bool waitForSecondAck, bool toFlash, QString* result) override;
  bool IsSessionOpen() override;
  bool IsImager() override;
  bool Snapshot(int left, int right, int top, int bottom, int subsample, int depth, bool aimer) override;
  bool IsSnapshotArmed() override;
  void CancelSnapshot() override;
  bool SetPreview(bool on, int subsample, int format, int jpegQuality) override;
  bool IsPreviewOn() override;
  QSize SensorSize(bool ask) override;
  bool ReadImagingItems(_tagIMAGE_ACQUISITION& acquisition, _tagIMAGE_TRANSFER& transfer) override;
  bool WriteImagingItems(_tagIMAGE_ACQUISITION& acquisition, _tagIMAGE_TRANSFER& transfer) override;
  StreamResult SendImageStream(const QByteArray& header, const QByteArray& data) override;
  std::unique_ptr<BootLoaderPort> OpenBootLoaderPort() override;

  bool Is2D() override;
  bool IsVantor() override;
  bool AskIsImager() override;
  int CtsState() override;
  std::optional<FirmwareRevision> ReadFirmwareRevision() override;
  std::unique_ptr<PortLoan> LendPort() override;
  void PassTriggerEvent(int value) override;

  void OpenPortlessSession() override;
  bool OpenSession(const QString& port, int baud, const QByteArray& framing, bool identify, bool searchRates,
                   int* baudOut) override;
  void SetProgressReceiver(XEventHandler* receiver) override;
  void SetReceivedDataReceiver(XEventHandler* receiver) override;
  std::optional<LineSettings> OpenPortLine() override;
  void PurgePortInput(int ms) override;
  bool OnPortChange(PortChange change, const QString& name) override;
  bool IsBusy() override;
  bool IsPortLost() override;
  QString DropLostPort(const QString& fallback) override;
  bool RunDeviceAction(DeviceAction action) override;
  QSize AskSensorSize() override;

 private:
  FacadeDeviceLink() = default;
  QByteArray m_room;  // reply room reused between exchanges, grown when an answer did not fit
};
