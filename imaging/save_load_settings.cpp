/*
 * Carries the imaging settings between the record and two places: INI text and the application's
 * settings store. Reading INI text sets every field it knows, from the file's value held to a
 * range or from a default; writing produces the sections in a fixed order. The store side runs on
 * one table that pairs each path with a getter and a setter, so reading and writing cover the same
 * numbers. Texts such as the last opened files go to the store separately.
 */
#include "imaging/save_load_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "services/application_settings.h"

namespace {

constexpr char kCapture[] = "ImageCapture";
constexpr char kCropping[] = "ImageCropping";
constexpr char kCompression[] = "ImageCompression";
constexpr char kProcessing[] = "ImageProcessing";
constexpr char kApp[] = "CalvaneApp";

// The widest values a file may give; a value beyond them stops at the nearest end.
constexpr int kMaxEdge = 4095;
constexpr int kMaxExposure = 20000;
constexpr int kMaxGain = 2;
// The four light profiles accept a gain up to 4, while the capture section's own gain stops at 2.
constexpr int kMaxProfileGain = 4;
constexpr int kMaxPercent = 100;
constexpr int kMaxProfile = 4;
constexpr double kMaxCycleSeconds = 5;

// The clamp covers whatever IntValue returns, the fallback included. For a cropping edge, 5000
// becomes 4095 and -3 becomes 0.
int ReadInt(const platform::IniFile& ini, const char* section, const char* key, int fallback, int lo, int hi) {
  return std::clamp(ini.IntValue(section, key, fallback), lo, hi);
}

// Numbers above 1 read as 1 and negative ones as 0, so the field holds only 0 or 1.
std::int16_t ReadFlag(const platform::IniFile& ini, const char* section, const char* key, int fallback) {
  return static_cast<std::int16_t>(ReadInt(ini, section, key, fallback, 0, 1));
}

// A decimal with "." (or, from files written where "," was the separator, ","); text that is no number reads 0.
std::optional<double> ParseDecimal(std::string text) {
  double value = 0;
  auto parse = [&value](const std::string& s) {
    // from_chars ignores the locale, and the whole text has to be used up: "1.5x" or a leading
    // blank makes it fail.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
  };
  if (parse(text)) return value;
  // Only a single comma without any point is taken as the decimal separator: "0,75" becomes
  // "0.75", while "1,234.5" and "1,2,3" give nullopt.
  if (const auto comma = text.find(','); comma != std::string::npos && text.find(',', comma + 1) == std::string::npos &&
                                         text.find('.') == std::string::npos) {
    text[comma] = '.';
    if (parse(text)) return value;
  }
  return std::nullopt;
}

// A missing key gives the fallback, text that does not parse gives 0, and a number is held to
// 0..hi. With a limit of 5, "7,5" therefore reads as 5.
double ReadDecimal(const platform::IniFile& ini, const char* section, const char* key, double fallback, double hi) {
  const std::optional<std::string> text = ini.Value(section, key);
  if (!text) return fallback;
  const double value = ParseDecimal(*text).value_or(0.0);
  // from_chars accepts "nan", and clamp would let it through because every comparison with it is
  // false. Infinity needs no such test; it stops at hi.
  return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, hi);
}

// to_chars writes the shortest text that reads back as the same double, with a point in every
// locale, so ParseDecimal recovers the exact value.
std::string Decimal(double value) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// A store value as a 32-bit number: 0 when missing or not a number.
int StoredInt(const char* path) {
  const std::optional<QString> text = CApplicationSettings::ReadSetting(QString::fromLatin1(path));
  bool ok = false;
  // toInt takes whole numbers only, so "1.5" or a value beyond 32 bits counts as not a number.
  const int value = text ? text->trimmed().toInt(&ok) : 0;
  return ok ? value : 0;
}

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. The clamp comes before the cast
// because converting a double outside the int range is undefined; NaN and infinities give 0.
int Truncated(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

}  // namespace

