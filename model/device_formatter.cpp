// The data formatter's part of the device model: symbology and terminal tables, reading prefix/suffix and
// data-format entries from the settings, and the commands that write them back.
#include <algorithm>

#include "model/device.h"
#include "model/formatter/data_format_codec.h"
#include "model/formatter/format_commands.h"
#include "model/text/control_text.h"
#include "model/vantor_device_data_file.h"

namespace {

// Reads the block values in the device's settings into lists of prefix, suffix and data-format
// entries, and forms the commands that write those lists back. Entries hold display names while
// the device uses code IDs and terminal numbers, so the symbology and terminal tables translate in
// both directions. Those tables must be filled before entries are read, because names are looked
// up during parsing. Main entries are kept per settings table, auxiliary ones in a single list.
// Writing uses the current table and reports what it refuses by mnemonic.
struct Symbology {
  const char* setting;
  const char* name;
  const char* codeId;
};

// Symbology enables and the rows they add; a name that several settings share is added once.
constexpr Symbology kSymbologies[] = {
    {"CBRENA", "Codabar", "61"},
    {"C39ENA", "Code 39", "62"},
    {"R25ENA", "Industrial 2 of 5 / IATA 2 of 5 ", "66"},
    {"A25ENA", "Industrial 2 of 5 / IATA 2 of 5 ", "66"},
    {"I25ENA", "Interleaved 2 of 5", "65"},
    {"X25ENA", "Matrix 2 of 5", "6D"},
    {"C93ENA", "Code 93 and 93i", "69"},
    {"128ENA", "Code 128 / ISBT 128", "6A"},
    {"C11ENA", "Code 11", "68"},
    {"MSIENA", "MSI", "67"},
    {"PLSENA", "Plessey", "6E"},
    {"PDFENA", "PDF417", "72"},
    {"QRCENA", "QR/Micro QR Code", "73"},
    {"IDMENA", "Data Matrix", "77"},
    {"MAXENA", "Maxicode", "78"},
    {"AZTENA", "Aztec Code", "7A"},
    {"VERENA", "VeriCode*", "76"},
    {"NETENA", "Postnet", "50"},
    {"BPOENA", "British Post", "42"},
    {"CANENA", "Canadian Post", "43"},
    {"ZEDENA", "Code Z", "75"},
    {"MPDENA", "MicroPDF417", "52"},
    {"412ENA", "BC412", "47"},
    {"JAPENA", "Japanese Post", "4A"},
    {"RSSENA", "RSS / EAN-UCC Composite", "79"},
    {"RSLENA", "RSS / EAN-UCC Composite", "79"},
    {"RSEENA", "RSS / EAN-UCC Composite", "79"},
    {"COMENA", "RSS / EAN-UCC Composite", "79"},
    {"PLNENA", "Planet Code", "4C"},
    {"POSENA", "PosiCode", "57"},
    {"CPCENA", "China Post", "51"},
    {"TELENA", "Telepen", "74"},
    {"KPCENA", "Korea Post", "3F"},
    {"CBFENA", "Codablock F", "71"},
    {"TRIENA", "Trioptic Code", "3D"},
    {"16KENA", "Code 16K", "6F"},
    {"C32ENA", "Code 32", "3C"},
    {"T39ENA", "TCIF Linked Code 39 (TLC39)", "54"},
    {"KIXENA", "KIX (Netherlands) Post", "4B"},
    {"AUSENA", "Australian Post", "41"},
    {"C39B32", "Code 32 Pharmaceutical (PARAF)", "3C"},
    {"EANEMU", "UCC/EAN-128", "49"},
    {"OCRENA", "OCR", "4F"},
    {"C49ENA", "Code 49", "6C"},
};

// UPC and EAN with the device's extended code IDs, and without them.
constexpr Symbology kNewCodeIds[] = {
    {"UPAENA", "UPC-A / UPC-A With Extended Coupon Code", "63"},
    {"UPEEN0", "UPC-E", "45"},
    {"UPEEN1", "UPC-E", "45"},
    {"E13ENA", "EAN-13 / EAN-13 with Extended Coupon Code", "64"},
    {"EA8ENA", "EAN/JAN-8", "44"},
};
// Here the UPC settings share one row with code ID 63 and the EAN settings one row with 64, so an
// entry cannot tell UPC-A from UPC-E.
constexpr Symbology kOldCodeIds[] = {
    {"UPAENA", "UPC", "63"},     {"UE0ENA", "UPC", "63"},     {"UE1ENA", "UPC", "63"},
    {"E13ENA", "EAN/JAN", "64"}, {"EA8ENA", "EAN/JAN", "64"},
};

// The array is taken by reference so that its length is deduced and the loop covers tables of
// different sizes. The result points into the static table, or is null when the setting is not
// listed.
template <std::size_t N>
const Symbology* FindIn(const Symbology (&table)[N], const QString& setting) {
  for (const Symbology& s : table)
    if (setting.compare(QLatin1String(s.setting), Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

// These brackets surround control characters in the editable text: the bytes 0d 0a are shown as "[
// CR][ LF]".
const QString kLeft = QStringLiteral("[");
const QString kRight = QStringLiteral("]");

// Built on first use and then shared, so that reading and writing format entries work with the
// same set of commands.
const FormatCommands& Vocabulary() {
  static const FormatCommands commands;
  return commands;
}

// The current table's value of each of `names` (in settings-table order) as "mnemonic + value + .".
void AppendStateCommands(const QList<DeviceSetting>& settings, int table, std::initializer_list<const char16_t*> names,
                         QStringList& commands, QStringList* refused, bool& ok) {
  // A name the device has no setting for simply yields no command and does not count as a failure.
  for (const DeviceSetting& setting : settings) {
    const bool wanted = std::any_of(names.begin(), names.end(),
                                    [&](const char16_t* name) { return setting.m_strCmd == QStringView(name); });
    if (!wanted) continue;
    const QString value = setting.ValueIn(table);
    // An empty answer from the check means the value may be sent. A refused value is left out and
    // clears ok, but the loop goes on, so the remaining settings still get their commands.
    if (!Device::CheckValueToWrite(setting.m_strCmd, value).isEmpty()) {
      if (refused != nullptr) refused->append(setting.m_strCmd);
      ok = false;
      continue;
    }
    commands.append(setting.m_strCmd + value + u'.');
  }
}

}  // namespace

// --- tables
// -----------------------------------------------------------------------------------------------------------

void Device::AssignTerminalIDs(const VantorDeviceDataFile& tabFile) {
  // The two lists run in parallel, a name and its number at the same index, so they are cleared
  // and filled together.
  m_strarrayTerminalName.clear();
  m_strarrayTerminalNumber.clear();
  for (int row = 0; row < tabFile.GetNumTableEntries(); ++row) {
    QString command, type, groupList;
    tabFile.GetItem(row, QStringLiteral("Command"), command);
    tabFile.GetItem(row, QStringLiteral("Type"), type);
    command.remove(u' ');
    // A TERMID row of another type is passed over even if it carries a group list of its own.
    if (command != u"TERMID" || type != u"UNUSED") continue;
    tabFile.GetItem(row, QStringLiteral("Group List"), groupList);
    const QStringList names = groupList.split(u'|');
    for (qsizetype n = 0; n < names.size(); ++n) {
      m_strarrayTerminalName.append(names.at(n).trimmed());
      // The number is the name's position as three decimal digits: in "Any Terminal|PC|Host", Host
      // is at index 2 and gets "002".
      m_strarrayTerminalNumber.append(QStringLiteral("%1").arg(n, 3, 10, QChar(u'0')));
    }
    // The first matching row settles the tables, and later ones are not read. Without a match both
    // lists stay empty.
    return;
  }
}

// The mode needs all three block settings. When it is on, the write methods put the clearing
// commands PRECA2, SUFCA2 and DFMCA3 ahead of the main entries.
void Device::SetDataEditWizardMode() {
  m_bDataEditWizardMode = FindSetting(QStringLiteral("DFMBK3")) != nullptr &&
                          FindSetting(QStringLiteral("PREBK2")) != nullptr &&
                          FindSetting(QStringLiteral("SUFBK2")) != nullptr;
}

QStringList Device::GetAllSymbologies() const {
  QStringList out;
  for (const DeviceSetting& setting : m_ObArraySettings) {
    const QString& m = setting.m_strCmd;
    if (m.size() < 6) continue;
    // The last three characters of a six-character mnemonic mark an enable: "R25ENA" gives "ENA",
    // "UPEEN0" gives "EN0" and "C39B32" gives "B32". EANEMU ends in none of these and is therefore
    // matched by its full name. A mnemonic unknown to the symbology tables can pass here too;
    // InitSymbologyStrings drops it.
    const QString tail = m.mid(3, 3);
    if (tail == u"ENA" || tail == u"EN0" || tail == u"EN1" || tail == u"B32" ||
        m.compare(QLatin1String("EANEMU"), Qt::CaseInsensitive) == 0) {
      out.append(m);
    }
  }
  return out;
}

void Device::InitSymbologyStrings() {
  // This must be settled before the loop, since it decides which UPC and EAN table is searched. It
  // comes from the whole settings list, so the position of CIDNEW in that list does not matter.
  m_bNewCodeIdSupport = FindSetting(QStringLiteral("CIDNEW")) != nullptr;
  // These two rows exist on any device and do not depend on an enable setting. Assigning the lists
  // also discards the rows of an earlier call.
  m_strarraySymbolName = {QStringLiteral("All Symbologies"), QStringLiteral("No Read")};
  m_strarrayCodeID = {QStringLiteral("99"), QStringLiteral("9C")};
  for (const QString& setting : GetAllSymbologies()) {
    const Symbology* s = FindIn(kSymbologies, setting);
    // The common table is tried first; the UPC and EAN names are absent from it and so fall
    // through to the table that suits the device.
    if (s == nullptr) s = m_bNewCodeIdSupport ? FindIn(kNewCodeIds, setting) : FindIn(kOldCodeIds, setting);
    if (s == nullptr) continue;
    const QString name = QString::fromLatin1(s->name);
    // The test is on the name, not the code ID. R25ENA and A25ENA give one row, but C32ENA and
    // C39B32 have different names and give two rows that both carry 3C.
    if (m_strarraySymbolName.contains(name)) continue;  // a row several settings share comes once
    m_strarraySymbolName.append(name);
    m_strarrayCodeID.append(QString::fromLatin1(s->codeId));
  }
}

// Where two rows share a code ID, the one added first wins, which follows the order of the
// device's settings. Case is ignored, so "9c" finds "No Read". An unknown ID gives an empty
// string.
QString Device::MapCodeIDToSymbology(const QString& codeId) const {
  for (qsizetype i = 0; i < m_strarrayCodeID.size() && i < m_strarraySymbolName.size(); ++i)
    if (m_strarrayCodeID.at(i).compare(codeId, Qt::CaseInsensitive) == 0) return m_strarraySymbolName.at(i);
  return QString();
}

// The name must match exactly, including case and the trailing space that some table names carry.
// An unlisted name gives an empty string.
QString Device::MapSymbologyToCodeID(const QString& symbology) const {
  for (qsizetype i = 0; i < m_strarraySymbolName.size() && i < m_strarrayCodeID.size(); ++i)
    if (m_strarraySymbolName.at(i) == symbology) return m_strarrayCodeID.at(i);
  return QString();
}

QString Device::MapTerminalToID(const QString& terminal) const {
  for (qsizetype i = 0; i < m_strarrayTerminalName.size() && i < m_strarrayTerminalNumber.size(); ++i)
    if (m_strarrayTerminalName.at(i) == terminal) return m_strarrayTerminalNumber.at(i);
  return QString();
}

QString Device::MapIDToTerminal(const QString& id) const {
  // The stored numbers have three digits, so a short ID is padded first: "1" becomes "001" and
  // finds the second terminal.
  const QString padded = id.rightJustified(3, u'0');
  for (qsizetype i = 0; i < m_strarrayTerminalNumber.size() && i < m_strarrayTerminalName.size(); ++i)
    if (m_strarrayTerminalNumber.at(i) == padded) return m_strarrayTerminalName.at(i);
  return QString();
}

// --- reading entries
// --------------------------------------------------------------------------------------------------

namespace {

// Table t's prefixes or suffixes from a block value.
void AppendPrefixes(const Device& device, QList<PreSufEntry>& into, const QString& value, bool prefix) {
  // With Code 39 enabled, the value "990d0a|6241" gives two entries: code ID 99 is All Symbologies
  // with the data CR LF, and 62 is Code 39 with the byte 41, shown as "A". A code ID missing from
  // the symbology table leaves the entry's symbology empty. Entries are added to the list, so the
  // caller clears it when it wants a fresh reading.
  for (const PrefixBlockEntry& block : ParsePrefixBlock(value)) {
    PreSufEntry entry;
    entry.SetIsAPrefix(prefix);
    entry.SetSymbology(device.MapCodeIDToSymbology(block.codeId));
    entry.SetData(block.data, kLeft, kRight);
    into.append(entry);
  }
}

void AppendFormats(const Device& device, QList<FormatKeyEntry>& into, const QString& value) {
  // The value "0000629999F10d" splits into slot 0, terminal 000, code ID 62, length 9999 and the
  // commands "F10d", which are shown as "{F1}[ CR]". Both the terminal and the symbology table
  // must be filled by now, as the entry stores names.
  for (const FormatBlockEntry& block : ParseFormatBlock(value, Vocabulary())) {
    FormatKeyEntry entry;
    entry.SetPrimary(block.slot);
    entry.SetTermID(device.MapIDToTerminal(block.terminalNumber));
    entry.SetSymbology(device.MapCodeIDToSymbology(block.codeId));
    entry.SetCodeLength(block.codeLength);
    entry.SetData(block.data, kLeft, kRight);
    into.append(entry);
  }
}

bool IsNamed(const DeviceSetting& setting, const char* name) {
  return setting.m_strCmd.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Rereads the main lists for the tables in use and leaves the auxiliary lists as they are. The
// symbology and terminal tables are used as they stand, not rebuilt.
void Device::RebuildTableFormatterLists() {
  // The lists of all tables are emptied, including those beyond the device's present table count,
  // so nothing is left over from a larger count.
  for (auto& list : m_ObArrayPrefixSuffix) list.clear();
  for (auto& list : m_ObArrayFormat) list.clear();
  // At least one table is read even if the count is zero, and the upper limit keeps the index
  // within the per-table lists.
  const int tables = std::clamp(m_nTables, 1, kMaxTables);
  for (const DeviceSetting& setting : m_ObArraySettings) {
    const bool prefix = IsNamed(setting, "PREBK2");
    if (prefix || IsNamed(setting, "SUFBK2")) {
      for (int t = 0; t < tables; ++t) AppendPrefixes(*this, m_ObArrayPrefixSuffix[t], setting.ValueIn(t), prefix);
    }
    if (IsNamed(setting, "DFMBK3")) {
      for (int t = 0; t < tables; ++t) AppendFormats(*this, m_ObArrayFormat[t], setting.ValueIn(t));
    }
  }
}

void Device::LoadPrefixAndSuffix() {
  // Read afresh, so that reading again does not repeat entries.
  for (auto& list : m_ObArrayPrefixSuffix) list.clear();
  m_ObArrayAuxPrefixSuffix.clear();
  const int tables = std::clamp(m_nTables, 1, kMaxTables);
  for (const DeviceSetting& setting : m_ObArraySettings) {
    const bool prefix = IsNamed(setting, "PREBK2");
    if (prefix || IsNamed(setting, "SUFBK2")) {
      for (int t = 0; t < tables; ++t) AppendPrefixes(*this, m_ObArrayPrefixSuffix[t], setting.ValueIn(t), prefix);
    }
    const bool auxPrefix = IsNamed(setting, "AXPBK2");
    if (auxPrefix || IsNamed(setting, "AXSBK2")) {
      // There is one auxiliary list for the whole device, filled from the value in table 0
      // whatever table is current.
      AppendPrefixes(*this, m_ObArrayAuxPrefixSuffix, setting.ValueIn(0), auxPrefix);
    }
  }
}

// The counterpart of LoadPrefixAndSuffix for data formats. The lists are cleared first, so a
// repeated call does not double the entries.
void Device::LoadFormatterData() {
  for (auto& list : m_ObArrayFormat) list.clear();
  m_ObArrayAuxFormat.clear();
  const int tables = std::clamp(m_nTables, 1, kMaxTables);
  for (const DeviceSetting& setting : m_ObArraySettings) {
    if (IsNamed(setting, "DFMBK3")) {
      for (int t = 0; t < tables; ++t) AppendFormats(*this, m_ObArrayFormat[t], setting.ValueIn(t));
    }
    if (IsNamed(setting, "AXDBK3")) AppendFormats(*this, m_ObArrayAuxFormat, setting.ValueIn(0));
  }
}

// The symbology strings must come before the two loads, which turn code IDs into names as they
// parse. The terminal names have to be in place as well: AssignTerminalIDs fills them and is not
// called from here.
void Device::DeriveFormatterData() {
  SetDataEditWizardMode();
  InitSymbologyStrings();
  LoadPrefixAndSuffix();
  LoadFormatterData();
}

// Adds the default entries without clearing anything, so calling it on filled lists repeats
// entries. DefaultDataEditCmds empties the lists first.
void Device::LoadDataEditDefaults(bool allTables) {
  const int tables = std::clamp(m_nTables, 1, kMaxTables);
  const int first = allTables ? 0 : std::clamp(m_nCurrentTable, 0, kMaxTables - 1);
  // For a single table first and last are equal, so the loops below run once, on the current
  // table.
  const int last = allTables ? tables - 1 : first;
  for (const DeviceSetting& setting : m_ObArraySettings) {
    const bool prefix = IsNamed(setting, "PREBK2");
    if (prefix || IsNamed(setting, "SUFBK2")) {
      // A setting has one default text, which is parsed again for each table in the range.
      for (int t = first; t <= last; ++t) AppendPrefixes(*this, m_ObArrayPrefixSuffix[t], setting.m_strDefault, prefix);
    }
    const bool auxPrefix = IsNamed(setting, "AXPBK2");
    if (auxPrefix || IsNamed(setting, "AXSBK2")) {
      AppendPrefixes(*this, m_ObArrayAuxPrefixSuffix, setting.m_strDefault, auxPrefix);
    }
    if (IsNamed(setting, "DFMBK3")) {
      for (int t = first; t <= last; ++t) AppendFormats(*this, m_ObArrayFormat[t], setting.m_strDefault);
    }
    // The auxiliary defaults are loaded whether one table or all were asked for, because these
    // lists belong to no table.
    if (IsNamed(setting, "AXDBK3")) AppendFormats(*this, m_ObArrayAuxFormat, setting.m_strDefault);
  }
}

void Device::DefaultDataEditCmds(bool allTables) {
  if (allTables) {
    for (auto& list : m_ObArrayPrefixSuffix) list.clear();
    for (auto& list : m_ObArrayFormat) list.clear();
  } else {
    // The same limits apply here as in LoadDataEditDefaults, so the table that is cleared is the
    // one that gets refilled.
    const int t = std::clamp(m_nCurrentTable, 0, kMaxTables - 1);
    m_ObArrayPrefixSuffix[t].clear();
    m_ObArrayFormat[t].clear();
  }
  // These are cleared in both cases because the reload fills them in both cases; otherwise
  // resetting one table would double the auxiliary entries.
  m_ObArrayAuxPrefixSuffix.clear();
  m_ObArrayAuxFormat.clear();
  LoadDataEditDefaults(allTables);
}

// --- state settings
// ---------------------------------------------------------------------------------------------------

namespace {

// Stands in for a state value when the device lacks the setting, so that a caller can tell a
// missing setting from one with a value.
const QString kHide = QStringLiteral("HIDE_BUTTON");

}  // namespace

// Reads the current table's values. Each output is set in any case, either to the value or to the
// HIDE_BUTTON marker.
void Device::GetPrefixCommands(QString& prefix, QString& suffix, QString& codeId, QString& aimId) const {
  const auto value = [&](const char* name) {
    const DeviceSetting* s = FindSetting(QString::fromLatin1(name));
    return s ? s->ValueIn(m_nCurrentTable) : kHide;
  };
  prefix = value("PRE_EN");
  suffix = value("SUF_EN");
  codeId = value("CODIDX");
  aimId = value("AIMIDX");
}

void Device::GetFormatterCommands(QString& format, QString& auxFormat) const {
  const DeviceSetting* f = FindSetting(QStringLiteral("DFM_EN"));
  const DeviceSetting* a = FindSetting(QStringLiteral("AXD_EN"));
  format = f ? f->ValueIn(m_nCurrentTable) : kHide;
  auxFormat = a ? a->ValueIn(m_nCurrentTable) : kHide;
}

void Device::SetPrefixCommands(const QString& prefix, const QString& suffix, const QString& codeId,
                               const QString& aimId) {
  // A setting the device lacks is skipped without notice, so passing back the HIDE_BUTTON marker
  // obtained for it does no harm. The new value goes into the current table; AppendStateCommands
  // later turns it into a command.
  const auto set = [&](const char* name, const QString& value) {
    if (DeviceSetting* s = FindSetting(QString::fromLatin1(name))) s->SetValueIn(m_nCurrentTable, value);
  };
  set("PRE_EN", prefix);
  set("SUF_EN", suffix);
  set("CODIDX", codeId);
  set("AIMIDX", aimId);
}

void Device::SetFormatterCommands(const QString& format, const QString& auxFormat) {
  if (DeviceSetting* s = FindSetting(QStringLiteral("DFM_EN"))) s->SetValueIn(m_nCurrentTable, format);
  if (DeviceSetting* s = FindSetting(QStringLiteral("AXD_EN"))) s->SetValueIn(m_nCurrentTable, auxFormat);
}

bool Device::IsAuxPortPresent() const {
  return FindSetting(QStringLiteral("AXPBK2")) != nullptr;
}

// The previous contents of the output are replaced, with an empty list if the device has no TERMID
// setting.
void Device::GetTerminalIDs(QStringList& out) const {
  const DeviceSetting* termid = FindSetting(QStringLiteral("TERMID"));
  out = termid ? termid->m_strarrayFileList : QStringList();
}

QString Device::GetPrefixSuffixCodeIDString() {
  return QStringLiteral("\\[0x80]");
}

// --- writing entries
// --------------------------------------------------------------------------------------------------

bool Device::FormPrefixSuffixCommands(QStringList& commands, QStringList* refused) {
  const int t = std::clamp(m_nCurrentTable, 0, kMaxTables - 1);
  bool ok = true;
  const auto entryCommand = [&](const PreSufEntry& entry, const char* prefixName, const char* suffixName) {
    const QString mnemonic = QString::fromLatin1(entry.IsAPrefix() ? prefixName : suffixName);
    QByteArray bytes;
    const QString codeId = MapSymbologyToCodeID(entry.GetSymbology());
    // The data and the code ID are both checked before anything is appended, so an entry goes out
    // whole or not at all. A negative result means that the text could not be turned into bytes.
    if (entry.GetDataToWrite(bytes) < 0 || !CheckValueToWrite(mnemonic, codeId).isEmpty()) {
      if (refused != nullptr) refused->append(mnemonic);
      ok = false;
      return;
    }
    // A prefix for All Symbologies with CR LF becomes "PREBK2" + "99" + "0d0a" + ".", that is
    // "PREBK2990d0a.".
    commands.append(mnemonic + codeId + BytesToHex(bytes) + u'.');
  };
  // The clearing commands must precede the entries; sent after them, they would wipe what was just
  // written.
  if (m_bDataEditWizardMode) commands << QStringLiteral("PRECA2.") << QStringLiteral("SUFCA2.");
  for (const PreSufEntry& entry : m_ObArrayPrefixSuffix[t]) entryCommand(entry, "PREBK2", "SUFBK2");
  if (!m_ObArrayAuxPrefixSuffix.isEmpty()) {
    commands << QStringLiteral("AXPCA2.") << QStringLiteral("AXSCA2.");
    for (const PreSufEntry& entry : m_ObArrayAuxPrefixSuffix) entryCommand(entry, "AXPBK2", "AXSBK2");
  }
  AppendStateCommands(m_ObArraySettings, t, {u"PRE_EN", u"SUF_EN", u"AXP_EN", u"AXS_EN", u"CODIDX", u"AIMIDX"},
                      commands, refused, ok);
  return ok;
}

// Works like FormPrefixSuffixCommands, with the same meaning of the result and of the refused
// list, but for data formats.
bool Device::FormDataFormatterCommands(QStringList& commands, QStringList* refused) {
  const int t = std::clamp(m_nCurrentTable, 0, kMaxTables - 1);
  bool ok = true;
  const auto entryCommand = [&](const FormatKeyEntry& entry, const QString& mnemonic) {
    const auto sequence = ParseFormatCommands(entry.GetData(), Vocabulary());
    // The parts have no separators, so the device tells them apart by position. Slot 0, Any
    // Terminal, Code 39 and length 9999 with F1 and CR give "0" + "000" + "62" + "9999" + "F10d".
    // A shorter length is padded on the left: "12" becomes "0012".
    const QString body = QString::number(entry.GetPrimary()) + MapTerminalToID(entry.GetTermID()) +
                         MapSymbologyToCodeID(entry.GetSymbology()) + entry.GetCodeLength().rightJustified(4, u'0') +
                         sequence.value_or(QString());
    // If the entry's text does not parse, the body was built with an empty sequence in its place;
    // testing the sequence first keeps that shortened body from being sent.
    if (!sequence || !CheckValueToWrite(mnemonic, body).isEmpty()) {
      if (refused != nullptr) refused->append(mnemonic);
      ok = false;
      return;
    }
    commands.append(mnemonic + body + u'.');
  };
  if (m_bDataEditWizardMode) commands.append(QStringLiteral("DFMCA3."));
  for (const FormatKeyEntry& entry : m_ObArrayFormat[t]) entryCommand(entry, QStringLiteral("DFMBK3"));
  if (!m_ObArrayAuxFormat.isEmpty()) {
    commands.append(QStringLiteral("AXDCA3."));
    for (const FormatKeyEntry& entry : m_ObArrayAuxFormat) entryCommand(entry, QStringLiteral("AXDBK3"));
  }
  // The state settings come after the entries and take their values from the same table t.
  AppendStateCommands(m_ObArraySettings, t, {u"DFM_EN", u"AXD_EN", u"DFMRQD"}, commands, refused, ok);
  return ok;
}

void Device::FilterPSDFCommandsForPrint(QStringList& commands) {
  // Some of these include a value, so the state decides: "PRE_EN1" is dropped while "PRE_EN0"
  // stays.
  static const char* const kFiltered[] = {"PRECA2",  "SUFCA2",  "AXPCA2",  "AXSCA2",  "DFMCA3",
                                          "AXDCA3",  "PRE_EN1", "SUF_EN1", "AXP_EN1", "AXS_EN1",
                                          "DFM_EN1", "AXD_EN1", "DFMRQD1", "AIMIDX0", "CODIDX0"};
  // Matching by the start of the command lets the closing "." be ignored. The commands that stay
  // keep their order.
  commands.removeIf([](const QString& command) {
    return std::any_of(std::begin(kFiltered), std::end(kFiltered),
                       [&](const char* prefix) { return command.startsWith(QLatin1String(prefix)); });
  });
}
