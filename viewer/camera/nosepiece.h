#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace skylarq::camera {

/// One objective of a microscope's nosepiece.
struct NosepiecePosition {
  double resolution = 0;  ///< pixels per metre, as the calibration stores it; 0 while not calibrated
  QString name;           ///< never empty once loaded or edited
  QString unit;           ///< of the calibration

  /// A resolution that is no number differs from every other, itself included.
  bool operator==(const NosepiecePosition& other) const {
    return resolution == other.resolution && name == other.name && unit == other.unit;
  }
};

/// The nosepiece that the user described: where it is plugged in, what it speaks, and its objectives.
struct NosepieceDefinition {
  QString port;          ///< as the user chose or typed it
  std::string vendor;    ///< a key of `NosepieceVendors`; empty for none
  bool electric = true;  ///< moves are sent; a manual nosepiece only reports where it is
  std::vector<NosepiecePosition> positions;

  bool IsComplete() const { return !port.isEmpty() && !vendor.empty() && !positions.empty(); }
  bool operator==(const NosepieceDefinition&) const = default;
};

/// The most objectives that the pane has buttons for; a file may name more, of which only these load.
inline constexpr int kMaxNosepiecePositions = 9;

/// How a nosepiece talks over its serial line.
enum class NosepieceProtocol {
  None,
  Binary,  ///< frames of ten bytes with an additive checksum
  Text,    ///< commands in ASCII that end in a carriage return
};

struct NosepieceVendor {
  const char* key;  ///< as the file stores it
  NosepieceProtocol protocol;
  const char* name;         ///< in English
  const char* simplified;   ///< in Chinese of the simplified script
  const char* traditional;  ///< in Chinese of the traditional script
};

std::span<const NosepieceVendor> NosepieceVendors();
/// The vendor's name in the language of the texts, such as "zh_CN": in English for any but Chinese.
QString NosepieceVendorName(const NosepieceVendor& vendor, const QString& language);
/// The protocol of the vendor with exactly this key, or none.
NosepieceProtocol ProtocolOf(const std::string& vendor);

/// Fills every empty name with "#n", its number counted from 1.
void NameUnnamedPositions(NosepieceDefinition& definition);

/// The file: a 16-byte mark, then the definition as JSON.
QByteArray EncodeNosepieceFile(const NosepieceDefinition& definition);
/// Nothing for a file that is not one, or that is damaged anywhere: such a file is taken whole or not at all.
std::optional<NosepieceDefinition> DecodeNosepieceFile(const QByteArray& file);

/// What reading the file came to.
struct NosepieceLoad {
  /// Damaged: one that could not be moved aside either; Folder: one in the file's place.
  enum class Outcome { Missing, Loaded, SetAside, Damaged, Folder } outcome = Outcome::Missing;
  QString setAsideTo;  ///< where a damaged file went, so that the next save does not destroy what it held
};
NosepieceLoad LoadNosepieceFile(const QString& path, NosepieceDefinition& definition);
/// Replaces the file in one step, or leaves it as it was: false then.
bool SaveNosepieceFile(const QString& path, const NosepieceDefinition& definition);

/// The position that the stored index names among `count` objectives: -1 for none, 0 for one past the list.
int ClampNosepieceIndex(int stored, int count);

/// The command that asks where the nosepiece is, and that which turns it to the objective `index` (from 0).
QByteArray NosepieceQuery(NosepieceProtocol protocol);
QByteArray NosepieceMove(NosepieceProtocol protocol, int index);

/// Collects the bytes that a nosepiece sends and finds its replies in them.
class NosepieceReplies {
 public:
  /// Bytes kept while no reply is found in them: junk beyond this is dropped from the front.
  static constexpr int kMaxPending = 256;

  struct Found {
    std::vector<int> positions;  ///< reported objectives, from 0, in order
    bool askAgain = false;       ///< the nosepiece said it is turning: ask once more
  };

  explicit NosepieceReplies(NosepieceProtocol protocol) : protocol_(protocol) {}
  Found Feed(const QByteArray& bytes);
  void Clear() {
    pending_.clear();
    lineCut_ = false;
  }
  int Pending() const { return static_cast<int>(pending_.size()); }

 private:
  NosepieceProtocol protocol_;
  QByteArray pending_;
  bool lineCut_ = false;  ///< the text's first line lost its start to the bound above
};

}  // namespace skylarq::camera
