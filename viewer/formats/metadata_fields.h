#pragma once

#include <QString>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "viewer/base/image_info.h"

namespace skylarq {

enum class FieldType { Automatic, Text, Real, Integer, Latitude, Longitude };

/// A fact that can go into saved files. The program supplies the automatic ones; the user types the others.
struct MetadataField {
  const char* id = "";
  const char* exifName = "";
  const char* fitsKeyword = "";
  const char* label = nullptr;  ///< text key
  FieldType type = FieldType::Automatic;
  bool microscopy = false;  ///< offered outside astronomy too
  bool enabled = false;
  QString value{};

  bool IsOffered() const;
};

/// A FITS keyword of the user's own.
struct CustomMetadataField {
  QString name{};
  QString value{};
  FieldType type = FieldType::Text;  ///< text, real or integer
  bool enabled = true;
};

/// The user's choice of what goes into saved files. It is a value: a save takes its own copy to its thread.
class MetadataFieldStore {
 public:
  /// The built-in fields as they are before the user has touched them.
  MetadataFieldStore();

  static MetadataFieldStore Load();
  void Save() const;

  std::span<const MetadataField> Builtins() const { return builtins_; }
  std::span<MetadataField> Builtins() { return builtins_; }
  /// An empty, disabled field for an unknown id.
  const MetadataField& FindBuiltinField(std::string_view id) const;
  bool IsEnabled(std::string_view id) const { return FindBuiltinField(id).enabled; }
  /// Does nothing to an automatic field.
  void SetFieldValue(std::string_view id, const QString& value);

  std::span<const CustomMetadataField> CustomFields() const { return custom_; }
  std::span<CustomMetadataField> CustomFields() { return custom_; }
  /// Refuses a name that is malformed, taken, a built-in keyword, or one that describes the structure of a FITS file.
  bool AddCustomField(CustomMetadataField field);
  void RemoveCustomField(size_t index);

  /// For a new capture: takes all that is known of it, drops what the user switched off, and adds the user's
  /// copyright, observer, comment, description and position.
  ImageInfo CompleteCaptureInfo(ImageInfo known) const;

 private:
  bool AddField(CustomMetadataField field, Qt::CaseSensitivity sameCase);

  std::vector<MetadataField> builtins_;
  std::vector<CustomMetadataField> custom_;
};

/// One to eight ASCII letters or digits.
bool IsWellFormedKeyword(const QString& name);

/// A FITS keyword that says how the data is to be read: another value under it would ruin the file.
bool IsStructuralKeyword(const QString& name);

/// Degrees from "30.5", "30.5S", "S30.15.36" or 30°15'36"S. South and west are negative.
std::optional<double> ParseLatLong(const QString& text, bool isLatitude);

}  // namespace skylarq
