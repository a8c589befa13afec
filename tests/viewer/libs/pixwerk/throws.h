#pragma once

#include <new>
#include <opencv2/core.hpp>
#include <stdexcept>

#include "viewer/libs/pixwerk/frame_worker.h"

namespace skylarq::test {

/// What work on a frame may throw, and the failure that it stands for.
struct Thrown {
  const char* name;
  void (*raise)();
  pixwerk::FrameFailure failure;
};

inline const Thrown kThrown[] = {
    {"bad_alloc", [] { throw std::bad_alloc(); }, pixwerk::FrameFailure::Memory},
    {"cv::Exception", [] { throw cv::Exception(cv::Error::StsNoMem, "out of memory", "work", __FILE__, __LINE__); },
     pixwerk::FrameFailure::Memory},
    {"runtime_error", [] { throw std::runtime_error("lost"); }, pixwerk::FrameFailure::Unexpected},
    {"not an exception", [] { throw 1; }, pixwerk::FrameFailure::Unexpected},
};

}  // namespace skylarq::test
