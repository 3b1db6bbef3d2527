/*
 * Maps a device model to the second stream of a configuration file and back. Writing wraps each
 * field in a typed member, nests settings, prefixes and formats as class records inside lists, and
 * passes the finished object to the stream writer. Reading goes in two steps: the generic reader
 * parses the stream into a graph, and a binder then copies and checks its members into a plain
 * record. Only when the whole record is valid is a device created and filled from it. Both
 * directions depend on the same member names.
 */
#include "model/dcf/device_serializer.h"

#include <limits>
#include <optional>

#include "model/dcf/dcf_names.h"
#include "model/dcf/nrbf_reader.h"
#include "model/dcf/nrbf_writer.h"
#include "model/device.h"
#include "model/vantor_device.h"

namespace {

using nrbf::BinaryType;
using nrbf::MemberType;
using nrbf::OutMember;
using nrbf::OutObject;
using nrbf::OutValue;
using nrbf::Primitive;
using nrbf::PrimitiveType;

// One value under two names: the plain one where the object's own class declares the member, the
// qualified one where it is inherited. Reading tries both.
const QString kFirmwareSize = QStringLiteral("m_FirmWareFileSize");
const QString kBaseFirmwareSize = QStringLiteral("VantorDevice+m_FirmWareFileSize");

// --- writing -----------------------------------------------------------------------------------------------------

const MemberType kString{BinaryType::String};
const MemberType kInt32{BinaryType::Primitive, PrimitiveType::Int32};
const MemberType kUInt32{BinaryType::Primitive, PrimitiveType::UInt32};
const MemberType kBoolean{BinaryType::Primitive, PrimitiveType::Boolean};
const MemberType kSByte{BinaryType::Primitive, PrimitiveType::SByte};
// For these types the class name identifies the type, and the primitive slot is just filled with
// Null. The names come from inline constants of a header included above, so they are initialised
// before these constants are built from them.
const MemberType kList{BinaryType::SystemClass, PrimitiveType::Null, dcf::kArrayListClass};
const MemberType kStringCollection{BinaryType::Class, PrimitiveType::Null, dcf::kStringCollectionClass,
                                   dcf::kSystemLibraryName};
const MemberType kDeviceNameType{BinaryType::Class, PrimitiveType::Null, dcf::kDeviceNameClass, dcf::kLibraryName};

// Keeps null and empty apart: a null string becomes a null reference, an empty one a string of
// length zero. Binder::text restores the same difference.
OutValue Text(const QString& text) {
  return text.isNull() ? OutValue() : OutValue::String(text);
}
OutValue Int32(int v) {
  return OutValue::Of(Primitive::Int32(v));
}
OutValue Boolean(bool v) {
  return OutValue::Of(Primitive::Boolean(v));
}

// A list as the platform's ArrayList keeps it: the elements at the start of an array of room that grows by doubling.
std::shared_ptr<OutObject> ArrayList(std::vector<OutValue> elements) {
  // Taken before the vector is moved into the array below, after which its size could no longer be
  // relied on.
  const auto size = static_cast<qint32>(elements.size());
  // Starting at 4 matters, since doubling 0 would never reach the size. Five elements give 4 and
  // then 8; four stay at 4; an empty list has an array of length 0 and skips the loop.
  qint32 capacity = size == 0 ? 0 : 4;
  while (capacity < size) capacity *= 2;
  // The empty library name marks a class of the core library. Readers go by `_size` to find where
  // the elements end, because the array is usually longer.
  return OutObject::Class(
      dcf::kArrayListClass, {},
      {{"_items", {BinaryType::ObjectArray}, OutValue::Object(OutObject::ObjectArray(capacity, std::move(elements)))},
       {"_size", kInt32, Int32(size)},
       {"_version", kInt32, Int32(size)}});
}

OutValue StringList(const QStringList& strings) {
  std::vector<OutValue> elements;
  elements.reserve(static_cast<size_t>(strings.size()));
  for (const QString& s : strings) elements.push_back(Text(s));
  return OutValue::Object(ArrayList(std::move(elements)));
}

// A string collection is a thin object around a list: its single member `data` holds the
// ArrayList. Binder::stringCollection takes the same two steps when reading.
OutValue StringCollection(const QStringList& strings) {
  return OutValue::Object(
      OutObject::Class(dcf::kStringCollectionClass, dcf::kSystemLibraryName, {{"data", kList, StringList(strings)}}));
}

// Wraps members in a class record under the program's own library name, which Binder::isClass
// later checks by its simple part.
OutValue Imvara(const QString& className, std::vector<OutMember> members) {
  return OutValue::Object(OutObject::Class(className, dcf::kLibraryName, std::move(members)));
}

// The names here must match those in Binder::setting. A member absent from the file keeps its
// default without an error, so a name changed on one side only would lose the value silently.
OutValue Setting(const DeviceSetting& s) {
  return Imvara(dcf::kDeviceSettingClass, {{"m_strCmd", kString, Text(s.m_strCmd)},
                                           {"m_strDefault", kString, Text(s.m_strDefault)},
                                           {"m_nMin", kInt32, Int32(s.m_nMin)},
                                           {"m_nMax", kInt32, Int32(s.m_nMax)},
                                           {"m_bSameForAllTables", kBoolean, Boolean(s.m_bSameForAllTables)},
                                           {"m_strarrayList", kList, StringList(s.m_strarrayList)},
                                           {"m_strarrayFileList", kList, StringList(s.m_strarrayFileList)},
                                           {"m_strarrayCurrent", kList, StringList(s.m_strarrayCurrent)},
                                           {"m_bDefaultModified", kBoolean, Boolean(s.m_bDefaultModified)}});
}

OutValue PreSuf(const PreSufEntry& e) {
  return Imvara(dcf::kPreSufEntryClass, {{"m_bIsAPrefix", kBoolean, Boolean(e.m_bIsAPrefix)},
                                         {"m_pStrSymbology", kString, Text(e.m_pStrSymbology)},
                                         {"m_pStrData", kString, Text(e.m_pStrData)},
                                         {"m_pStrLeft", kString, Text(e.m_pStrLeft)},
                                         {"m_pStrRight", kString, Text(e.m_pStrRight)}});
}

// The primary marker is stored twice, as text and as a signed byte. Each form is read back into
// its own field; neither is derived from the other.
OutValue FormatKey(const FormatKeyEntry& e) {
  return Imvara(dcf::kFormatKeyEntryClass, {{"m_pStrTermID", kString, Text(e.m_pStrTermID)},
                                            {"m_pStrSymbology", kString, Text(e.m_pStrSymbology)},
                                            {"m_pStrCodeLength", kString, Text(e.m_pStrCodeLength)},
                                            {"m_pStrPrimary", kString, Text(e.m_pStrPrimary)},
                                            {"m_pStrData", kString, Text(e.m_pStrData)},
                                            {"m_pStrLeft", kString, Text(e.m_pStrLeft)},
                                            {"m_pStrRight", kString, Text(e.m_pStrRight)},
                                            {"m_cPrimary", kSByte, OutValue::Of(Primitive::SByte(e.m_cPrimary))}});
}

// Converts a model list element by element; `each` takes one item and returns its value. Setting,
// PreSuf and FormatKey are passed for it.
template <typename T, typename F>
OutValue ObjectList(const QList<T>& items, F each) {
  std::vector<OutValue> elements;
  elements.reserve(static_cast<size_t>(items.size()));
  for (const T& item : items) elements.push_back(each(item));
  return OutValue::Object(ArrayList(std::move(elements)));
}

// --- reading -----------------------------------------------------------------------------------------------------

// Everything the device object of a file holds, read before any device object is made.
struct DeviceRecord {
  // The initial values in this record are what a file gets for members it lacks: a plain record
  // without any of them yields one table, table 0 as the current one, and -1 for the index and the
  // device ID.
  DeviceRuntimeClass cls = DeviceRuntimeClass::Device;
  QString commPort;
  QList<DeviceSetting> settings;
  QList<PreSufEntry> auxPrefixSuffix;
  QList<FormatKeyEntry> auxFormat;
  QStringList terminalNumbers;
  // Applies when the member is missing. A member that is present but null replaces it with a null
  // string.
  QString eor = QStringLiteral("0D");
  QStringList symbolNames, codeIds, terminalNames;
  int currentTable = 0;
  int tables = 1;
  bool dataEditWizardMode = false;
  bool newCodeIdSupport = false;
  int deviceType = 0;
  QString baseNumber;
  // Without a stored name object the device counts as offline, with no base number or product ID.
  quint32 revNumber = DeviceName::kOfflineRevision;
  int index = -1;
  int deviceId = -1;
  QString prodId;
  quint32 synSpecRev = 0;
  bool useCts = false;
  int firmwareFileSize = 0;
};

// Binds the graph to the model's types. Members are found by name; a member the file lacks keeps its default, one
// it holds beyond the model's is ignored, and one of the wrong type fails the read. Objects may be shared by several
// references, so every element taken is counted against the stream's size: a small file cannot unfold into a huge
// model.
class Binder {
 public:
  // The graph is held by reference and must outlive the binder. The budget covers all lists of the
  // model together, not each one separately.
  Binder(const nrbf::Graph& graph, qint64 budget) : m_graph(graph), m_budget(budget) {}

