#include "viewer/formats/fits_keywords.h"

#include <QSet>
#include <cmath>
#include <limits>
#include <optional>

#include "viewer/base/oem_config.h"

namespace skylarq {
namespace {

constexpr const char* kExposureComment = "Exposure time in seconds";
constexpr int kTemperatureDigits = 15;
constexpr int kLevelDigits = 15;
constexpr const char* kCreatorComment = "the name of the software task that created the file";
constexpr qsizetype kCardLength = FLEN_CARD - 1;
constexpr qsizetype kKeywordLength = 8;
constexpr const char* kGainKeyword = "GAIN";

/// Writes the keywords of automatic fields: each when its field is enabled and its value is known.
class AutomaticKeywords {
 public:
  AutomaticKeywords(FitsFile& file, const MetadataFieldStore& fields) : file_(file), fields_(fields) {}

  void Text(const char* id, const QString& value, const char* comment) {
    if (const char* keyword = KeywordIf(id, !value.isEmpty())) file_.WriteText(keyword, value, comment);
  }
  void Real(const char* id, double value, const char* comment) {
    if (const char* keyword = KeywordIf(id, value > 0)) file_.WriteReal(keyword, value, comment);
  }
  void Float(const char* id, float value, const char* comment) {
    if (const char* keyword = KeywordIf(id, value > 0)) file_.WriteFloat(keyword, value, comment);
  }
  void Integer(const char* id, int64_t value, const char* comment) {
    if (const char* keyword = KeywordIf(id, value > 0)) file_.WriteInteger(keyword, value, comment);
  }
  void Temperature(const char* id, const QString& value, const char* comment) {
    if (const char* keyword = KeywordIf(id, !value.isEmpty())) file_.WriteReal(keyword, value.toDouble(), comment);
  }

 private:
  const char* KeywordIf(const char* id, bool isKnown) const {
    const MetadataField& field = fields_.FindBuiltinField(id);
    return isKnown && field.enabled ? field.fitsKeyword : nullptr;
  }

