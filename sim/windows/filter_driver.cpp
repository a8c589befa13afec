// A network card's filter driver, as far as a program can tell without a camera's packets reaching it: it answers
// for its adapters and its version, takes a binding and reports nothing.

#include <cstring>
#include <sstream>

#include "sim/windows/filter_driver.h"

namespace orvex::sim {
namespace {

constexpr DWORD kSelectAdapter = 0x17001C;
constexpr DWORD kVersion = 0x170004;

class DriverHandle final : public DriverFile {
 public:
  explicit DriverHandle(const FilterDriver& driver) : driver_(driver) {}

  void Control(IoRequest request, DWORD code, ByteSpan, std::span<uint8_t> output) override {
    if (code == kSelectAdapter) return request.End(driver_.selectError);
    if (code == kVersion) {
      const size_t count = std::min(output.size(), sizeof driver_.version);
      std::memcpy(output.data(), driver_.version.data(), count);
      return request.End(ERROR_SUCCESS, count);
    }
    request.End(ERROR_SUCCESS);
  }

 private:
  const FilterDriver& driver_;
};

}  // namespace

std::vector<std::string> FilterDriver::Paths() const { return {R"(\\.\gigepdrv)"}; }

DWORD FilterDriver::Open(std::string_view rest, std::shared_ptr<DriverFile>& file) {
  if (!rest.empty()) return ERROR_FILE_NOT_FOUND;
  file = std::make_shared<DriverHandle>(*this);
  return ERROR_SUCCESS;
}

}  // namespace orvex::sim
