/*
 * Stores what features keep on a document as byte blocks and reads it back, with one codec a key.
 * Encode and Decode handle a single key; EncodeAll and DecodeAll go through the registered codecs
 * and gather the blocks in one CBOR map under the keys' names. A key without a codec is passed
 * over both ways, so a codec has to be added before its data is written or read.
 */
#include "viewer/document/annotations.h"

#include <QCborMap>
#include <QCborValue>
#include <algorithm>

namespace skylarq {

std::shared_ptr<const QByteArray> KeptBlock(QByteArray block) {
  return block.isEmpty() ? nullptr : std::make_shared<const QByteArray>(std::move(block));
}

AnnotationCodec KeepingCodec(AnnotationKey key) {
  return CodecOf<QByteArray>(
      key, [](const QByteArray& block) { return block; }, [](const QByteArray& block) { return KeptBlock(block); });
}

AnnotationCodecs::AnnotationCodecs() { Add(KeepingCodec(kMeasureLayers)); }

void AnnotationCodecs::Add(AnnotationCodec codec) {
  // The old codec goes first, so that a key has one at most: the one that the constructor adds for
  // kMeasureLayers gives way to a later one for that key.
  std::erase_if(codecs_, [&codec](const AnnotationCodec& kept) { return kept.key == codec.key; });
  codecs_.push_back(std::move(codec));
}

const AnnotationCodec* AnnotationCodecs::Find(AnnotationKey key) const {
  const auto found = std::ranges::find(codecs_, key, &AnnotationCodec::key);
  // The pointer goes into codecs_, so the next Add() may leave it dangling; use it at once and do
  // not keep it.
  return found == codecs_.end() ? nullptr : &*found;
}

QByteArray AnnotationCodecs::Encode(const Annotations& annotations, AnnotationKey key,
                                    const AnnotationContext& context) const {
  const auto value = annotations.find(key);
  const AnnotationCodec* codec = Find(key);
  return value != annotations.end() && value->second && codec ? codec->encode(value->second.get(), context)
                                                              : QByteArray();
}

void AnnotationCodecs::Decode(Annotations& annotations, AnnotationKey key, const QByteArray& block,
                              const AnnotationContext& context, QString* problem) const {
  const AnnotationCodec* codec = Find(key);
  QString refused;
  // An empty block, a key without a codec and a refused block all end as null, which below removes
  // the key's earlier value instead of leaving it stale.
  std::shared_ptr<const void> value = codec && !block.isEmpty() ? codec->decode(block, context, refused) : nullptr;
  if (problem) *problem = refused;
  if (value) {
    annotations[key] = std::move(value);
  } else {
    annotations.erase(key);
  }
}

Annotations AnnotationCodecs::FromFileBlock(const QByteArray& block, const AnnotationContext& context,
                                            QString* problem) const {
  Annotations annotations;
  Decode(annotations, kMeasureLayers, block, context, problem);
  return annotations;
}

Annotations AnnotationCodecs::Remapped(const Annotations& annotations, const std::function<QPoint(QPoint)>& map) const {
  Annotations remapped;
  for (const auto& [key, value] : annotations) {
    const AnnotationCodec* codec = Find(key);
    if (value && codec && codec->remap) remapped[key] = codec->remap(value.get(), map);
  }
  return remapped;
}

QByteArray AnnotationCodecs::EncodeAll(const Annotations& annotations, const AnnotationContext& context) const {
  QCborMap blocks;
  for (const AnnotationCodec& codec : codecs_) {
    const QByteArray block = Encode(annotations, codec.key, context);
    if (!block.isEmpty()) blocks.insert(QString::fromUtf8(codec.key.Name()), block);
  }
  // An empty CBOR map would still take a byte; giving no bytes at all lets the caller test with
  // isEmpty().
  return blocks.isEmpty() ? QByteArray() : blocks.toCborValue().toCbor();
}

Annotations AnnotationCodecs::DecodeAll(const QByteArray& blocks, const AnnotationContext& context) const {
  // Damaged data gives nothing: what a cut-off stream parses into is not safe to look things up in.
  QCborParserError error;
  const QCborValue parsed = QCborValue::fromCbor(blocks, &error);
  if (error.error != QCborError::NoError) return {};
  // Valid CBOR that is no map becomes an empty map here, so the lookups below find nothing.
  const QCborMap read = parsed.toMap();
  Annotations annotations;
  for (const AnnotationCodec& codec : codecs_) {
    const QCborValue block = read.value(QString::fromUtf8(codec.key.Name()));
    if (block.isByteArray()) Decode(annotations, codec.key, block.toByteArray(), context);
  }
  return annotations;
}

}  // namespace skylarq
