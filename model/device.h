// Device: the in-memory model of the connected device, or of the product the user works with offline. It holds
// the identity, the settings table (one DeviceSetting per menu setting, one current value per menu table), the
// prefix/suffix and data-format entries of the data formatter, and the procedures that connect, read every setting,
// write settings back and flash firmware. Subclasses by platform (ImageDevice, VantorDevice, VantorRFBaseDevice)
// override some procedures.
//
// The model talks to the device only through a DeviceLink (the facade by default) and reports long work to a
// ProgressReporter; it uses no window. It runs on the thread that drives it (the user-interface thread).
//
// Failures are reported by result; LastError() then says what went wrong in words a technician can act on (which
// answer, which setting). A failed read leaves the settings as they were.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>

#include "model/device_name.h"
#include "model/device_setting.h"
#include "model/formatter/format_key_entry.h"
#include "model/formatter/pre_suf_entry.h"

class DeviceLink;
class ProgressReporter;
class VantorDeviceDataFile;

// The waits between exchanges. The defaults are the device's needs; tests make them short.
struct DeviceTiming {
  int shortPurgeMs = 50;        // before each menu exchange while reading every setting
  int longPurgeMs = 200;        // before identification queries and each write
  int reconnectPauseMs = 1000;  // after closing the port when the line settings changed
};

class Device {
 public:
  static constexpr int kMaxTables = DeviceSetting::kMaxTables;
  // Entries of a write go out in messages of this many.
  static constexpr int kBatchSize = 10;

  // The settings table's entries read for the formatter and its enables.
  using PreSufLists = std::array<QList<PreSufEntry>, kMaxTables>;
  using FormatLists = std::array<QList<FormatKeyEntry>, kMaxTables>;

  // An empty model: no settings, one table, EOR "0D", a new identity. Every table's prefix/suffix and format entries
  // (shared by all device objects) are cleared. link: the device link to use; nullptr is the facade.
  explicit Device(DeviceLink* link = nullptr);
  virtual ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The class name as configuration files and the device list spell it.
  [[nodiscard]] virtual const char* ClassName() const { return "Device"; }

  // --- process-wide timing ----------------------------------------------------------------------------------------
  static void SetTiming(const DeviceTiming& timing);
  [[nodiscard]] static DeviceTiming Timing();

  // --- identity and tables
  // --------------------------------------------------------------------------------------------
  void SetCommPort(const QString& port) { m_strCommPort = port; }
  [[nodiscard]] const QString& GetCommPort() const { return m_strCommPort; }
  [[nodiscard]] int GetCurrentTable() const { return m_nCurrentTable; }
  [[nodiscard]] int GetNumberOfTables() const { return m_nTables; }
  [[nodiscard]] DeviceName& GetDeviceName() { return *m_pDeviceName; }
  [[nodiscard]] const DeviceName& GetDeviceName() const { return *m_pDeviceName; }
  [[nodiscard]] const QString& LastError() const { return m_strLastError; }
  [[nodiscard]] DeviceLink& Link() const { return *m_pLink; }

  // How the device answered the last table selection sent to it. A selection is made whatever the answer; a write
  // still needs to know that the device refused one, since its values would land in another table.
  enum class TableSelection { Confirmed, Unconfirmed, Refused };
  [[nodiscard]] TableSelection LastTableSelection() const { return m_lastTableSelection; }
  // True once after any table selection since the last call went without the device's acknowledgement.
  bool TakeUnconfirmedTableSelection() { return std::exchange(m_bTableSelectionUnconfirmed, false); }

  // Opens the reader session on the port, finds the baud rate (baud 0: from the fastest), identifies the device and
  // runs Initialize. On success `framing` receives the connection text ("Device connected on ... at ... Baud"), which
  // step 3 of the progress shows.
  bool AutoDetect(const QString& port, int baud, QString& framing, ProgressReporter* progress);

