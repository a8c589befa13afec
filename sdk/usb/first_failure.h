#pragma once

#include "sdk/base/result.h"

namespace orvex {

/// The result of a sequence that must run to its end even when a step fails, such as one that releases a hold.
class FirstFailure {
 public:
  FirstFailure& operator+=(HRESULT step) {
    if (FAILED(step) && SUCCEEDED(result_)) result_ = step;
    return *this;
  }

  operator HRESULT() const { return result_; }  // NOLINT(google-explicit-constructor)

 private:
  HRESULT result_ = S_OK;
};

}  // namespace orvex