namespace {

SAVE_LOAD_SETTINGS ReadSettings(const platform::IniFile& ini, const SAVE_LOAD_SETTINGS& record) {
  // Starting from the caller's record keeps the fields that have no INI key, such as pStrImgType.
  // A field with a key does not keep its old value: when the key is missing it gets the default
  // given here.
  SAVE_LOAD_SETTINGS s = record;
  s.bUseCaptureLEDs = ReadFlag(ini, kCapture, "UseIllumination", 0);
  s.bAutoCapture = ReadFlag(ini, kCapture, "AutoCapture", 1);
  s.nExposure = ReadInt(ini, kCapture, "Exposure", 121, 0, kMaxExposure);
  s.nGain = ReadInt(ini, kCapture, "Gain", 0, 0, kMaxGain);
  s.nImgLeft = ReadInt(ini, kCropping, "Left", 0, 0, kMaxEdge);
  s.nImgTop = ReadInt(ini, kCropping, "Top", 0, 0, kMaxEdge);
  s.nImgRight = ReadInt(ini, kCropping, "Right", 639, 0, kMaxEdge);
  s.nImgBottom = ReadInt(ini, kCropping, "Bottom", 479, 0, kMaxEdge);
  s.uJpegPercent = ReadInt(ini, kCompression, "JpegCompressionFactor", 50, 0, kMaxPercent);
  // Mind the names: the key bHistogramStretch fills bHistogram, while the field bHistogramStretch
  // comes from HistogramStretchEnabled in the application section.
  s.bHistogram = ReadFlag(ini, kProcessing, "bHistogramStretch", 0);
  s.bFlipImage = ReadFlag(ini, kProcessing, "bFlipImage", 0);
  s.dGamma = ReadDecimal(ini, kProcessing, "GammaCorrection", 0.0, kMaxPercent);
  // The field nUltraText goes by the name DocumentFilter both in the file and in the store.
  s.nUltraText = ReadInt(ini, kProcessing, "DocumentFilter", 0, 0, kMaxPercent);
  s.nEdgeSharpen = ReadInt(ini, kProcessing, "EdgeSharpen", 0, 0, kMaxPercent);
  s.bHistogramStretch = ReadFlag(ini, kApp, "HistogramStretchEnabled", 1);
  s.bGammaCorrection = ReadFlag(ini, kApp, "GammaCorrectionEnabled", 1);
  s.bDocumentFilter = ReadFlag(ini, kApp, "DocumentFilterEnabled", 1);
  s.bEdgeSharpen = ReadFlag(ini, kApp, "EdgeSharpenEnabled", 1);
  s.dCycleTestSpeed = ReadDecimal(ini, kApp, "CycleTestSpeed", 1.0, kMaxCycleSeconds);
  s.nCaptureProfile = ReadInt(ini, kApp, "CaptureProfileIndex", 1, 0, kMaxProfile);
  // Builds both keys from the profile's name, so "LowLight" reads LowLightExposure and
  // LowLightGain. A missing key gives 1 for either.
  auto profile = [&ini](const char* name) {
    const std::string prefix(name);
    return CAPTURE_SETTINGS{ReadInt(ini, kApp, (prefix + "Exposure").c_str(), 1, 0, kMaxExposure),
                            ReadInt(ini, kApp, (prefix + "Gain").c_str(), 1, 0, kMaxProfileGain)};
  };
  s.BrightLight = profile("BrightLight");
  s.LowLight = profile("LowLight");
  s.NormalLight = profile("NormalLight");
  s.Manual = profile("ManualSetting");
  return s;
}

}  // namespace

SAVE_LOAD_SETTINGS CSaveLoadSettings::ReadSettingsFromINIBytes(const QByteArray& bytes,
                                                               const SAVE_LOAD_SETTINGS& record) {
  // The view carries an explicit length and borrows the array's memory, which the caller's
  // reference keeps alive during the call.
  return ReadSettings(
      platform::IniFile::FromBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
      record);
}

SAVE_LOAD_SETTINGS CSaveLoadSettings::ReadSettingsFromINIFile(const QString& file,
                                                              const SAVE_LOAD_SETTINGS& record) const {
  // A missing or unreadable file gives every default (Load leaves it empty). The file is read straight into the
  // parsed form: a large one is held once.
  platform::IniFile ini;
  (void)ini.Load(file.toStdString());
  return ReadSettings(ini, record);
}