  FitsFile& file_;
  const MetadataFieldStore& fields_;
};

void WriteUserValue(FitsFile& file, const char* keyword, FieldType type, const QString& value) {
  if (*keyword == '\0' || value.isEmpty()) return;
  switch (type) {
    case FieldType::Automatic: return;
    case FieldType::Text: return file.WriteText(keyword, value);
    case FieldType::Real: return file.WriteReal(keyword, value.toDouble());
    case FieldType::Integer: return file.WriteInteger(keyword, value.toLongLong());
    case FieldType::Latitude:
    case FieldType::Longitude:
      if (const auto degrees = ParseLatLong(value, type == FieldType::Latitude)) file.WriteReal(keyword, *degrees);
  }
}

/// Zero for a keyword that is missing, negative or too large.
template <typename T>
T ReadAmount(const FitsFile& file, const char* keyword) {
  const double value = file.Number(keyword).value_or(0);
  return value > 0 && value < static_cast<double>(std::numeric_limits<T>::max()) ? static_cast<T>(value) : 0;
}

/// In tenths, as cameras give it, unless the file holds a finer reading, which a save would otherwise round.
QString ReadTemperature(const FitsFile& file, const char* keyword) {
  const std::optional<double> value = file.Number(keyword);
  if (!value) return {};
  const QString tenths = QString::number(*value, 'f', 1);
  return tenths.toDouble() == *value ? tenths : QString::number(*value, 'g', kTemperatureDigits);
}

void ReadExposure(const FitsFile& file, ImageInfo& info) {
  const double seconds = file.Number("EXPTIME").value_or(file.Number("EXPOSURE").value_or(0));
  for (const int32_t denominator : {1'000'000, 1'000, 1}) {
    const double numerator = std::round(seconds * denominator);
    if (numerator < 1 || numerator > std::numeric_limits<int32_t>::max()) continue;
    info.exposureNumerator = static_cast<int32_t>(numerator);
    info.exposureDenominator = denominator;
    return;
  }
}

/// The card's keyword as the library files it; empty for a blank one.
QByteArray KeywordOf(const QByteArray& card) {
  char name[FLEN_KEYWORD] = "";
  int length = 0;
  int status = 0;
  fits_get_keyname(const_cast<char*>(card.constData()), name, &length, &status);
  return QByteArray(name).toUpper();
}

int ClassOf(const QByteArray& card) { return fits_get_keyclass(const_cast<char*>(card.constData())); }
bool IsCommentary(const QByteArray& card) { return ClassOf(card) == TYP_COMM_KEY; }
bool IsContinuation(const QByteArray& card) { return ClassOf(card) == TYP_CONT_KEY; }

/// Cards that say how the samples are laid out, scaled, bounded, checked or placed among other parts of the file: the
/// saved picture has its own.
bool DescribesTheData(const QByteArray& card) {
  const int kind = ClassOf(card);
  return kind < TYP_UNIT_KEY || kind == TYP_HDUID_KEY || kind == TYP_CKSUM_KEY ||
         IsStructuralKeyword(QString::fromLatin1(KeywordOf(card))) || NamesLayout(QString::fromLatin1(card));
}

/// The library writes a card under a name that its first eight characters make legal, and fails the whole save
/// for any other.
bool HasLegalName(const QByteArray& card) {
  int status = 0;
  fits_test_keyword(card.left(kKeywordLength).toUpper().constData(), &status);
  return status == 0;
}

/// A text that has lost its closing quote, as one does that the file broke off with a NUL byte. The library would write
/// it as it stands, and no reader takes a header that holds it.
bool IsOpenText(const QByteArray& card) {
  if (IsCommentary(card)) return false;
  const qsizetype equals = card.indexOf('=');
  const qsizetype start = IsContinuation(card) ? kKeywordLength : equals + 1;
  if (start <= 0) return false;
  const QByteArray value = card.mid(start).trimmed();
  if (!value.startsWith('\'')) return false;
  for (qsizetype at = 1; at < value.size(); ++at) {
    if (value[at] != '\'') continue;
    // Two quotes stand for one within the text.
    if (at + 1 == value.size() || value[at + 1] != '\'') return false;
    ++at;
  }
  return true;
}

/// The number that a card's value field holds; none for a text, a truth value, one left out or one that is malformed.
std::optional<double> NumberOf(const char* value) {
  char type = 0;
  int status = 0;
  fits_get_keytype(value, &type, &status);
  if (status > 0 || (type != 'I' && type != 'F')) return std::nullopt;
  bool isNumber = false;
  const double number = QByteArray(value).replace('D', 'E').toDouble(&isNumber);  // "D" marks a double's exponent
  return isNumber ? std::optional(number) : std::nullopt;
}

/// The camera's analog gain is a whole number. Another program may write any value under its keyword: one that no
/// camera gives is not the picture's gain, and a save keeps that file's card as it stands.
std::optional<uint32_t> GainOf(const char* value) {
  const std::optional<double> gain = NumberOf(value);
  const bool fits = gain && *gain >= 0 && *gain <= std::numeric_limits<uint32_t>::max();
  return fits && *gain == std::trunc(*gain) ? std::optional(static_cast<uint32_t>(*gain)) : std::nullopt;
}

/// Whether the file's gain, when it has one, is the picture's: the writer then owns the keyword.
bool HasCameraGain(const QByteArray& cards) {
  for (qsizetype at = 0; at + kCardLength <= cards.size(); at += kCardLength) {
    QByteArray card = cards.mid(at, kCardLength);
    if (KeywordOf(card) != kGainKeyword) continue;
    char value[FLEN_VALUE] = "";
    char comment[FLEN_COMMENT] = "";
    int status = 0;
    fits_parse_value(card.data(), value, comment, &status);
    return status <= 0 && GainOf(value);
  }
  return true;
}

/// The card as it holds for samples raised by `offset` into the unsigned range and then shifted up by `shift` bits, by
/// zero padding or to a depth that pictures have: a level of theirs raised and shifted with them, and their unit,
/// which they no longer have, not at all (empty then), as neither does a level that is no number or that grows beyond
/// what a number of the header can hold.
QByteArray InScaleOfSamples(const QByteArray& card, int shift, int offset = 0) {
  const QByteArray keyword = KeywordOf(card);
  if ((shift == 0 && offset == 0) || (keyword != "SATURATE" && keyword != "BUNIT")) return card;
  char value[FLEN_VALUE] = "";
  char comment[FLEN_COMMENT] = "";
  int status = 0;
  fits_parse_value(QByteArray(card).data(), value, comment, &status);
  const std::optional<double> number = NumberOf(value);
  if (keyword == "BUNIT" || status > 0 || !number) return {};
  const double level = std::ldexp(*number + offset, shift);
  if (!std::isfinite(level)) return {};
  QByteArray shifted = QByteArray::number(level, 'G', kLevelDigits);
  char rescaled[FLEN_CARD] = "";
  fits_make_key(keyword.constData(), shifted.data(), comment, rescaled, &status);
  return status > 0 ? QByteArray() : QByteArray(rescaled).leftJustified(kCardLength);
}

/// The cards that the file brought, after the program's own and where the header lacks them. A card that continues a
/// long text goes with the one it continues.
void WriteKeptCards(FitsFile& file, const QByteArray& cards, const MetadataFieldStore& fields, int shift) {
  // The writer owns what it knows of the image, even what the user switched off, and the layout of a mosaic, which
  // is developed on reading.
  QSet<QByteArray> keywords = {"SEQUENCE", "BAYERPAT", "BAYOFFX", "BAYOFFY", "XBAYROFF", "YBAYROFF"};
  for (const MetadataField& field : fields.Builtins()) {
    if (field.type == FieldType::Automatic) keywords.insert(field.fitsKeyword);
  }
  if (!HasCameraGain(cards)) keywords.remove(kGainKeyword);
  QSet<QByteArray> commentary;
  int count = 0;
  fits_get_hdrspace(file.handle, &count, nullptr, &file.status);
  for (int number = 1; number <= count && file.Ok(); ++number) {
    char card[FLEN_CARD] = "";
    fits_read_record(file.handle, number, card, &file.status);
    if (IsCommentary(card)) {
      commentary.insert(QByteArray(card).trimmed());
    } else {
      keywords.insert(KeywordOf(card));
    }
  }

  bool isKept = false;
  for (qsizetype at = 0; at + kCardLength <= cards.size() && file.Ok(); at += kCardLength) {
    QByteArray card = cards.mid(at, kCardLength);
    if (IsCommentary(card)) {
      isKept = !commentary.contains(card.trimmed());
    } else if (!IsContinuation(card)) {
      const qsizetype before = keywords.size();
      keywords.insert(KeywordOf(card));
      card = InScaleOfSamples(card, shift);
      isKept = keywords.size() > before && !card.isEmpty();
    }
    if (isKept) fits_write_record(file.handle, card.constData(), &file.status);
  }
}

/// The cards of the file's header but those that describe its samples, which a save writes anew, and those that the
/// library could not write again or that would spoil the saved header; in the scale of the picture, whose samples are
/// those of the file raised by `offset` and shifted up by `shift` bits.
QByteArray ReadKeptCards(const FitsFile& file, int shift, int offset) {
  char* header = nullptr;
  int count = 0;
  int status = file.status;
  // A compressed image gives the header of the picture, not that of the table it is packed in.
  fits_convert_hdr2str(file.handle, 0, nullptr, 0, &header, &count, &status);
  QByteArray cards;
  bool isKept = false;
  for (int index = 0; index < count && status <= 0; ++index) {
    const QByteArray card(header + static_cast<ptrdiff_t>(index) * kCardLength, kCardLength);
    QByteArray kept = card;
    if (!IsContinuation(card)) {
      kept = InScaleOfSamples(card, shift, offset);
      isKept = !DescribesTheData(card) && HasLegalName(card) && !kept.isEmpty();
    }
    if (isKept && !IsOpenText(card)) cards += kept;
  }
  int ignored = 0;
  fits_free_memory(header, &ignored);
  return cards;
}

/// Zero for a file without a camera's gain.
uint32_t ReadGain(const FitsFile& file) {
  char value[FLEN_VALUE] = "";
  char comment[FLEN_COMMENT] = "";
  int status = file.status;
  fits_read_keyword(file.handle, kGainKeyword, value, comment, &status);
  return status > 0 ? 0 : GainOf(value).value_or(0);
}

}  // namespace

void WriteFitsHeader(FitsFile& file, const ImageInfo& info, const MetadataFieldStore& fields, int shift) {
  const QString creator = Oem().app + " V" + Oem().version;
  AutomaticKeywords write(file, fields);
  write.Text("datetimeorg", info.dateTimeOriginal, "date of the observation");
  write.Text("datetimedig", info.dateTimeDigitized, "date of file creation");
  write.Real("exptime", info.ExposureSeconds(), kExposureComment);
  write.Real("exposure", info.ExposureSeconds(), kExposureComment);
  write.Integer("gain", info.gain, "Analog Gain");
  write.Float("xpixsz", info.pixelWidth, "Pixel Width in microns");
  write.Float("ypixsz", info.pixelHeight, "Pixel Height in microns");
  write.Integer("xbinning", info.binning, "Binning level along the X-axis");
  write.Integer("ybinning", info.binning, "Binning level along the Y-axis");
  write.Text("model", info.model, "Camera Model");
  write.Text("object", info.objectName, "name of observed object");
  write.Temperature("ccdtemp", info.sensorTemperature, "actual measured sensor temperature in degrees C");
  write.Temperature("settemp", info.temperatureSetPoint, "sensor temperature setpoint in degrees C");
  write.Text("imagetype", info.imageType, "type of image");
  write.Text("creator", creator, kCreatorComment);
  write.Text("program", creator, kCreatorComment);
  write.Text("swcreate", creator, "string indicating the software used to create the file");
  QSet<QString> written;
  if (info.timestamp != 0 && fields.IsEnabled("timestamp")) {
    write.Integer("timestamp", static_cast<int64_t>(info.timestamp), "timestamp in microseconds");
    file.WriteInteger("SEQUENCE", info.sequence, "sequence number");
    written.insert(QStringLiteral("SEQUENCE"));
  }

  for (const MetadataField& field : fields.Builtins()) {
    written.insert(QString::fromLatin1(field.fitsKeyword));
    if (field.enabled) WriteUserValue(file, field.fitsKeyword, field.type, field.value);
  }
  // A keyword of the user's own that a kept list names twice, or that a built-in field has, would replace it.
  for (const CustomMetadataField& field : fields.CustomFields()) {
    const QString keyword = field.name.toUpper();
    if (!field.enabled || field.value.isEmpty() || written.contains(keyword)) continue;
    written.insert(keyword);
    WriteUserValue(file, keyword.toLatin1().constData(), field.type, field.value);
  }
  WriteKeptCards(file, info.fitsCards, fields, shift);
}

ImageInfo ReadFitsInfo(const FitsFile& file, int shift, int offset) {
  ImageInfo info{
      .gain = ReadGain(file),
      .binning = ReadAmount<int32_t>(file, "XBINNING"),
      .pixelWidth = ReadAmount<float>(file, "XPIXSZ"),
      .pixelHeight = ReadAmount<float>(file, "YPIXSZ"),
      .latitude = ToMicroDegrees(file.Number("LATITUDE").value_or(0), kMaxLatitude),
      .longitude = ToMicroDegrees(file.Number("LONGITUD").value_or(0), kMaxLongitude),
      .timestamp = ReadAmount<uint64_t>(file, "TIMESTAM"),
      .sequence = ReadAmount<uint32_t>(file, "SEQUENCE"),
      .dateTimeOriginal = file.Text("DATE-OBS"),
      .dateTimeDigitized = file.Text("DATE"),
      .model = file.Text("INSTRUME"),
      .observer = file.Text("OBSERVER"),
      .description = file.Text("NOTES"),
      .sensorTemperature = ReadTemperature(file, "CCD-TEMP"),
      .temperatureSetPoint = ReadTemperature(file, "SET-TEMP"),
      .objectName = file.Text("OBJECT"),
      .imageType = file.Text("IMAGETYP"),
  };
  ReadExposure(file, info);
  info.fitsCards = ReadKeptCards(file, shift, offset);
  return info;
}

}  // namespace skylarq
