// Connecting, identifying and reading every setting.
#include <QScopeGuard>

#include <algorithm>

#include "model/device.h"
#include "model/device_internal.h"
#include "model/device_link.h"
#include "model/progress_reporter.h"
#include "model/settings_answer.h"
#include "model/text/control_text.h"
#include "model/vantor_device_data_file.h"
#include "services/application_settings.h"
#include "services/message_format.h"

namespace {

constexpr int kFastestBaud = 921600;
// CreateSettingsTable sends this once per table, but the two below once in all.
const QByteArray kWholeTable = QByteArrayLiteral("?.");
const QByteArray kRanges = QByteArrayLiteral("*.");
const QByteArray kDefaults = QByteArrayLiteral("^.");

// Tab-file columns.
const QString kCommand = QStringLiteral("Command");
const QString kType = QStringLiteral("Type");
const QString kMin = QStringLiteral("Min");
const QString kMax = QStringLiteral("Max");
const QString kDefault = QStringLiteral("Default");
const QString kGroupList = QStringLiteral("Group List");

// A whole number, or `fallback` when the text is none (the shipped files always hold numbers there).
int WholeNumber(const QString& text, int fallback) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  return ok ? value : fallback;
}

// Without a dialog from the caller the work still runs; its steps go nowhere.
ProgressReporter& Reporter(ProgressReporter* progress, std::unique_ptr<ProgressReporter>& fallback) {
  if (progress != nullptr) return *progress;
  // The caller's `fallback` owns this reporter, so it must outlive the returned reference.
  fallback = std::make_unique<RecordingProgressReporter>(4);
  return *fallback;
}

QString Cancelled() {
  return QStringLiteral("Reading the settings was cancelled.");
}

// An activity text of the message table filled with its arguments.
QString Activity(const char* key, std::initializer_list<MessageArg> arguments) {
  return FormatMessageText(Device::GetStringLiteral(QString::fromLatin1(key)), arguments);
}

}  // namespace

QString DefaultCommPort() {
  return CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\CommPort"), QStringLiteral("/dev/ttyS0"));
}

// `framing` works both ways: on entry the line format, with empty meaning 8N1, and on success the
// connection text for display. A caller that tries again must not pass the result back as a
// format. A reporter is closed on failure and left open on success.
bool Device::AutoDetect(const QString& port, int baud, QString& framing, ProgressReporter* progress) {
  if (baud == 0) baud = kFastestBaud;
  const QByteArray frame = framing.isEmpty() ? QByteArrayLiteral("8N1") : framing.toLatin1();
  m_strCommPort = port;
  const auto giveUp = [&] {
    if (progress != nullptr) {
      progress->SetPos(progress->Maximum());
      progress->Close();
    }
    return false;
  };
  int found = 0;
  if (!Link().OpenAndIdentify(port, baud, frame, &found)) {
    SetLastError(QStringLiteral("No device answered on %1.").arg(port));
    // The search leaves the port at a rate nobody chose; closed, it cannot pass for a working connection.
    Link().CloseDevice();
    return giveUp();
  }
  framing = FormatMessageText(GetStringLiteral(QStringLiteral("CONF_DEVICE_CONNECT_DETS")), {port, found});
  if (progress != nullptr) {
    progress->SetStepText(3, framing);
    progress->HighlightItem(3);
    progress->SetActivity(Activity("CONF_READING_IDENTIFY", {port}));
  }
  if (!Initialize()) return giveUp();
  return true;
}

int Device::QueryCurrentTable() {
  const auto value = Link().QueryMenu(QByteArrayLiteral("CURTBL."));
  // Only the first character counts. No answer, an empty one and one that starts with anything but
  // a digit all read as table 0.
  if (!value || value->isEmpty() || value->at(0) < '0' || value->at(0) > '9') return 0;
  return value->at(0) - '0';
}

bool Device::Initialize() {
  const int table = QueryCurrentTable();
  const auto partNumber = Link().QueryMenu(QByteArrayLiteral("rev_kd."));
  if (!partNumber) {
    SetLastError(QStringLiteral("The device did not tell its firmware part number."));
    return false;
  }
  // Set only after the part number has arrived, so a failed call leaves the model's table as it
  // was.
  m_nCurrentTable = table;
  Link().WaitAndPurgeInput(Timing().longPurgeMs);
  // Optional: without an answer the earlier product ID stays. It has to come before SetName, which
  // matches rows by base number and product ID, and IsUsingCts then reads the row found.
  if (const auto product = Link().QueryMenu(QByteArrayLiteral("p_name."))) {
    m_pDeviceName->SetProdID(QString::fromLatin1(*product).trimmed());
  }
  m_pDeviceName->SetName(QString::fromLatin1(*partNumber));
  m_bUseCts = m_pDeviceName->IsUsingCts();
  return true;
}