  // Fills the record and returns true only if every member was acceptable. After false the record
  // may be partly filled and has to be discarded; Error() then gives the reason.
  bool Bind(DeviceRecord& record);
  [[nodiscard]] const QString& Error() const { return m_error; }

 private:
  using Value = nrbf::Value;
  using Object = nrbf::ClassObject;

  // Keeps the first message, which is the one closest to the cause, when callers further out fail
  // as well. It returns false so that a check can report and leave in one statement.
  bool fail(const QString& what) {
    if (m_error.isEmpty()) m_error = what;
    return false;
  }
  // Called once per list element, before the element is read. With a budget of 2 the first two
  // calls leave 1 and 0 and pass; the third reaches -1 and fails.
  bool charge() {
    if (--m_budget < 0) return fail(QStringLiteral("more elements than the file's size allows"));
    return true;
  }
  // An empty `library` asks for a class of the core library. That matches a record without a
  // library reference, as this program writes it, and also one that names the core library
  // explicitly.
  [[nodiscard]] bool isClass(const Object& object, const QString& name, const QString& library) const {
    const nrbf::ClassInfo& info = m_graph.ClassOf(object);
    if (info.name != name) return false;
    const QString simple = nrbf::Graph::SimpleLibraryName(m_graph.LibraryName(info));
    if (library.isEmpty()) return !info.libraryId || simple == dcf::kCoreLibrarySimpleName;
    return simple == library;
  }
  // The object a member refers to when it is of that class; nullptr for a null member. False for anything else.
  bool object(const Value* value, const QString& name, const QString& library, const Object*& out) {
    // True with a null `out` means that the member is missing or null, so callers must test the
    // pointer before using it. After false `out` must not be used, as it may point to an object of
    // the wrong class.
    out = nullptr;
    if (!value || value->isNull()) return true;
    out = m_graph.AsClass(*value);
    if (!out || !isClass(*out, name, library)) return fail(QStringLiteral("%1 expected").arg(name));
    return true;
  }