// Keys and sections have to match those in ReadSettings, since a key it does not find silently
// becomes a default there. Values are written as they stand in the record; ranges are applied on
// reading.
QByteArray CSaveLoadSettings::SettingsToINIBytes(const SAVE_LOAD_SETTINGS& s) {
  std::string out;
  auto section = [&out](const char* name) { out += std::string("[") + name + "]\r\n"; };
  auto line = [&out](const char* key, const std::string& value) { out += std::string(key) + "=" + value + "\r\n"; };
  // Taking long long lets the 16-bit flags and the int fields share one helper. A gain of 2 comes
  // out as "Gain=2" with a CRLF ending.
  auto number = [&line](const char* key, long long value) { line(key, std::to_string(value)); };
  section(kCapture);
  number("UseIllumination", s.bUseCaptureLEDs);
  // Written as 0 whatever bAutoCapture holds, so a file from here reads back as 0, although a file
  // without the key reads as 1.
  number("AutoCapture", 0);
  number("Exposure", s.nExposure);
  number("Gain", s.nGain);
  // A fixed value that ReadSettings does not read.
  number("FrameRate", 4);
  section(kCropping);
  number("Left", s.nImgLeft);
  number("Top", s.nImgTop);
  number("Right", s.nImgRight);
  number("Bottom", s.nImgBottom);
  section(kCompression);
  number("JpegCompressionFactor", s.uJpegPercent);
  section(kProcessing);
  number("bHistogramStretch", s.bHistogram);
  number("bFlipImage", s.bFlipImage);
  line("GammaCorrection", Decimal(s.dGamma));
  number("DocumentFilter", s.nUltraText);
  number("EdgeSharpen", s.nEdgeSharpen);
  section(kApp);
  number("HistogramStretchEnabled", s.bHistogramStretch);
  number("GammaCorrectionEnabled", s.bGammaCorrection);
  number("DocumentFilterEnabled", s.bDocumentFilter);
  number("EdgeSharpenEnabled", s.bEdgeSharpen);
  line("CycleTestSpeed", Decimal(s.dCycleTestSpeed));
  number("CaptureProfileIndex", s.nCaptureProfile);
  number("LowLightExposure", s.LowLight.nExposure);
  number("LowLightGain", s.LowLight.nGain);
  number("NormalLightExposure", s.NormalLight.nExposure);
  number("NormalLightGain", s.NormalLight.nGain);
  number("BrightLightExposure", s.BrightLight.nExposure);
  number("BrightLightGain", s.BrightLight.nGain);
  // The Manual profile's keys start with ManualSetting, the prefix ReadSettings passes for it; in
  // the store its paths use plain Manual.
  number("ManualSettingExposure", s.Manual.nExposure);
  number("ManualSettingGain", s.Manual.nGain);
  return QByteArray::fromStdString(out);
}

bool CSaveLoadSettings::WriteSettingsToINIFile(const QString& file, const SAVE_LOAD_SETTINGS& record,
                                               QString* error) const {
  const QByteArray bytes = SettingsToINIBytes(record);
  std::string reason;
  if (platform::WriteFileAtomically(
          file.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &reason))
    return true;
  // The reason is handed over only on failure; after a success *error is unchanged.
  if (error != nullptr) *error = QString::fromStdString(reason);
  return false;
}

namespace {

// The store's numbers, each with its record field.
struct StoredNumber {
  const char* path;
  // Plain function pointers are enough because the lambdas in the table capture nothing.
  int (*get)(const SAVE_LOAD_SETTINGS&);
  void (*set)(SAVE_LOAD_SETTINGS&, int);
};

// Makes an entry for a direct field of the record. TYPE is the type the store's int is cast to on
// the way back, 16 bits for the flags.
#define IMVARA_STORED(PATH, FIELD, TYPE)                                         \
  StoredNumber {                                                                 \
    PATH, [](const SAVE_LOAD_SETTINGS& s) { return static_cast<int>(s.FIELD); }, \
        [](SAVE_LOAD_SETTINGS& s, int v) { s.FIELD = static_cast<TYPE>(v); }     \
  }
// The same for a field inside one of the four light profiles, whose values are already int.
#define IMVARA_STORED_PROFILE(PATH, PROFILE, FIELD)                    \
  StoredNumber {                                                       \
    PATH, [](const SAVE_LOAD_SETTINGS& s) { return s.PROFILE.FIELD; }, \
        [](SAVE_LOAD_SETTINGS& s, int v) { s.PROFILE.FIELD = v; }      \
  }

// An entry added here is both written and read. The two decimals pass through as whole numbers, so
// a cycle speed of 1.5 is stored as 1 and comes back as 1.0. The capture section's bAutoCapture,
// nExposure and nGain have no entry and do not travel through the store. HistoStretch belongs to
// bHistogram and HistoStretchActive to bHistogramStretch.
const StoredNumber kStoredNumbers[] = {
    IMVARA_STORED("Imaging\\DocumentFilterActive", bDocumentFilter, std::int16_t),
    IMVARA_STORED("Imaging\\EdgeSharpenActive", bEdgeSharpen, std::int16_t),
    IMVARA_STORED("Imaging\\FlipImage", bFlipImage, std::int16_t),
    IMVARA_STORED("Imaging\\GammaCorrectionActive", bGammaCorrection, std::int16_t),
    IMVARA_STORED("Imaging\\HistoStretch", bHistogram, std::int16_t),
    IMVARA_STORED("Imaging\\HistoStretchActive", bHistogramStretch, std::int16_t),
    IMVARA_STORED("Imaging\\UseLEDS", bUseCaptureLEDs, std::int16_t),
    StoredNumber{"Imaging\\CycleSpeed", [](const SAVE_LOAD_SETTINGS& s) { return Truncated(s.dCycleTestSpeed); },
                 [](SAVE_LOAD_SETTINGS& s, int v) { s.dCycleTestSpeed = v; }},
    StoredNumber{"Imaging\\GammaCorrection", [](const SAVE_LOAD_SETTINGS& s) { return Truncated(s.dGamma); },
                 [](SAVE_LOAD_SETTINGS& s, int v) { s.dGamma = v; }},
    IMVARA_STORED("Imaging\\CaptureProfile", nCaptureProfile, int),
    IMVARA_STORED("Imaging\\EdgeSharpen", nEdgeSharpen, int),
    IMVARA_STORED("Imaging\\ImgBottom", nImgBottom, int),
    IMVARA_STORED("Imaging\\ImgLeft", nImgLeft, int),
    IMVARA_STORED("Imaging\\ImgRight", nImgRight, int),
    IMVARA_STORED("Imaging\\ImgTop", nImgTop, int),
    IMVARA_STORED("Imaging\\DocumentFilter", nUltraText, int),
    IMVARA_STORED("Imaging\\JpegQualFactor", uJpegPercent, int),
    IMVARA_STORED_PROFILE("Imaging\\BrightLight\\Exposure", BrightLight, nExposure),
    IMVARA_STORED_PROFILE("Imaging\\BrightLight\\Gain", BrightLight, nGain),
    IMVARA_STORED_PROFILE("Imaging\\LowLight\\Exposure", LowLight, nExposure),
    IMVARA_STORED_PROFILE("Imaging\\LowLight\\Gain", LowLight, nGain),
    IMVARA_STORED_PROFILE("Imaging\\Manual\\Exposure", Manual, nExposure),
    IMVARA_STORED_PROFILE("Imaging\\Manual\\Gain", Manual, nGain),
    IMVARA_STORED_PROFILE("Imaging\\NormalLight\\Exposure", NormalLight, nExposure),
    IMVARA_STORED_PROFILE("Imaging\\NormalLight\\Gain", NormalLight, nGain),
};

#undef IMVARA_STORED
#undef IMVARA_STORED_PROFILE

// The paths of the text values, which do not fit the int-based table.
constexpr char kImageType[] = "Imaging\\ImgType";
constexpr char kLastImage[] = "Imaging\\LastOpenImageFile";
constexpr char kLastCommandFile[] = "Imaging\\LastCmdFile";
constexpr char kLastIniFile[] = "Imaging\\LastIniFile";

}  // namespace

