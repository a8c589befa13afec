#pragma once

#include <QTimer>

#include "viewer/formats/ser_sequence.h"
#include "viewer/view/image_window.h"
#include "viewer/view/shell.h"

namespace skylarq {

class TransportBar;

/// Reads a frame as `SerSequence::ReadFrame` does; tests give one that fails in the way they need.
using SerFrameReader = LoadedImage (*)(const SerSequence& sequence, int index);
LoadedImage ReadSerFrame(const SerSequence& sequence, int index);

/// Shows a SER file one frame at a time, at the frames' full depth. Frames are read in the background.
class SerWindow : public ImageWindow {
  Q_OBJECT

 public:
  SerWindow(Shell& shell, DocumentPtr document, std::shared_ptr<SerSequence> sequence,
            SerFrameReader read = ReadSerFrame);

  int FrameCount() const { return count_; }
  /// The frame on the screen, and the one that is on its way there.
  int ShownFrame() const { return shown_; }
  int WantedFrame() const { return wanted_; }
  bool IsBusy() const { return reading_ || deleting_; }

  void GoTo(int index);
  void SetPlaying(bool playing);
  /// Asks, and removes the shown frame from the file.
  void DeleteFrame();

  bool QueryClose(SavePrompt /*prompt*/) override { return !deleting_; }

 private:
  void Read();
  void OnRead(int index, LoadedImage frame);
  int FrameIntervalMs() const;
  void ShowPosition();

  const std::shared_ptr<SerSequence> sequence_;
  const SerFrameReader read_;
  TransportBar* bar_;
  QTimer playTimer_;
  int count_;
  int shown_ = 0;
  int wanted_ = 0;
  bool reading_ = false;
  bool deleting_ = false;
};

/// Opens SER files, and adds the commands that move through them.
void RegisterSerFiles(Shell& shell);

/// The astronomers' frame sequences; other commands that read videos offer them too.
FileFilter SerFileFilter();

}  // namespace skylarq