  bool text(const Value* value, QString& out, bool numbersAsText = false);
  template <typename T>
  bool integer(const Value* value, T& out);
  bool boolean(const Value* value, bool& out);
  bool list(const Value* value, const std::function<bool(const Value&)>& each);
  bool strings(const Value* value, QStringList& out);
  bool stringCollection(const Value* value, QStringList& out);
  bool setting(const Value& value, DeviceSetting& out);
  bool preSuf(const Value& value, PreSufEntry& out);
  bool formatKey(const Value& value, FormatKeyEntry& out);
  bool deviceName(const Value* value, DeviceRecord& record);

  const nrbf::Graph& m_graph;
  qint64 m_budget;
  QString m_error;
};

// Three outcomes count as success: a missing member leaves `out` as it was, a null sets it to a
// null string, and a string object is copied. Numbers are accepted only when the caller asks for
// it.
bool Binder::text(const Value* value, QString& out, bool numbersAsText) {
  if (!value) return true;
  if (value->isNull()) {
    out = QString();
    return true;
  }
  if (const nrbf::StringObject* s = m_graph.AsString(*value)) {
    out = s->text;
    return true;
  }
  // Used for the elements of string lists, where a terminal number may be stored as an integer: 3
  // becomes "3", without leading zeros.
  if (numbersAsText && value->primitive()) {
    if (const auto n = value->primitive()->toInteger()) {
      out = QString::number(*n);
      return true;
    }
  }
  return fail(QStringLiteral("text expected"));
}

// Accepts a whole number of any stored width as long as the value fits the target type. A missing
// member leaves `out` unchanged.
template <typename T>
bool Binder::integer(const Value* value, T& out) {
  if (!value) return true;
  const nrbf::Primitive* p = value->primitive();
  const auto n = p ? p->toInteger() : std::nullopt;
  // The range is tested before the cast. For an int target 2147483648 is refused instead of
  // wrapping round to a negative number.
  if (!n || *n < std::numeric_limits<T>::min() || *n > std::numeric_limits<T>::max())
    return fail(QStringLiteral("whole number expected"));
  out = static_cast<T>(*n);
  return true;
}

// `b` is empty both for a value that is no primitive and for a primitive that is not a truth
// value, so one check covers the two.
bool Binder::boolean(const Value* value, bool& out) {
  if (!value) return true;
  const auto b = value->primitive() ? value->primitive()->toBool() : std::nullopt;
  if (!b) return fail(QStringLiteral("truth value expected"));
  out = *b;
  return true;
}

// Walks a stored ArrayList and calls `each` for the elements in use. A missing or null list
// succeeds without a call, so callers that need an empty result have to clear their target
// themselves.
bool Binder::list(const Value* value, const std::function<bool(const Value&)>& each) {
  const Object* listObject = nullptr;
  if (!object(value, dcf::kArrayListClass, {}, listObject)) return false;
  if (!listObject) return true;
  int size = 0;
  if (!integer(m_graph.Member(*listObject, u"_size"), size)) return false;
  const Value* itemsValue = m_graph.Member(*listObject, u"_items");
  const nrbf::ArrayObject* items = itemsValue ? m_graph.AsArray(*itemsValue) : nullptr;
  // An empty list may come without an array at all, which the check below would take for damage.
  if (size == 0 && (!itemsValue || itemsValue->isNull())) return true;
  // `_size` comes from the file and bounds the loop, so it must lie between 0 and the array's
  // length. An array of 8 with size 3 is fine and yields places 0 to 2; size 9 would run past its
  // end and is refused.
  if (!items || size < 0 || size > items->length) return fail(QStringLiteral("damaged list"));
  for (qint64 i = 0; i < size; ++i) {
    // The charge comes first, so an element beyond the budget is never expanded. Returning false
    // from `each` stops the walk and fails the whole read.
    if (!charge() || !each(items->At(i))) return false;
  }
  return true;
}

// Clears the target first, so a missing or null list gives an empty one rather than keeping a
// default. Null elements are kept as null strings, which preserves the positions of the others.
bool Binder::strings(const Value* value, QStringList& out) {
  out.clear();
  return list(value, [&](const Value& element) {
    QString s;
    if (!text(&element, s, true)) return false;
    out.append(s);
    return true;
  });
}

bool Binder::stringCollection(const Value* value, QStringList& out) {
  // Needed here as well, because a missing or null collection returns below without reaching
  // strings().
  out.clear();
  const Object* collection = nullptr;
  if (!object(value, dcf::kStringCollectionClass, dcf::kSystemLibrarySimpleName, collection)) return false;
  return !collection || strings(m_graph.Member(*collection, u"data"), out);
}

// Reads one element of the settings list. The checks are chained, so the first bad member ends the
// read; members that are missing leave the fields at the values `out` came with.
bool Binder::setting(const Value& value, DeviceSetting& out) {
  const Object* o = nullptr;
  if (!object(&value, dcf::kDeviceSettingClass, dcf::kLibrarySimpleName, o)) return false;
  // object() lets null through because many members may be null, but the model holds settings by
  // value and has no way to represent an empty place.
  if (!o) return fail(QStringLiteral("empty place in the settings"));
  return text(m_graph.Member(*o, u"m_strCmd"), out.m_strCmd) &&
         text(m_graph.Member(*o, u"m_strDefault"), out.m_strDefault) &&
         integer(m_graph.Member(*o, u"m_nMin"), out.m_nMin) && integer(m_graph.Member(*o, u"m_nMax"), out.m_nMax) &&
         boolean(m_graph.Member(*o, u"m_bSameForAllTables"), out.m_bSameForAllTables) &&
         strings(m_graph.Member(*o, u"m_strarrayList"), out.m_strarrayList) &&
         strings(m_graph.Member(*o, u"m_strarrayFileList"), out.m_strarrayFileList) &&
         strings(m_graph.Member(*o, u"m_strarrayCurrent"), out.m_strarrayCurrent) &&
         boolean(m_graph.Member(*o, u"m_bDefaultModified"), out.m_bDefaultModified);
}

// Counterpart of PreSuf; both use the same five member names. A null element is refused, as in
// setting().
bool Binder::preSuf(const Value& value, PreSufEntry& out) {
  const Object* o = nullptr;
  if (!object(&value, dcf::kPreSufEntryClass, dcf::kLibrarySimpleName, o)) return false;
  if (!o) return fail(QStringLiteral("empty place in the prefixes and suffixes"));
  return boolean(m_graph.Member(*o, u"m_bIsAPrefix"), out.m_bIsAPrefix) &&
         text(m_graph.Member(*o, u"m_pStrSymbology"), out.m_pStrSymbology) &&
         text(m_graph.Member(*o, u"m_pStrData"), out.m_pStrData) &&
         text(m_graph.Member(*o, u"m_pStrLeft"), out.m_pStrLeft) &&
         text(m_graph.Member(*o, u"m_pStrRight"), out.m_pStrRight);
}

// Counterpart of FormatKey. The signed byte at the end goes through the range check of integer(),
// so a number too large for the field fails the read.
bool Binder::formatKey(const Value& value, FormatKeyEntry& out) {
  const Object* o = nullptr;
  if (!object(&value, dcf::kFormatKeyEntryClass, dcf::kLibrarySimpleName, o)) return false;
  if (!o) return fail(QStringLiteral("empty place in the data formats"));
  return text(m_graph.Member(*o, u"m_pStrTermID"), out.m_pStrTermID) &&
         text(m_graph.Member(*o, u"m_pStrSymbology"), out.m_pStrSymbology) &&
         text(m_graph.Member(*o, u"m_pStrCodeLength"), out.m_pStrCodeLength) &&
         text(m_graph.Member(*o, u"m_pStrPrimary"), out.m_pStrPrimary) &&
         text(m_graph.Member(*o, u"m_pStrData"), out.m_pStrData) &&
         text(m_graph.Member(*o, u"m_pStrLeft"), out.m_pStrLeft) &&
         text(m_graph.Member(*o, u"m_pStrRight"), out.m_pStrRight) &&
         integer(m_graph.Member(*o, u"m_cPrimary"), out.m_cPrimary);
}

// Writes the parts of the name straight into the device record. A missing or null name object is
// accepted and leaves the record's offline defaults in place, unlike a null list element.
bool Binder::deviceName(const Value* value, DeviceRecord& r) {
  const Object* o = nullptr;
  if (!object(value, dcf::kDeviceNameClass, dcf::kLibrarySimpleName, o)) return false;
  return !o || (text(m_graph.Member(*o, u"m_strBaseNumber"), r.baseNumber) &&
                integer(m_graph.Member(*o, u"m_nRevNumber"), r.revNumber) &&
                integer(m_graph.Member(*o, u"m_nIndex"), r.index) &&
                integer(m_graph.Member(*o, u"m_nDeviceID"), r.deviceId) &&
                text(m_graph.Member(*o, u"m_strProdID"), r.prodId));
}

bool Binder::Bind(DeviceRecord& r) {
  const Object* root = m_graph.AsClass(Value::Ref(m_graph.RootId()));
  if (!root) return fail(QStringLiteral("the second object is not a device"));
  // A device class is recognised by exact name. A new one has to be added here, and to the names
  // it is built from, or files holding it are refused as not being a device.
  const struct {
    const QString& name;
    DeviceRuntimeClass cls;
  } classes[] = {{dcf::kDeviceClass, DeviceRuntimeClass::Device},
                 {dcf::kImageDeviceClass, DeviceRuntimeClass::ImageDevice},
                 {dcf::kVantorDeviceClass, DeviceRuntimeClass::VantorDevice},
                 {dcf::kVantorRFBaseDeviceClass, DeviceRuntimeClass::VantorRFBaseDevice}};
  bool known = false;
  for (const auto& c : classes) {
    if (isClass(*root, c.name, dcf::kLibrarySimpleName)) {
      r.cls = c.cls;
      known = true;
    }
  }
  if (!known) return fail(QStringLiteral("the second object is not a device"));

  const auto m = [&](QStringView name) { return m_graph.Member(*root, name); };
  // The plain name wins if both are present. If neither is, the pointer is null and the size keeps
  // its default of 0, which is the normal case for classes without firmware size.
  const Value* firmwareSize = m(kFirmwareSize) ? m(kFirmwareSize) : m(kBaseFirmwareSize);
  // One chain of checks that stops at the first failure, so later members are not read and the
  // first reason is the one reported. Missing members arrive as null pointers, which the helpers
  // accept.
  bool ok = text(m(u"m_strCommPort"), r.commPort) &&
            list(m(u"m_ObArraySettings"),
                 [&](const Value& v) {
                   // A fresh object for each element, so members missing from one setting get the
                   // defaults and not the values of the setting before it. It is added to the
                   // record only after it was read completely.
                   DeviceSetting s;
                   if (!setting(v, s)) return false;
                   r.settings.append(std::move(s));
                   return true;
                 }) &&
            list(m(u"m_ObArrayAuxPrefixSuffix"),
                 [&](const Value& v) {
                   PreSufEntry e;
                   if (!preSuf(v, e)) return false;
                   r.auxPrefixSuffix.append(std::move(e));
                   return true;
                 }) &&
            list(m(u"m_ObArrayAuxFormat"),
                 [&](const Value& v) {
                   FormatKeyEntry e;
                   if (!formatKey(v, e)) return false;
                   r.auxFormat.append(std::move(e));
                   return true;
                 }) &&
            strings(m(u"m_strarrayTerminalNumber"), r.terminalNumbers) && text(m(u"m_strEORCharacter"), r.eor) &&
            stringCollection(m(u"m_strarraySymbolName"), r.symbolNames) &&
            stringCollection(m(u"m_strarrayCodeID"), r.codeIds) &&
            stringCollection(m(u"m_strarrayTerminalName"), r.terminalNames) &&
            integer(m(u"m_nCurrentTable"), r.currentTable) && integer(m(u"m_nTables"), r.tables) &&
            boolean(m(u"m_bDataEditWizardMode"), r.dataEditWizardMode) &&
            boolean(m(u"m_bNewCodeIdSupport"), r.newCodeIdSupport) && integer(m(u"m_nDeviceType"), r.deviceType) &&
            deviceName(m(u"m_pDeviceName"), r) && integer(m(u"m_nSynSpecRev"), r.synSpecRev) &&
            boolean(m(u"m_bUseCts"), r.useCts) && integer(firmwareSize, r.firmwareFileSize);
  if (!ok) return false;
  // Every table-indexed list of the model has room for nine tables; other numbers come only from a damaged file.
  if (r.tables < 1 || r.tables > Device::kMaxTables || r.currentTable < 0 || r.currentTable >= Device::kMaxTables)
    return fail(QStringLiteral("table numbers outside the nine tables"));
  return true;
}

}  // namespace