bool CSaveLoadSettings::WriteImageSettingsToRegistry(const REGISTRY_SETTINGS& settings) {
  CApplicationSettings::WriteBatch save;  // one replacement of the settings file for all of them
  bool ok = true;
  // The write stands to the left of && so that it runs even after an earlier one has failed; one
  // bad value does not keep the others from being saved.
  for (const StoredNumber& n : kStoredNumbers)
    ok = CApplicationSettings::WriteSetting(QString::fromLatin1(n.path), n.get(settings.controlSettings)) && ok;
  ok = CApplicationSettings::WriteSetting(QString::fromLatin1(kImageType), settings.controlSettings.pStrImgType) && ok;
  // Pointers to the optionals avoid copying the texts; they stay valid because settings outlives
  // the array.
  const std::pair<const char*, const std::optional<QString>*> texts[] = {{kLastImage, &settings.pStrLastBaselineImage},
                                                                         {kLastCommandFile, &settings.pStrLastCmdFile},
                                                                         {kLastIniFile, &settings.pStrLastIniFile}};
  // A text without a value is skipped, which leaves what the store already has; an empty but
  // present text is written.
  for (const auto& [path, value] : texts)
    if (value->has_value()) ok = CApplicationSettings::WriteSetting(QString::fromLatin1(path), **value) && ok;
  // Commit comes first for the same reason: it runs even when a write has failed, and the result
  // is true only if both went well.
  return save.Commit() && ok;
}

REGISTRY_SETTINGS CSaveLoadSettings::ReadImageSettingsFromRegistry() {
  REGISTRY_SETTINGS settings;
  // A number missing from the store becomes 0, not the INI default: without a stored
  // CaptureProfile the index is 0, where an INI file without the key gives 1.
  for (const StoredNumber& n : kStoredNumbers) n.set(settings.controlSettings, StoredInt(n.path));
  settings.controlSettings.pStrImgType =
      CApplicationSettings::ReadSetting(QString::fromLatin1(kImageType)).value_or(QString());
  // These three stay without a value when the store has none, so writing the result back skips
  // them. The image type above becomes an empty text instead and would be written.
  settings.pStrLastBaselineImage = CApplicationSettings::ReadSetting(QString::fromLatin1(kLastImage));
  settings.pStrLastCmdFile = CApplicationSettings::ReadSetting(QString::fromLatin1(kLastCommandFile));
  settings.pStrLastIniFile = CApplicationSettings::ReadSetting(QString::fromLatin1(kLastIniFile));
  return settings;
}
