#pragma once

#include <QObject>

#include "viewer/compose/composite/composite.h"
#include "viewer/document/frame_hooks.h"

namespace skylarq {

class ImageDib;
class LiveSession;
namespace kavrel {
class ImagePool;
}

/// Whether dyeing changes an image of this form: palette images (their palette) and colour images of 24 bits or more.
bool CanDye(const ImageDib& image);
/// A copy of the image in the dye's colour; null when it cannot be dyed or memory is short.
ImageDib DyedCopy(const ImageDib& image, DyeColour colour);
/// What the undo step of a dyeing is called: "Dye: 255, 0, 3".
QString DyeingLabel(DyeColour colour);
/// Tints the frame's shown and deep pictures, into copies taken from `pool`, since frames are shared and never change.
/// A picture for which the pool has no copy stays as it was.
void TintFrame(kavrel::Frame& frame, kavrel::ImagePool& pool, DyeColour colour);

/// Tints every frame of the live video with one colour while it is on.
class LiveDyeTint : public QObject {
 public:
  bool On() const { return handle_ != nullptr; }
  void Start(LiveSession& session, DyeColour colour);
  /// Waits for a frame being tinted, so the next one shows untinted.
  void Stop();

 private:
  FrameHookHandle handle_;
  QMetaObject::Connection stopping_;
};

}  // namespace skylarq