QByteArray DeviceSerializer::Serialize(const Device& device, bool referRepeatedStrings) {
  // The stored class name is put together from the object's runtime class name. It must be one of
  // the four that Bind() knows, or the file cannot be loaded again.
  const QString className = QStringLiteral("Calvane.") + QString::fromLatin1(device.ClassName());
  const DeviceName& name = device.GetDeviceName();
  // The order of the list is the order in the file. Loading does not depend on it, as members are
  // found by name, but the stored layout does, and the round-trip test compares it.
  std::vector<OutMember> members = {
      {"m_strCommPort", kString, Text(device.m_strCommPort)},
      {"m_ObArraySettings", kList, ObjectList(device.m_ObArraySettings, Setting)},
      {"m_ObArrayAuxPrefixSuffix", kList, ObjectList(device.m_ObArrayAuxPrefixSuffix, PreSuf)},
      {"m_ObArrayAuxFormat", kList, ObjectList(device.m_ObArrayAuxFormat, FormatKey)},
      {"m_strarrayTerminalNumber", kList, StringList(device.m_strarrayTerminalNumber)},
      {"m_strEORCharacter", kString, Text(device.m_strEORCharacter)},
      {"m_strarraySymbolName", kStringCollection, StringCollection(device.m_strarraySymbolName)},
      {"m_strarrayCodeID", kStringCollection, StringCollection(device.m_strarrayCodeID)},
      {"m_strarrayTerminalName", kStringCollection, StringCollection(device.m_strarrayTerminalName)},
      {"m_nCurrentTable", kInt32, Int32(device.m_nCurrentTable)},
      {"m_nTables", kInt32, Int32(device.m_nTables)},
      {"m_bDataEditWizardMode", kBoolean, Boolean(device.m_bDataEditWizardMode)},
      {"m_bNewCodeIdSupport", kBoolean, Boolean(device.m_bNewCodeIdSupport)},
      {"m_nDeviceType", kInt32, Int32(device.m_nDeviceType)},
      {"m_pDeviceName", kDeviceNameType,
       Imvara(dcf::kDeviceNameClass, {{"m_strBaseNumber", kString, Text(name.GetBaseNumberString())},
                                      {"m_nRevNumber", kUInt32, OutValue::Of(Primitive::UInt32(name.GetRevNumber()))},
                                      {"m_nIndex", kInt32, Int32(name.GetDeviceIndex())},
                                      {"m_nDeviceID", kInt32, Int32(name.GetDeviceID())},
                                      {"m_strProdID", kString, Text(name.GetProdIDString())}})},
      {"m_nSynSpecRev", kUInt32, OutValue::Of(Primitive::UInt32(device.m_nSynSpecRev))},
      {"m_bUseCts", kBoolean, Boolean(device.m_bUseCts)},
  };
  // The newer platform's firmware size: first in the class that declares it, after the inherited members in the
  // class below it, qualified by its declaring class.
  if (const auto* vantor = dynamic_cast<const VantorDevice*>(&device)) {
    OutMember size{kFirmwareSize, kInt32, Int32(vantor->m_FirmWareFileSize)};
    // A VantorDevice gets the size as the first of 18 members. A class derived from it has the 17
    // common ones first and then the size under its qualified name.
    if (className == dcf::kVantorDeviceClass) {
      members.insert(members.begin(), size);
    } else {
      size.name = kBaseFirmwareSize;
      members.push_back(size);
    }
  }
  return nrbf::Writer::WriteStream(OutObject::Class(className, dcf::kLibraryName, std::move(members)),
                                   referRepeatedStrings);
}

