#include "viewer/formats/fits_file.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>

#include "viewer/base/paths.h"

namespace skylarq {
namespace {

constexpr qsizetype kMaxShortText = 68;

/// A header holds printable ASCII only. Accented letters keep their base letter.
QByteArray ToHeaderText(const QString& text) {
  QByteArray ascii;
  for (const QChar character : text.normalized(QString::NormalizationForm_KD)) {
    if (character.isMark() || character.isLowSurrogate()) continue;
    const bool isPrintable = character >= u' ' && character <= u'~';
    ascii += isPrintable ? character.toLatin1() : character.isSpace() ? ' ' : '?';
  }
  return ascii;
}

constexpr auto kAnyCase = QRegularExpression::CaseInsensitiveOption;

/// Cards that give a compressed image's sizes, and those whose value the library takes for a number of its layout.
const QRegularExpression& SizeCard() {
  static const QRegularExpression size(R"(^ *(HIERARCH +)?Z(TILE|NAXIS)\d)", kAnyCase);
  return size;
}
const QRegularExpression& NumberCard() {
  static const QRegularExpression number(
      R"(^ *(HIERARCH +)?(Z?(BITPIX|NAXIS|BLANK)|ZVAL|ZDITHER0|[PG]COUNT|THEAP|TFIELDS|TNULL)\d*\b)", kAnyCase);
  return number;
}

/// As soon as the library gets to a compressed image it divides by the sizes in its header, and it overruns a buffer
/// when a long text stands where it expects a number.
bool IsSafeExtensionHeader(const QString& path, int64_t headerOffset) {
  const QRegularExpression positive(R"(^.{8}= +\+?0*[1-9]\d{0,8} *(/|$))");
  const QRegularExpression shortValue(R"(^.{8}= +[-+.\w]{1,20} *(/|$))");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || !file.seek(headerOffset)) return false;
  while (true) {
    const QString card = QString::fromLatin1(file.read(FLEN_CARD - 1));
    if (card.isEmpty() || card.startsWith("END     ")) return true;
    if (card.contains(SizeCard()) && !card.contains(positive)) return false;
    if (card.contains(NumberCard()) && !card.contains(shortValue)) return false;
  }
}

}  // namespace

bool NamesLayout(const QString& card) { return card.contains(SizeCard()) || card.contains(NumberCard()); }

void FitsFile::OpenImage(const QString& path) {
  fits_open_diskfile(&handle, std::filesystem::absolute(ToStdPath(path)).c_str(), READONLY, &status);
  while (Ok()) {
    int type = 0;
    int axes = 0;
    fits_get_hdu_type(handle, &type, &status);
    if (type == IMAGE_HDU) fits_get_img_dim(handle, &axes, &status);
    if (axes > 0) return;
    LONGLONG next = 0;
    fits_get_hduaddrll(handle, nullptr, nullptr, &next, &status);
    if (Ok() && !IsSafeExtensionHeader(path, next)) status = BAD_DIMEN;
    fits_movrel_hdu(handle, 1, nullptr, &status);
  }
}

void FitsFile::Create(const std::filesystem::path& path) {
  fits_create_diskfile(&handle, std::filesystem::absolute(path).c_str(), &status);
}

void FitsFile::Close() {
  if (handle) fits_close_file(std::exchange(handle, nullptr), &status);
}

QString FitsFile::Message() const {
  char text[FLEN_STATUS] = "";
  fits_get_errstatus(status, text);
  return text;
}

QString FitsFile::Text(const char* keyword) const {
  char* value = nullptr;
  int result = status;
  fits_read_key_longstr(handle, keyword, &value, nullptr, &result);
  QString text = QString::fromLatin1(result <= 0 ? value : nullptr).trimmed();
  std::free(value);
  return text;
}

std::optional<double> FitsFile::Number(const char* keyword) const {
  bool isNumber = false;
  const double value = Text(keyword).replace('D', 'E').toDouble(&isNumber);  // "D" marks a double's exponent
  return isNumber && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

void FitsFile::WriteText(const char* keyword, const QString& value, const char* comment) {
  const QByteArray text = ToHeaderText(value);
  if (!Ok()) return;
  // These two take no value; their text is the rest of the card.
  if (qstricmp(keyword, "COMMENT") == 0) {
    fits_write_comment(handle, text.constData(), &status);
  } else if (qstricmp(keyword, "HISTORY") == 0) {
    fits_write_history(handle, text.constData(), &status);
  } else {
    if (text.size() + text.count('\'') > kMaxShortText) fits_write_key_longwarn(handle, &status);
    fits_update_key_longstr(handle, keyword, text.constData(), comment, &status);
  }
}

void FitsFile::WriteReal(const char* keyword, double value, const char* comment) {
  if (std::isfinite(value)) fits_update_key(handle, TDOUBLE, keyword, &value, comment, &status);
}

void FitsFile::WriteFloat(const char* keyword, float value, const char* comment) {
  if (std::isfinite(value)) fits_update_key(handle, TFLOAT, keyword, &value, comment, &status);
}

void FitsFile::WriteInteger(const char* keyword, int64_t value, const char* comment) {
  fits_update_key_lng(handle, keyword, value, comment, &status);
}

}  // namespace skylarq
