#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "sim/launcher/posix.h"

namespace orvex::sim {

/// A motorised microscope nosepiece on a pseudo-terminal, reached through a link that `--nosepiece` names. It speaks
/// either protocol: frames of ten bytes ("binary") or text commands ending in a carriage return ("text").
class SerialNosepiece {
 public:
  /// `spec` is "binary:LINK" or "text:LINK".
  explicit SerialNosepiece(const std::string& spec);
  ~SerialNosepiece();

  /// Polls as readable when the program has written; -1 while unplugged.
  int Doorbell() const { return master_ ? master_->Get() : -1; }
  /// Reads what the program wrote and answers it.
  void Serve();
  /// "turn N" (from 1), "unplug", "plug", "junk".
  void Obey(const std::string& order);

 private:
  void Plug();
  void Unplug();
  void Send(std::string_view bytes);
  void Report();

  bool binary_;
  std::string link_;
  int position_ = 1;  ///< from 1
  int turns_ = 0;     ///< text queries still answered with "turning"
  std::unique_ptr<Descriptor> master_;
  std::unique_ptr<Descriptor> slave_;  ///< held, so that the master never hangs up while the program has no port open
  std::string received_;
};

}  // namespace orvex::sim