  // --- virtual operations, in slot order
  // ------------------------------------------------------------------------------ Reads every setting of every table,
  // with ranges and defaults, from the device. progress is required.
  virtual bool CreateSettingsTable(const VantorDeviceDataFile& tabFile, ProgressReporter* progress);
  virtual bool SetCurrentTableIndex(int table, bool offline);
  [[nodiscard]] virtual bool DisplayTableBox() const { return false; }
  virtual unsigned DetermineNumberOfTables(bool offline);
  // Reads the current table, the firmware part number and the product ID.
  virtual bool Initialize();
  [[nodiscard]] virtual QString GetRequiredHeaderCommandsToPrint() const;
  [[nodiscard]] virtual QString GetRequiredTrailerCommandsToPrint() const { return QString(); }
  virtual void DisableMenuCommandUpdates() {}
  virtual void EnableMenuCommandUpdates() {}
  // Sends the entries of `commands` ("PRE_EN1;232BAD5;") in messages of ten, then the formatter commands of the
  // current table, then the line settings (and reconnects), then TERMID. The mnemonics the device refused land in
  // the three lists. True when every setting was acknowledged and any reconnection succeeded.
  virtual bool WriteSettings(const QString& commands, QStringList& outOfRange, QStringList& unknownCommand,
                             QStringList& noResponse, ProgressReporter* progress);
  // Takes the line-setting entries (232BDR, 232BAD, 232WRD, 232PAR, 232STP, 232LEN) and TERMID out of `commands`.
  // The values the line entries set go to the out arguments (0, and parity '0', for what none set). True when one
  // was found.
  virtual bool RemoveCommCommands(QString& commands, QString& lineCommands, QString& terminalCommand, int& baud,
                                  QChar& parity, int& dataBits, int& stopBits);
  // Whether settings or firmware made for `other` suit this device.
  [[nodiscard]] virtual bool IsRevisionCompatible(const DeviceName& other) const;
  // Transfer progress of a firmware download.
  virtual int ReportProgress(int transferType, int eventType, int bytesSinceLast, int bytesSent, int bytesToSend);
  // Asks for the firmware file with the class's file dialog; `file` receives it and its folder becomes the setting
  // "Download\LastFirmwarePath". Sets reconnectNeeded. False when the user cancelled.
  virtual bool SelectFirmWareFile(QString& resultText, QString& file, int compressionMode, bool& reconnectNeeded,
                                  bool waitForSecondAck, bool writeToFlash);
  // Writes the firmware file into the device; `resultText` says how it went. The older platform flashes an Intel HEX
  // file through the boot loader (the compression mode and the flags are not used).
  virtual bool FlashFirmWareFile(QString& resultText, const QString& file, int compressionMode, bool waitForSecondAck,
                                 bool writeToFlash);

 private:
  virtual void LoadPrefixAndSuffix();
  virtual void LoadFormatterData();

 public:
  // --- settings table -----------------------------------------------------------------------------------------------
  // Builds the settings table from the settings-table file alone (offline). Always true.
  bool CreateSettingsFromFile(const VantorDeviceDataFile& tabFile);
  // Index of the first setting whose mnemonic equals `mnemonic` exactly; -1 when none.
  [[nodiscard]] int GetSettingsTableIndex(const QString& mnemonic) const;
  // The setting (exact mnemonic), or nullptr.
  [[nodiscard]] DeviceSetting* FindSetting(const QString& mnemonic);
  [[nodiscard]] const DeviceSetting* FindSetting(const QString& mnemonic) const;
  // The options of a setting for a selection list; a setting with a numeric range becomes a list of its numbers.
  bool GetOptionsRange(const QString& mnemonic, QStringList& options);
  // --- firmware (device_firmware.cpp) ---------------------------------------------------------------------------
  // The firmware choice: "No Device Detected. Cancelling Firmware Load." when the device does not answer, else the
  // class's SelectFirmWareFile.
  bool OnLoadFirmware(QString& resultText, QString& file, int compressionMode, bool& reconnectNeeded,
                      bool waitForSecondAck, bool writeToFlash);
  // Flashes an Intel HEX file through the boot loader (BootLoaderFlasher), on the program's port.
  bool WriteMemory(const QString& file, QString& resultText);
  bool GetWriteCommands(QByteArray& enterCommand, QString& portSetting, QByteArray& resetCommand);
  bool IsStillConnected();

  // Reads the current table's values again.
  bool UpdatePSettings(ProgressReporter* progress);
  // Completes an offline list setting from its default and option labels.
  static void AdjustGroupStrings(DeviceSetting& setting, const QString& defaultValue, const QString& groupList);
  static void DetermineRange(const QString& text, QStringList& options, int& minimum, int& maximum);
  [[nodiscard]] static QString GetStringLiteral(const QString& key);

  // Why `value` cannot be written to the device as part of a menu command: the characters that end or join commands
  // (";", ".", "!", "@", "&"), control bytes and characters that are no byte split a command on the device. "" when
  // the value is safe.
  [[nodiscard]] static QString CheckValueToWrite(const QString& mnemonic, const QString& value);
  // Appends "mnemonic + value + ;" to a write text; refuses (false, *error set, text unchanged) an unsafe value.
  static bool AppendWriteEntry(QString& commands, const QString& mnemonic, const QString& value, QString* error);