std::optional<AnswerEntry> QueryTableCountEntry(DeviceLink& link) {
  link.WaitAndPurgeInput(Device::Timing().shortPurgeMs);
  const DeviceLink::Answer answer = link.SendMenuCommand(QByteArrayLiteral("curtbl*."), false, true);
  // A cut answer is refused like a missing one; DetermineNumberOfTables then stays at kMaxTables.
  if (!answer.ok || answer.cut) return std::nullopt;
  const auto entries = ParseMenuAnswer(answer.bytes, nullptr);
  if (!entries || entries->isEmpty()) return std::nullopt;
  return entries->first();
}

unsigned TablesOfRange(const AnswerEntry& entry) {
  QStringList options;
  int minimum = 0;
  int maximum = 0;
  DetermineRange(entry.status == kStatusAck ? QStringView(entry.value) : QStringView(), options, minimum, maximum);
  // A range of 0 to 3 is 3 - 0 + 1 = 4 tables. The 64-bit arithmetic cannot overflow for extreme
  // limits, and the clamp below keeps the result from 1 to kMaxTables.
  const qint64 tables = qint64{maximum} - minimum + 1;
  return static_cast<unsigned>(std::clamp<qint64>(tables, 1, Device::kMaxTables));
}

unsigned Device::DetermineNumberOfTables(bool offline) {
  unsigned tables = kMaxTables;
  if (!offline) {
    if (const auto entry = QueryTableCountEntry(Link())) tables = TablesOfRange(*entry);
  }
  // CreateSettingsTable takes the number of tables to read from here.
  m_nTables = static_cast<int>(tables);
  return tables;
}

bool Device::SetCurrentTableIndex(int, bool) {
  return true;
}

void Device::SendAndForget(const QByteArray& command) {
  (void)Link().SendMenuCommand(command, false, false);
}

// Reads the values of the tables, then ranges and defaults, into local variables and replaces
// m_ObArraySettings only when everything has arrived and parsed; a failure or cancel on the way
// leaves the earlier settings whole.
bool Device::CreateSettingsTable(const VantorDeviceDataFile& tabFile, ProgressReporter* given) {
  std::unique_ptr<ProgressReporter> fallback;
  ProgressReporter& progress = Reporter(given, fallback);
  DeviceLink& link = Link();
  const DeviceTiming timing = Timing();
  progress.HighlightItem(1);
  SetLastError(QString());

  progress.SetActivity(Activity("CONF_READING_PROBE", {m_strCommPort}));
  if (!link.IsDeviceConnected()) {
    link.CloseReaderSession();
    link.CloseDevice();
    QString framing;
    // No reporter is passed, because AutoDetect would close it on failure while it still belongs
    // to this caller.
    if (!AutoDetect(DefaultCommPort(), 0, framing, nullptr)) return false;
  }
  AssignTerminalIDs(tabFile);

  const int tables = std::clamp(m_nTables, 1, kMaxTables);
  // Ten per step: the start, one for each table, then restoring, ranges, defaults and building.
  // With 4 tables the range is 90, and 10 + 4 * 10 + 4 * 10 reaches it exactly.
  progress.SetRange(0, (tables + 5) * 10);
  progress.SetActivity(Activity("CONF_READING_CURRENT_TABLE", {m_strCommPort}));
  const int tableBefore = QueryCurrentTable();
  // Kept apart from the device's own table: that one is selected again after the loop, this one
  // returns to the model on failure.
  const int modelTableBefore = m_nCurrentTable;
  int position = 10;
  progress.SetPos(position);
  const auto advance = [&] {
    position += 10;
    progress.SetPos(position);
  };
  // A failure leaves the model's table as it was.
  auto restore = qScopeGuard([&] { m_nCurrentTable = modelTableBefore; });

  const auto exchange = [&](const QByteArray& command, bool sliding, QByteArray& into, const QString& what) {
    // Cancelling works between commands; an exchange that has begun runs to its end first.
    if (progress.IsCancelled()) {
      SetLastError(Cancelled());
      return false;
    }
    // Leftover input would otherwise be read as the start of this answer.
    link.WaitAndPurgeInput(timing.shortPurgeMs);
    const DeviceLink::Answer answer = link.SendMenuCommand(command, sliding, true);
    // A cut answer lacks its last part, so it counts as a failure even though bytes arrived.
    if (!answer.ok || answer.cut) {
      SetLastError(
          answer.cut
              ? QStringLiteral("The answer of %1 was too long to take whole.").arg(what)
              : QStringLiteral("The device did not answer %1 (\"%2\").").arg(what, QString::fromLatin1(command)));
      return false;
    }
    into = answer.bytes;
    return true;
  };

  QList<QByteArray> values;
  for (int t = 0; t < tables; ++t) {
    progress.SetActivity(Activity("CONF_READING_TABLE", {t, t + 1, tables, m_strCommPort}));
    link.WaitAndPurgeInput(timing.shortPurgeMs);
    if (!SetCurrentTableIndex(t, false)) {
      SetLastError(QStringLiteral("The device did not select its table %1.").arg(t));
      return false;
    }
    QByteArray answer;
    if (!exchange(kWholeTable, true, answer, QStringLiteral("the values of table %1").arg(t))) return false;
    // Appended in table order, so the position in `values` is the table number.
    values.append(answer);
    advance();
  }
  progress.SetActivity(Activity("CONF_READING_RESTORE_TABLE", {tableBefore, m_strCommPort}));
  if (!SetCurrentTableIndex(tableBefore, false)) {
    SetLastError(QStringLiteral("The device did not select its table %1 again.").arg(tableBefore));
    return false;
  }
  advance();
  progress.SetActivity(Activity("CONF_READING_RANGES", {m_strCommPort}));
  QByteArray ranges;
  if (!exchange(kRanges, false, ranges, QStringLiteral("the ranges"))) return false;
  advance();
  progress.SetActivity(Activity("CONF_READING_DEFAULTS", {m_strCommPort}));
  QByteArray defaults;
  if (!exchange(kDefaults, false, defaults, QStringLiteral("the defaults"))) return false;
  advance();

  QString error;
  auto settings = BuildSettingsFromAnswers(values, ranges, defaults, &error);
  if (!settings) {
    SetLastError(error);
    return false;
  }
  // Without this the guard would put the old table back over the next line's value on return.
  restore.dismiss();
  m_nCurrentTable = tableBefore;
  m_ObArraySettings = std::move(*settings);
  advance();
  SendAndForget(QByteArrayLiteral("mnubep1!"));
  DeriveFormatterData();
  return true;
}

