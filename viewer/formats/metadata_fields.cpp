/*
 * Keeps the user's choice of metadata fields, built-in and custom, and applies it to what is known
 * of an image. Load and Save move the fields between the store and two settings, with escaping so
 * that values may hold the separators. Custom fields enter the list through one check on their
 * keyword, whether they come from the settings or from a caller. CompleteCaptureInfo then blanks
 * what is switched off and fills in the user's own texts and position, which the parser at the end
 * reads from several notations.
 */
#include "viewer/formats/metadata_fields.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "viewer/base/settings.h"

namespace skylarq {
namespace {

// Both hold UTF-16 text: entries that end in ";", made of parts with "=" between them.
const Setting<QByteArray> kBuiltinFields{"Metadata/save"};
// A built-in field is stored as `id=en=1;` and, unless it is automatic, also `id=val=text;`. A
// custom one is a single entry of four parts: `name=1=int=5;`.
const Setting<QByteArray> kCustomFields{"Metadata/save2"};

// The "$" must go first, or it would escape the marks that the other two put in. "a=b;$" becomes
// "a$3b$2$1".
QString Escape(QString value) { return value.replace("$", "$1").replace(";", "$2").replace("=", "$3"); }
// Undone in the opposite order, with "$1" last. The text "$3" is stored as "$13"; turning "$1"
// back first would leave "$3", which would then become "=".
QString Unescape(QString value) { return value.replace("$3", "=").replace("$2", ";").replace("$1", "$"); }

// Entries with another number of parts are skipped, among them the empty piece after the last ";".
// An empty value still counts as a part, so `id=val=` has three.
QList<QStringList> ReadEntries(const Setting<QByteArray>& setting, qsizetype partCount) {
  const QByteArray bytes = setting.Get();
  // UTF-16 takes two bytes a unit, so an odd length means that the setting is not such text.
  if (bytes.size() % 2 != 0) return {};
  const QString text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
  const QRegularExpression separator("=+");
  QList<QStringList> entries;
  for (const QString& entry : text.split(';')) {
    if (const QStringList parts = entry.split(separator); parts.size() == partCount) entries << parts;
  }
  return entries;
}

void WriteEntries(const Setting<QByteArray>& setting, const QList<QStringList>& entries) {
  QString text;
  for (const QStringList& parts : entries) text += parts.join('=') + ';';
  setting.Set(QByteArray(reinterpret_cast<const char*>(text.utf16()), 2 * text.size()));
}

QString FlagText(bool flag) { return flag ? "1" : "0"; }

/// A flag as stored: set when the number at the start of the text is not 0; text without a number is 0.
bool IsFlagSet(const QString& text) { return std::strtol(text.toLatin1().constData(), nullptr, 10) != 0; }

const char* TypeName(FieldType type) {
  if (type == FieldType::Integer) return "int";
  return type == FieldType::Real ? "real" : "str";
}

FieldType TypeOfName(const QString& name) {
  if (name == "int") return FieldType::Integer;
  return name == "real" ? FieldType::Real : FieldType::Text;
}

// South and west make the number negative whatever its sign, so "33.9S" and "-33.9S" are both
// -33.9; north, east or no letter keep the sign. Any other text, such as a longitude's letter on a
// latitude, gives no result.
std::optional<double> ApplyHemisphere(double degrees, const QString& letter, bool isLatitude) {
  const QString upper = letter.toUpper();
  if (upper.isEmpty() || upper == (isLatitude ? "N" : "E")) return degrees;
  return upper == (isLatitude ? "S" : "W") ? std::optional(-std::abs(degrees)) : std::nullopt;
}

}  // namespace

// Keywords that describe how the data are laid out, which a custom field must not take. The whole
// name has to match: NAXIS1 and ZNAXIS1 do, NAXISX does not.
bool IsStructuralKeyword(const QString& name) {
  static const QRegularExpression structural(
      "^(Z?(SIMPLE|BITPIX|NAXIS\\d*|EXTEND|PCOUNT|GCOUNT|BLANK)|END|XTENSION|GROUPS|BZERO|BSCALE|CONTINUE|CHECKSUM|"
      "DATASUM|COLORTYP|BITDEPTH|TFIELDS|THEAP|(TTYPE|TFORM|TSCAL|TZERO|TNULL|TDIM|ZTILE|ZNAME|ZVAL)\\d+|ZIMAGE|"
      "ZCMPTYPE|ZTENSION|ZQUANTIZ|ZSCALE|ZZERO)$",
      QRegularExpression::CaseInsensitiveOption);
  return structural.match(name).hasMatch();
}

// Starts from the built-in defaults, so a field without an entry keeps its own, and an entry with
// an unknown id has no effect.
MetadataFieldStore MetadataFieldStore::Load() {
  MetadataFieldStore store;
  for (const QStringList& parts : ReadEntries(kBuiltinFields, 3)) {
    for (MetadataField& field : store.builtins_) {
      if (parts[0] != QLatin1String(field.id)) continue;
      if (parts[1] == "en") field.enabled = IsFlagSet(parts[2]);
      if (parts[1] == "val") store.SetFieldValue(field.id, Unescape(parts[2]));
    }
  }
  // A list kept from before names were compared without case stays as it was: the file writer keeps the first of
  // two keywords that differ only in case.
  for (const QStringList& parts : ReadEntries(kCustomFields, 4)) {
    // The stored order is name, flag, type, value; the struct's is name, value, type, flag.
    store.AddField({parts[0], Unescape(parts[3]), TypeOfName(parts[2]), IsFlagSet(parts[1])}, Qt::CaseSensitive);
  }
  return store;
}

void MetadataFieldStore::Save() const {
  QList<QStringList> entries;
  for (const MetadataField& field : builtins_) {
    // The setting is written anew as a whole, so a field passed over here loses any entry it had.
    if (!field.IsOffered()) continue;
    entries << QStringList{field.id, "en", FlagText(field.enabled)};
    if (field.type != FieldType::Automatic) entries << QStringList{field.id, "val", Escape(field.value)};
  }
  WriteEntries(kBuiltinFields, entries);

  entries.clear();
  for (const CustomMetadataField& field : custom_) {
    entries << QStringList{field.name, FlagText(field.enabled), TypeName(field.type), Escape(field.value)};
  }
  WriteEntries(kCustomFields, entries);
}

// An unknown id gives a shared blank field rather than an error, so the reference can be read
// without a check.
const MetadataField& MetadataFieldStore::FindBuiltinField(std::string_view id) const {
  static const MetadataField none;
  const auto found = std::ranges::find(builtins_, id, &MetadataField::id);
  return found == builtins_.end() ? none : *found;
}

void MetadataFieldStore::SetFieldValue(std::string_view id, const QString& value) {
  const auto found = std::ranges::find(builtins_, id, &MetadataField::id);
  // Unknown ids and automatic fields are passed over in silence.
  if (found != builtins_.end() && found->type != FieldType::Automatic) found->value = value;
}

bool MetadataFieldStore::AddCustomField(CustomMetadataField field) {
  // A keyword is written in upper case, so "object" would land on OBJECT.
  return AddField(std::move(field), Qt::CaseInsensitive);
}

// Returns false and leaves the list alone when the keyword is taken, malformed or structural. As
// names that pass hold only letters and digits, Save can store them without escaping.
bool MetadataFieldStore::AddField(CustomMetadataField field, Qt::CaseSensitivity sameCase) {
  const auto isSameKeyword = [&field, sameCase](const QString& other) {
    return other.compare(field.name, sameCase) == 0;
  };
  const bool isTaken =
      std::ranges::any_of(builtins_, isSameKeyword, [](const MetadataField& f) { return QString(f.fitsKeyword); }) ||
      std::ranges::any_of(custom_, isSameKeyword, &CustomMetadataField::name);
  if (isTaken || !IsWellFormedKeyword(field.name) || IsStructuralKeyword(field.name)) return false;
  // The move comes last because the comparison above refers to the field's name.
  custom_.push_back(std::move(field));
  return true;
}

void MetadataFieldStore::RemoveCustomField(size_t index) {
  if (index < custom_.size()) custom_.erase(custom_.begin() + static_cast<ptrdiff_t>(index));
}

ImageInfo MetadataFieldStore::CompleteCaptureInfo(ImageInfo known) const {
  // Resets every value given to its type's default when the field is not wanted.
  const auto keepIf = [](bool wanted, auto&... values) {
    if (!wanted) ((values = std::remove_reference_t<decltype(values)>()), ...);
  };
  keepIf(IsEnabled("model"), known.model);
  keepIf(IsEnabled("sn"), known.serialNumber);
  keepIf(IsEnabled("datetimeorg"), known.dateTimeOriginal);
  keepIf(IsEnabled("datetimedig"), known.dateTimeDigitized);
  keepIf(IsEnabled("exptime"), known.exposureNumerator, known.exposureDenominator);
  keepIf(IsEnabled("gain"), known.gain);
  keepIf(IsEnabled("xpixsz"), known.pixelWidth);
  keepIf(IsEnabled("ypixsz"), known.pixelHeight);
  // One value serves both axes, so it stays while either field is on.
  keepIf(IsEnabled("xbinning") || IsEnabled("ybinning"), known.binning);
  keepIf(IsEnabled("ccdtemp"), known.sensorTemperature);
  keepIf(IsEnabled("settemp"), known.temperatureSetPoint);
  keepIf(IsEnabled("object"), known.objectName);
  keepIf(IsEnabled("imagetype"), known.imageType);
  known.imageIdWanted = IsEnabled("imageid");

  // A field that is off yields an empty text, which also replaces whatever text came in with
  // `known`.
  const auto valueOf = [this](std::string_view id) { return IsEnabled(id) ? FindBuiltinField(id).value : QString(); };
  known.copyright = valueOf("copyright");
  known.observer = valueOf("observer");
  known.comment = valueOf("comment");
  known.description = valueOf("description");
  const std::optional<double> latitude = ParseLatLong(valueOf("latitude"), true);
  const std::optional<double> longitude = ParseLatLong(valueOf("longitude"), false);
  // A position needs both coordinates: if either is empty or cannot be read, the two stay as they
  // came in.
  if (latitude && longitude) {
    known.latitude = ToMicroDegrees(*latitude, kMaxLatitude);
    known.longitude = ToMicroDegrees(*longitude, kMaxLongitude);
  }
  return known;
}

bool IsWellFormedKeyword(const QString& name) {
  // \A and \z are used because $ would also accept a line break at the end.
  return QRegularExpression("\\A[A-Za-z0-9]{1,8}\\z").match(name).hasMatch();
}

std::optional<double> ParseLatLong(const QString& text, bool isLatitude) {
  // The number must be followed by the end or a letter, so "48.30.36" falls through to the layouts
  // below. In "12E" no digits follow the E, so it is read as east and not as an exponent.
  const QRegularExpression decimal(R"(^\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)(?:$|([A-Za-z])))");
  if (const QRegularExpressionMatch match = decimal.match(text); match.hasMatch()) {
    bool isNumber = false;
    const double degrees = match.captured(1).toDouble(&isNumber);
    return isNumber ? ApplyHemisphere(degrees, match.captured(2), isLatitude) : std::nullopt;
  }

  // The three layouts share their group numbers. The degree sign is taken in both of its look-alike forms.
  const QRegularExpression sexagesimal(
      R"re(^([A-Za-z]?)([-+]?)(\d{1,9}))re"
      R"re((?|\.(\d{1,9})\.(\d{1,9})|[º°](\d{1,9})'(\d{1,9})"|[º°](\d{1,9})\.(\d{1,9})'))re"
      "([A-Za-z]?)$");
  const QRegularExpressionMatch match = sexagesimal.match(text);
  if (!match.hasMatch()) return std::nullopt;
  // Nine digits at most keep toInt in range. "48.30.36N" gives 48 + 30/60 + 36/3600 = 48.51.
  const double size = match.captured(3).toInt() + match.captured(4).toInt() / 60.0 + match.captured(5).toInt() / 3600.0;
  // The sign covers the whole sum, not just the degrees. A letter may stand before or after; with
  // one at each end the joined text matches no hemisphere and is refused.
  return ApplyHemisphere(match.captured(2) == "-" ? -size : size, match.captured(1) + match.captured(6), isLatitude);
}

}  // namespace skylarq