  // --- data formatter
  // -------------------------------------------------------------------------------------------------
  void GetPrefixCommands(QString& prefix, QString& suffix, QString& codeId, QString& aimId) const;
  void GetFormatterCommands(QString& format, QString& auxFormat) const;
  void SetPrefixCommands(const QString& prefix, const QString& suffix, const QString& codeId, const QString& aimId);
  void SetFormatterCommands(const QString& format, const QString& auxFormat);
  [[nodiscard]] bool IsAuxPortPresent() const;
  void GetTerminalIDs(QStringList& out) const;
  [[nodiscard]] static QString GetPrefixSuffixCodeIDString();
  // Append the current table's write commands. An entry whose data cannot be sent (a character that is no byte,
  // too long) is left out, its setting's mnemonic goes to *refused and the result is false.
  bool FormPrefixSuffixCommands(QStringList& commands, QStringList* refused = nullptr);
  bool FormDataFormatterCommands(QStringList& commands, QStringList* refused = nullptr);
  static void FilterPSDFCommandsForPrint(QStringList& commands);
  void DefaultDataEditCmds(bool allTables);
  [[nodiscard]] QString MapCodeIDToSymbology(const QString& codeId) const;
  [[nodiscard]] QString MapSymbologyToCodeID(const QString& symbology) const;
  [[nodiscard]] QString MapTerminalToID(const QString& terminal) const;
  [[nodiscard]] QString MapIDToTerminal(const QString& id) const;
  void AssignTerminalIDs(const VantorDeviceDataFile& tabFile);
  void SetDataEditWizardMode();
  void InitSymbologyStrings();
  void LoadDataEditDefaults(bool allTables);
  // Rebuilds every table's prefix/suffix and format entries (shared by all device objects) from the block settings
  // PREBK2, SUFBK2 and DFMBK3 alone; everything else, the auxiliary port's entries included, stays as it is. A model
  // read from a configuration file needs it: the file does not hold these lists.
  void RebuildTableFormatterLists();
  [[nodiscard]] QStringList GetAllSymbologies() const;
  // The per-table lists, shared by every device object of the process.
  [[nodiscard]] static PreSufLists& PrefixSuffixLists() { return m_ObArrayPrefixSuffix; }
  [[nodiscard]] static FormatLists& FormatListsOfTables() { return m_ObArrayFormat; }

 public:
  // One message of a write and what came back for it.
  struct WriteExchange {
    QString message;        // as sent, with its terminator
    QByteArray answer;      // everything that came back
    bool answered = false;  // the device ended its answer
  };
  // Sorts the entries of each message by the status byte of its own answer entry: NAK out of range, ENQ unknown,
  // anything else (no entry, a cut or damaged answer, no status) no response. PREDFT, SUFDFT and DFMDFT are never
  // listed. True when every entry got its answer (of any status).
  static bool GetResponseError(const QList<WriteExchange>& exchanges, QStringList& outOfRange,
                               QStringList& unknownCommand, QStringList& noResponse);

 protected:
  // Sends one message (a terminator is added when it has none) and appends the exchange; false when the device
  // did not end an answer.
  bool WriteCommand(QString& message, QList<WriteExchange>& collected);
  // The current table as the device reports it; 0 when it does not say.
  int QueryCurrentTable();
  void SetLastError(const QString& text) { m_strLastError = text; }
  // Sends a command whose answer does not matter.
  void SendAndForget(const QByteArray& command);
  // Derives the formatter state and entries from the settings.
  void DeriveFormatterData();
  void SetNumberOfTables(int tables) { m_nTables = tables; }
  void SetCurrentTable(int table) { m_nCurrentTable = table; }
  void NoteTableSelection(TableSelection answer) {
    m_lastTableSelection = answer;
    if (answer != TableSelection::Confirmed) m_bTableSelectionUnconfirmed = true;
  }

 public:
  // --- fields, in declaration order (configuration files keep this order) -------------------------------------------
  QString m_strCommPort;
  QList<DeviceSetting> m_ObArraySettings;
  static PreSufLists m_ObArrayPrefixSuffix;  // per table; shared, not serialised
  QList<PreSufEntry> m_ObArrayAuxPrefixSuffix;
  static FormatLists m_ObArrayFormat;  // per table; shared, not serialised
  QList<FormatKeyEntry> m_ObArrayAuxFormat;
  QStringList m_strarrayTerminalNumber;
  QString m_strEORCharacter = QStringLiteral("0D");
  QStringList m_strarraySymbolName;
  QStringList m_strarrayCodeID;
  QStringList m_strarrayTerminalName;
  int m_nCurrentTable = 0;
  int m_nTables = 1;
  bool m_bDataEditWizardMode = false;
  bool m_bNewCodeIdSupport = false;
  int m_nDeviceType = 0;
  std::unique_ptr<DeviceName> m_pDeviceName;
  std::unique_ptr<ProgressReporter> m_pDownloadPrgBar;  // not serialised
  quint32 m_nSynSpecRev = 0;
  bool m_bUseCts = false;

 private:
  DeviceLink* m_pLink;
  QString m_strLastError;
  TableSelection m_lastTableSelection = TableSelection::Confirmed;
  bool m_bTableSelectionUnconfirmed = false;
};

// Creates a model of the class the device list names.
[[nodiscard]] std::unique_ptr<Device> CreateDevice(DeviceRuntimeClass cls, DeviceLink* link = nullptr);
