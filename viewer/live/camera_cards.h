#pragma once

#include <QWidget>

#include "viewer/view/live_video.h"

class QGridLayout;

namespace skylarq {

/// The cameras on the start page: a card for each, which starts its video with one click.
class CameraCards : public QWidget {
 public:
  explicit CameraCards(LiveVideo& live);

 private:
  void Fill();

  LiveVideo& live_;
  QGridLayout* grid_;
};

const char* CameraIconName(const kavrel::DeviceInfo& device);

}  // namespace skylarq
