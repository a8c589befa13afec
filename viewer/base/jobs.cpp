#include "viewer/base/jobs.h"

namespace skylarq {
namespace {

std::function<void()>& BackgroundFailureHandler() {
  static std::function<void()> handler;
  return handler;
}

}  // namespace

void SetBackgroundFailureHandler(std::function<void()> handler) { BackgroundFailureHandler() = std::move(handler); }

void TellBackgroundFailure() {
  const std::function<void()>& handler = BackgroundFailureHandler();
  if (handler) handler();
}

}  // namespace skylarq
