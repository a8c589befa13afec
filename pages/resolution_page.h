#pragma once

// The resolution pages: the camera's video resolution, and on the still pages also the still resolution, chosen from
// radio buttons and applied only when the frame applies the pages.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvex::pages {

/// The camera's resolution lists as the resolution pages see them. Results are 0 or more for success.
class ResolutionPort {
 public:
  virtual std::optional<unsigned> VideoIndex() = 0;
  /// The size of a video resolution.
  virtual std::optional<std::pair<int, int>> VideoSize(unsigned index) = 0;
  virtual int SetVideoIndex(unsigned index) = 0;
  virtual std::optional<unsigned> StillIndex() = 0;
  virtual int StillCount() = 0;
  virtual int SetStillIndex(unsigned index) = 0;

 protected:
  ~ResolutionPort() = default;
};

/// One page per length of the camera's resolution list: the video radios, and on the still pages as many still radios.
enum class ResolutionPageKind { Size10, Size20, Size30, Size40, Size50, Size60, Size70, Size22, Size33, Size88 };

struct ResolutionPageSpec {
  std::vector<int> previewIds;
  std::vector<int> stillIds;
};
const ResolutionPageSpec& ResolutionPageOf(ResolutionPageKind kind);

class ResolutionPage {
 public:
  ResolutionPage(ResolutionPort& port, ResolutionPageKind kind);

  /// Reads the current choices, when the page is given its object.
  void Connect();
  /// Labels the radios, when the page is shown.
  void Activate();
  void ClickPreview(size_t radio);
  void ClickStill(size_t radio);
  /// Writes the choices: the first failure of the camera, else 0. The pages apply whether or not anything changed.
  int Apply();

  const ResolutionPageSpec& Spec() const { return spec_; }
  /// "width * height" of the video resolution of each radio's index; both groups show the video list.
  const std::vector<std::string>& Captions() const { return captions_; }
  int Preview() const { return preview_; }
  int Still() const { return still_; }
  bool StillEnabled(size_t radio) const { return radio != 1 || !secondStillOff_; }

 private:
  /// With one still resolution, the second still radio stands for the second video resolution only.
  bool TiesSecondStill();

  ResolutionPort& port_;
  const ResolutionPageKind kind_;
  const ResolutionPageSpec& spec_;
  std::vector<std::string> captions_;
  int preview_ = 0;
  int still_ = 0;
  bool secondStillOff_ = false;
};

}  // namespace orvex::pages