std::unique_ptr<Device> DeviceSerializer::Deserialize(QByteArrayView bytes, qsizetype offset, qsizetype* end,
                                                      QString* error, DeviceLink* link) {
  // `end` is filled by the reader, so it describes the stream itself and does not depend on
  // whether the object in it turns out to be a device.
  const auto graph = nrbf::Reader::ReadStream(bytes, offset, end, error);
  if (!graph) return nullptr;
  DeviceRecord r;
  // The element budget is the number of bytes from the stream's start to the end of the data, plus
  // 1024. For 5000 bytes and an offset of 200 that allows 5824 elements over all lists, so even a
  // tiny stream has some room.
  Binder binder(*graph, bytes.size() - offset + 1024);
  // Binding comes before CreateDevice, so a file that is refused never produces a half-filled
  // device.
  if (!binder.Bind(r)) {
    if (error) *error = binder.Error();
    return nullptr;
  }

  // The class read from the file decides the runtime type. Every field below is then assigned from
  // the record, so for a member the file lacks the record's default counts and not what the
  // constructor set.
  std::unique_ptr<Device> device = CreateDevice(r.cls, link);
  device->m_strCommPort = r.commPort;
  device->m_ObArraySettings = std::move(r.settings);
  device->m_ObArrayAuxPrefixSuffix = std::move(r.auxPrefixSuffix);
  device->m_ObArrayAuxFormat = std::move(r.auxFormat);
  device->m_strarrayTerminalNumber = std::move(r.terminalNumbers);
  device->m_strEORCharacter = r.eor;
  device->m_strarraySymbolName = std::move(r.symbolNames);
  device->m_strarrayCodeID = std::move(r.codeIds);
  device->m_strarrayTerminalName = std::move(r.terminalNames);
  device->m_nCurrentTable = r.currentTable;
  device->m_nTables = r.tables;
  device->m_bDataEditWizardMode = r.dataEditWizardMode;
  device->m_bNewCodeIdSupport = r.newCodeIdSupport;
  device->m_nDeviceType = r.deviceType;
  // Constructed in place: copying an identity would look its row up again in whatever device list is loaded.
  device->m_pDeviceName.reset(
      new DeviceName(DeviceName::FromStored(r.baseNumber, r.revNumber, r.index, r.deviceId, r.prodId)));
  device->m_nSynSpecRev = r.synSpecRev;
  device->m_bUseCts = r.useCts;
  // For a class outside the VantorDevice branch the cast is null, and a size found in the file is
  // dropped.
  if (auto* vantor = dynamic_cast<VantorDevice*>(device.get())) vantor->m_FirmWareFileSize = r.firmwareFileSize;
  return device;
}
