/*
 * Keeps one process-wide handler for failed background work, empty until it is set, and passes it
 * the type of the work.
 */
#include "viewer/base/jobs.h"

namespace skylarq {
namespace {

std::function<void(std::type_index)>& BackgroundFailureHandler() {
  static std::function<void(std::type_index)> handler;
  return handler;
}

}  // namespace

void SetBackgroundFailureHandler(std::function<void(std::type_index kind)> handler) {
  BackgroundFailureHandler() = std::move(handler);
}

void TellBackgroundFailure(std::type_index kind) {
  const std::function<void(std::type_index)>& handler = BackgroundFailureHandler();
  // Calling an empty `std::function` would throw.
  if (handler) handler(kind);
}

}  // namespace skylarq
