#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sdk/base/model.h"
#include "sdk/base/result.h"
#include "sdk/pipeline/defects/defect_plan.h"
#include "sdk/pipeline/engine/memo.h"
#include "sdk/platform/clock.h"

namespace orvex {

class Cam;

/// A frame whose listed defects are to be repaired.
struct DefectFrame {
  uint8_t resolution = 0;
  bool skip = false;  ///< The sensor skips where it could bin, which has other defects.
  bool isp = true;    ///< The frame went through the device's image processor, as the tables expect.
  PixelFormat format = PixelFormat::Raw8;
  Rect area;  ///< What the frame holds of the resolution.

  bool operator==(const DefectFrame&) const = default;
};

/// The factory defect tables of one camera, and the serial number that is kept with them. Safe on any thread.
class DefectStore {
 public:
  DefectStore(const Model& model, Cam& device, Clock& clock) : model_(model), device_(device), clock_(clock) {}

  /// Asks the device how far its image processor moves the picture.
  void ReadIspOffsets();
  /// Reads the tables from the device. S_FALSE when they were loaded before.
  HRESULT Load();
  void Clear();
  /// Replaces the tables in the device, but not those in use.
  HRESULT Write(const DefectTables* tables, uint32_t length);

  std::string Serial() const;
  std::optional<std::vector<std::vector<OrvexPoint>>> Positions() const;

  void Repair(uint8_t* samples, const DefectFrame& frame);

 private:
  bool HasDualTables() const { return model_.Has(ModelFlag::BinSkip); }
  Size SizeOf(size_t resolution) const;
  DefectPlan Compile(const DefectFrame& frame) const;
  void LogTables() const;
  HRESULT WriteToFlash(Bytes block);
  HRESULT AwaitFlash(int polls, const char* activity);

  const Model& model_;
  Cam& device_;
  Clock& clock_;

  mutable std::mutex mutex_;
  std::optional<std::vector<DefectTable>> tables_;
  DefectAreaTail tail_;
  std::vector<int16_t> ispOffsets_;
  Memo<DefectFrame, DefectPlan> plan_;
};

}  // namespace orvex
