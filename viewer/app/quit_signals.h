#pragma once

#include <QSocketNotifier>
#include <memory>

namespace skylarq {

/// Turns SIGTERM and SIGINT into `Received`, on the user-interface thread, so that `kill` or Ctrl+C in a terminal ends
/// the program as Exit does: queued captures are saved and the layout is kept. Make at most one.
class QuitSignals : public QObject {
  Q_OBJECT

 public:
  QuitSignals();
  ~QuitSignals() override;

 signals:
  void Received();

 private:
  int ends_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace skylarq