// Needs no device: the rows of the file replace the earlier settings, which are dropped first, so
// a file without rows leaves none.
bool Device::CreateSettingsFromFile(const VantorDeviceDataFile& tabFile) {
  AssignTerminalIDs(tabFile);
  m_ObArraySettings.clear();
  for (int row = 0; row < tabFile.GetNumTableEntries(); ++row) {
    // New for each row, so a column that gives nothing stays empty instead of keeping the previous
    // row's text.
    QString command, type, min, max, defaultValue, groupList;
    tabFile.GetItem(row, kCommand, command);
    tabFile.GetItem(row, kType, type);
    tabFile.GetItem(row, kMin, min);
    tabFile.GetItem(row, kMax, max);
    tabFile.GetItem(row, kDefault, defaultValue);
    tabFile.GetItem(row, kGroupList, groupList);
    DeviceSetting setting;
    setting.m_strCmd = command;
    setting.m_nMin = WholeNumber(min, 0);
    setting.m_nMax = WholeNumber(max, 0);
    setting.m_strDefault = defaultValue;
    if (type == u"RADIO1" || type == u"RADIO2" || type == u"COMBOBOX") {
      AdjustGroupStrings(setting, defaultValue, groupList);
    } else {
      // All kMaxTables tables are filled, whatever m_nTables says, so no table is left without a
      // value.
      for (int t = 0; t < kMaxTables; ++t) setting.SetValueIn(t, defaultValue);
      setting.m_strarrayList = SplitOptionText(groupList);
    }
    m_ObArraySettings.append(std::move(setting));
  }
  DeriveFormatterData();
  return true;
}

// Refreshes only the values of the model's current table; ranges, defaults and the other tables
// stay as they were.
bool Device::UpdatePSettings(ProgressReporter* given) {
  std::unique_ptr<ProgressReporter> fallback;
  ProgressReporter& progress = Reporter(given, fallback);
  DeviceLink& link = Link();
  if (!link.IsDeviceConnected()) {
    link.CloseReaderSession();
    link.CloseDevice();
    QString framing;
    if (!AutoDetect(DefaultCommPort(), 0, framing, nullptr)) return false;
  }
  link.WaitAndPurgeInput(Timing().shortPurgeMs);
  const DeviceLink::Answer answer = link.SendMenuCommand(kWholeTable, true, true);
  if (!answer.ok || answer.cut) {
    SetLastError(QStringLiteral("The device did not answer with its current values."));
    return false;
  }
  QString error;
  // Parsed whole before the first setting changes, so a malformed answer alters nothing.
  const auto entries = ParseMenuAnswer(answer.bytes, &error);
  if (!entries) {
    SetLastError(QStringLiteral("The current values (answer to \"?.\"): %1.").arg(error));
    return false;
  }
  progress.SetRange(0, static_cast<int>(std::min<qsizetype>(answer.bytes.size(), INT_MAX)));
  const AnswerIndex index(*entries);
  qsizetype done = 0;
  for (DeviceSetting& setting : m_ObArraySettings) {
    // Settings the answer does not mention keep their value; one the device answered without
    // kStatusAck is emptied.
    if (const AnswerEntry* entry = index.Find(setting.m_strCmd)) {
      setting.SetValueIn(m_nCurrentTable, entry->status == kStatusAck ? entry->value : QString());
      done += entry->mnemonic.size() + entry->value.size() + 2;
      // `done` only estimates the bytes used, so it is capped to keep the bar within its range.
      progress.SetPos(static_cast<int>(std::min<qsizetype>(done, answer.bytes.size())));
    }
  }
  return true;
}
