/*
 * Joins a playing file to its transport bar. The player's state reaches the bar through one
 * refresh function, run by a timer and by the session's signals, while the bar's own signals go
 * back as pause toggles and seeks.
 */
#include "viewer/live/video_playback.h"

#include "viewer/live/transport_bar.h"

namespace skylarq {
namespace {

/// The end of a file comes without a frame, so it has to be looked for.
constexpr int kEndCheckMs = 100;
constexpr int kSecondsPerMinute = 60;

// Drops part seconds and lets minutes run past an hour: 2250 frames at 30 a second give "1:15",
// and 3700 seconds give "61:40".
QString TimeText(int64_t frames, double framesPerSecond) {
  const auto seconds = static_cast<qlonglong>(static_cast<double>(frames) / framesPerSecond);
  return QString("%1:%2").arg(seconds / kSecondsPerMinute).arg(seconds % kSecondsPerMinute, 2, 10, QChar('0'));
}

}  // namespace

void AddPlaybackBar(LiveWindow& window) {
  LiveSession& session = *window.Session();
  kavrel::Playback& player = *session.Source().Player();
  auto* bar = new TransportBar(window);
  window.AddBottomBar(bar);

  const auto show = [bar, &session, &player] {
    // Pausing comes before the state is read below, so the bar shows the stop in the same refresh.
    if (player.IsAtEnd()) session.SetPaused(true);
    const double rate = player.FramesPerSecond();
    QString time = TimeText(player.Position(), rate);
    if (player.FrameCount() > 0) time += " / " + TimeText(player.FrameCount(), rate);
    bar->Show(player.Position(), player.FrameCount(), !session.IsPaused(), time);
  };
  auto* endCheck = new QTimer(&session);
  endCheck->start(kEndCheckMs);
  QObject::connect(endCheck, &QTimer::timeout, bar, show);
  QObject::connect(&session, &LiveSession::FrameChanged, bar, show);
  QObject::connect(&session, &LiveSession::PausedChanged, bar, show);
  QObject::connect(bar, &TransportBar::PlayToggled, &session, [&session] { TogglePause(session); });
  QObject::connect(bar, &TransportBar::SeekRequested, &session, [&player](qint64 index) { player.Seek(index); });
  show();
}

void TogglePause(LiveSession& session) {
  kavrel::Playback* player = session.Source().Player();
  // Positions count from zero: of 100 frames the last is 99.
  const bool onLastFrame = player && (player->IsAtEnd() || player->Position() == player->FrameCount() - 1);
  // Rewinds only when about to resume; a toggle during play on the last frame just pauses.
  if (onLastFrame && session.IsPaused()) player->Seek(0);
  session.SetPaused(!session.IsPaused());
}

}  // namespace skylarq
