/*
 * Tints still images and live frames with one dye colour. A still is cloned and only the clone is
 * tinted, through its palette or its pixels. Live frames pass a hook at the process stage, which
 * swaps their pictures for tinted copies. Starting stores the hook's handle, and stopping drops
 * it, also when the session is about to stop.
 */
#include "viewer/compose/dyeing.h"

#include "viewer/document/live_session.h"
#include "viewer/libs/kavrel/image_pool.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {

bool CanDye(const ImageDib& image) {
  return !image.IsNull() && (image.Form() == ImageForm::Palette || image.Form() == ImageForm::Colour ||
                             image.Form() == ImageForm::DeepColour);
}

ImageDib DyedCopy(const ImageDib& image, DyeColour colour) {
  if (!CanDye(image)) return {};
  ImageDib dyed = image.Clone();
  if (dyed.IsNull()) return {};
  if (dyed.Form() == ImageForm::Palette) {
    TintPalette(dyed, colour);
  } else {
    TintImage(dyed, colour);
  }
  return dyed;
}

QString DyeingLabel(DyeColour colour) {
  return QStringLiteral("%1: %2, %3, %4")
      .arg(Tr("ids_dyv"))
      .arg(DyeRed(colour))
      .arg(DyeGreen(colour))
      .arg(DyeBlue(colour));
}

void TintFrame(kavrel::Frame& frame, kavrel::ImagePool& pool, DyeColour colour) {
  for (SharedImage* picture : {&frame.image, &frame.deep}) {
    if (!*picture) continue;
    std::shared_ptr<ImageDib> tinted = pool.Take((*picture)->Size(), (*picture)->Format());
    if (!tinted) continue;
    TintInto(**picture, *tinted, colour);
    *picture = std::move(tinted);
  }
}

void LiveDyeTint::Start(LiveSession& session, DyeColour colour) {
  // A second start replaces the former hook and connection, so no frame is tinted twice.
  Stop();
  handle_ = session.AddFrameHook(
      HookStage::Process,
      [pool = kavrel::ImagePool(), colour](kavrel::Frame& frame) mutable { TintFrame(frame, pool, colour); });
  stopping_ = connect(&session, &LiveSession::AboutToStop, this, [this] { Stop(); });
}

void LiveDyeTint::Stop() {
  handle_.reset();
  disconnect(stopping_);
}

}  // namespace skylarq
