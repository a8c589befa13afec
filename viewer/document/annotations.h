#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace skylarq {

/// Names what one feature keeps on a document, such as its measurement layers or its count marks. Spell it once, as a
/// constant of the feature: `inline constexpr AnnotationKey kCountMarks{"count.marks"};`
class AnnotationKey {
 public:
  constexpr explicit AnnotationKey(std::string_view name) : name_(name) {}

  constexpr std::string_view Name() const { return name_; }
  constexpr auto operator<=>(const AnnotationKey&) const = default;

 private:
  std::string_view name_;
};

/// The measurement layers: the one annotation that image files keep, as their measurement block.
inline constexpr AnnotationKey kMeasureLayers{"measure.layers"};

/// An object count: while a document holds one, its picture is the count's rendering, and its pixels cannot be edited.
inline constexpr AnnotationKey kObjectCount{"count.objects"};

/// The clipboard format that carries every annotation of a copied image beside its picture.
inline constexpr char kAnnotationsMimeType[] = "application/x-skylarq-annotations";

/// Each feature's value on a document. A value never changes once it is shared, so undo steps keep it as it is; an
/// edit hands over a new one. There is no entry for a feature that has nothing.
using Annotations = std::map<AnnotationKey, std::shared_ptr<const void>>;

/// Finds the large blocks of memory that a value of one key holds beside the picture, as a count holds its planes, so
/// that the undo history counts them against its limit with the pictures: each block by its address and size.
using HeldBlocks = std::function<std::vector<std::span<const uint8_t>>(const void* value)>;

/// The picture that a block is read for or written with, whose size and calibration a codec may need.
struct AnnotationContext {
  QSize imageSize{};
  double resolution = 0;  ///< pixels per metre, 0 when not calibrated
  QString magnificationName{};
};

/// Turns one feature's value into the block that files, captures and the clipboard carry, and back. It runs when a
/// document is saved, copied or captured, never on an edit.
struct AnnotationCodec {
  AnnotationKey key;
  /// Never given null. The picture is the one that the block goes with, as it stands then.
  std::function<QByteArray(const void* value, const AnnotationContext& context)> encode;
  /// Null for an empty block, and for one that it cannot read; then `problem` may name the text key that tells why.
  std::function<std::shared_ptr<const void>(const QByteArray& block, const AnnotationContext& context,
                                            QString& problem)>
      decode;
  /// The value with its places taken to where `map` says, as when the frames of a camera come at another size, so
  /// that it stays on the same part of the scene; null for a feature whose value has no places on the picture.
  std::function<std::shared_ptr<const void>(const void* value, const std::function<QPoint(QPoint)>& map)> remap{};
};

/// A codec over the type `T` that the feature keeps, for a value that depends on its picture.
template <typename T>
AnnotationCodec CodecOf(
    AnnotationKey key, std::function<QByteArray(const T&, const AnnotationContext&)> encode,
    std::function<std::shared_ptr<const T>(const QByteArray&, const AnnotationContext&, QString& problem)> decode) {
  return {.key = key,
          .encode = [encode = std::move(encode)](
                        const void* value,
                        const AnnotationContext& context) { return encode(*static_cast<const T*>(value), context); },
          .decode = [decode = std::move(decode)](const QByteArray& block, const AnnotationContext& context,
                                                 QString& problem) -> std::shared_ptr<const void> {
            return decode(block, context, problem);
          }};
}

/// The same for a block that is written and read alone.
template <typename T>
AnnotationCodec CodecOf(AnnotationKey key, std::function<QByteArray(const T&)> encode,
                        std::function<std::shared_ptr<const T>(const QByteArray&)> decode) {
  return CodecOf<T>(
      key, [encode = std::move(encode)](const T& value, const AnnotationContext&) { return encode(value); },
      [decode = std::move(decode)](const QByteArray& block, const AnnotationContext&, QString&) {
        return decode(block);
      });
}

/// The value of a key whose feature does not read its block: the block itself, as a `QByteArray`, so that it reaches
/// the next save unchanged.
std::shared_ptr<const QByteArray> KeptBlock(QByteArray block);
AnnotationCodec KeepingCodec(AnnotationKey key);

/// The codecs of the features, one a key: `shell.Service<AnnotationCodecs>()`. Until the measurement feature adds its
/// own, the measurement block is kept as it was read.
class AnnotationCodecs {
 public:
  AnnotationCodecs();

  /// Takes the place of any codec that the key had.
  void Add(AnnotationCodec codec);
  const AnnotationCodec* Find(AnnotationKey key) const;

  /// The stored block of one key, for the picture that it goes with; empty when the document has nothing for it, or
  /// nobody registered the key.
  QByteArray Encode(const Annotations& annotations, AnnotationKey key, const AnnotationContext& context) const;
  /// Adds the value read from `block` to `annotations`, or removes the key's entry when there is none. A codec that
  /// refuses the block, or reads only part of it, may say why in `problem`, as a text key.
  void Decode(Annotations& annotations, AnnotationKey key, const QByteArray& block,
              const AnnotationContext& context = {}, QString* problem = nullptr) const;

  /// The measurement block that an image file, a capture or the clipboard carries, with the picture's calibration.
  QByteArray FileBlock(const Annotations& annotations, const AnnotationContext& context) const {
    return Encode(annotations, kMeasureLayers, context);
  }
  Annotations FromFileBlock(const QByteArray& block, const AnnotationContext& context = {},
                            QString* problem = nullptr) const;

  /// Every annotation that has a codec, each as its block under its key's name: what a copy of the whole image
  /// carries. Empty when there is nothing to carry.
  QByteArray EncodeAll(const Annotations& annotations, const AnnotationContext& context) const;
  /// The annotations of `EncodeAll`'s output, read for the picture that they go with. Keys that no codec here knows,
  /// blocks that a codec cannot read and a damaged whole are left out.
  Annotations DecodeAll(const QByteArray& blocks, const AnnotationContext& context) const;

  /// The values that have places on the picture, taken to where `map` says; the others are not in the result.
  Annotations Remapped(const Annotations& annotations, const std::function<QPoint(QPoint)>& map) const;

 private:
  std::vector<AnnotationCodec> codecs_;
};

}  // namespace skylarq
