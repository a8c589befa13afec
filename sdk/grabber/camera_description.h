#pragma once

// A camera that describes itself: its register map, its device strings and the model record made from them.

#include <array>
#include <string>
#include <vector>

#include "sdk/base/model.h"
#include "sdk/base/pixel_format.h"
#include "sdk/grabber/feature_access.h"

namespace orvex::grabber {

/// Lane counts that a camera offers.
struct LaneList {
  std::array<uint8_t, 8> lanes{};
  uint16_t count = 0;
};

class TLCamXml : public TLXml {
 public:
  /// Parses `xml` with the camera map and, when that succeeds, reads the device strings and sensor size through
  /// `read`. The outcome of both is in `status`.
  TLCamXml(std::string_view xml, const TLPort& read);

  [[nodiscard]] const std::string& clsName() const { return cls_; }
  [[nodiscard]] const std::string& modelName() const { return model_name_; }
  [[nodiscard]] const std::string& fpgaVersion() const { return fpga_; }
  [[nodiscard]] const std::string& hardwareVersion() const { return hardware_; }
  [[nodiscard]] const std::string& deviceId() const { return device_id_; }
  [[nodiscard]] const std::string& userId() const { return user_id_; }
  [[nodiscard]] const std::string& productionDate() const { return production_date_; }
  [[nodiscard]] const std::vector<PixelFormat>& pixelFormats() const { return formats_; }
  /// Its name and code point into this object, which must outlive every copy.
  [[nodiscard]] const Model& model() const { return model_; }
  [[nodiscard]] const std::vector<std::string>& binningNames() const { return binning_; }
  [[nodiscard]] const std::vector<std::string>& binningMethods() const { return binning_methods_; }
  [[nodiscard]] uint32_t multiRoiInc() const { return multi_roi_inc_; }
  [[nodiscard]] uint32_t sequencerInc() const { return sequencer_inc_; }
  [[nodiscard]] uint32_t ioInc() const { return io_inc_; }
  [[nodiscard]] uint32_t flashZoneInc() const { return flash_zone_inc_; }

  [[nodiscard]] uint64_t queryCaps() const;
  void laneList(LaneList& list) const;
  [[nodiscard]] uint32_t userSetCount() const;

 private:
  void init(const TLPort& read);
  bool initmodel();
  void rawflag(unsigned depth);
  void packedflag(unsigned depth);

  std::string cls_, model_name_, fpga_, hardware_, device_id_, user_id_, production_date_;
  std::string display_name_;
  std::basic_string<OrvexChar> name_text_;
  std::array<ResolutionRecord, ORVEX_MAX_RESOLUTIONS> resolutions_{};
  std::vector<PixelFormat> formats_;
  Model model_;
  std::vector<std::string> binning_, binning_methods_;
  uint32_t multi_roi_inc_ = 64, sequencer_inc_ = 16, io_inc_ = 4, flash_zone_inc_ = 4;
};

/// The FPGA version as shown: twelve characters gain their points, and leading zeros of the first two parts go.
std::string FormatFpgaVersion(std::string version);

}  // namespace orvex::grabber
