#pragma once

#include <QProcess>

#include "viewer/base/image.h"

namespace skylarq {

inline constexpr int kTestVideoFrames = 40;
inline constexpr int kTestVideoLevelStep = 6;

/// Has FFmpeg write a grey video of 66 x 50 pixels at 100 frames a second, whose frames get brighter step by step.
[[nodiscard]] inline bool WriteTestVideo(const QString& path, const QString& codec) {
  const QString picture = QString("color=s=66x50:r=100,format=rgb24,geq=r=N*%1:g=N*%1:b=N*%1").arg(kTestVideoLevelStep);
  return QProcess::execute("ffmpeg",
                           {"-v", "error", "-f", "lavfi", "-i", picture, "-frames:v", QString::number(kTestVideoFrames),
                            "-g", "10", "-pix_fmt", "yuv420p", "-c:v", codec, "-q:v", "1", "-qp", "4", path}) == 0;
}

/// Which of its frames an image is. It looks at the last pixel, which a careless conversion leaves out.
inline int TestVideoIndex(const ImageDib& image) {
  return qRound(image.Row(image.Height() - 1)[3 * image.Width() - 2] / double{kTestVideoLevelStep});
}

}  // namespace skylarq
