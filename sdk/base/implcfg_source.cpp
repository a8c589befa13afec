// How the configuration store finds, reads and writes its source.

#include <algorithm>
#include <cstdlib>

#include "common/file_io.h"
#include "common/utf.h"
#include "sdk/base/blob_text.h"
#include "sdk/base/implcfg.h"
#include "sdk/base/log.h"
#include "sdk/base/number_text.h"
#include "sdk/base/options.h"
#include "sdk/base/safe_name.h"

namespace orvex {
namespace {

using Format = SettingsTree::Format;

constexpr char kStoreName[] = "Implcfg";
constexpr size_t kMaxFileSize = 64 << 20;

/// A camera that chooses its own display name must not be able to lead out of the folder or key, nor name the key of
/// the application itself.
std::string PathElement(std::string_view name) { return name.empty() ? "_" : SafePathElement(name); }

std::string OnOneLine(std::string_view text) {
  std::string line(text);
  std::ranges::replace_if(
      line, [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return line;
}

}  // namespace

void Implcfg::ChooseDefaultSource(const Model& model) {
  const SdkOptions& options = Options();
  if (options.cfgEEPROM) {
    source_ = Source::Eeprom;
    if (options.addrEEPROM != 0) path_ = std::to_string(options.addrEEPROM);
  } else if (!options.cfgIni.empty()) {
    source_ = Source::Ini;
    path_ = PathToUtf8(PathFromUtf8(options.cfgIni) / PathFromUtf8(PathElement(model.displayName) + ".ini"));
    LOG_DEBUG(kStoreName, "%s", path_.c_str());
  }
}

void Implcfg::OpenSource(const Model& model) {
  if (source_ == Source::None) return;
  LOG_DEBUG(kStoreName, "%c, %s", static_cast<char>(source_), path_.c_str());
  const bool isFile = source_ == Source::Ini || source_ == Source::Json;
  if (isFile && path_.empty()) return;
  if (source_ == Source::Registry) {
    const std::string usualKey = R"(Software\Quellik\)" + Options().appName + '\\' + PathElement(model.displayName);
    registryKey_ = RegistryKey::CreateUserKey(path_.empty() ? usualKey : path_);
    if (!registryKey_) {
      LOG_ERROR(kStoreName, "no registry key");
      return;
    }
  }
  tree_ = std::make_unique<SettingsTree>();
  if (isFile) CfgFile();
}

Format Implcfg::SourceFormat() const { return source_ == Source::Json ? Format::Json : Format::Ini; }

uint32_t Implcfg::EepromAddress() const { return static_cast<uint32_t>(std::strtoull(path_.c_str(), nullptr, 0)); }

void Implcfg::CfgFile() {
  Bytes contents;
  const std::error_code error = ReadWholeFile(PathFromUtf8(path_), contents, kMaxFileSize);
  if (!error) {
    CfgStr(AsText(contents));
  } else if (error == std::errc::file_too_large) {
    LOG_ERROR("CfgFile", "bad file length, %s", path_.c_str());
  } else if (error != std::errc::no_such_file_or_directory) {
    LOG_ERROR("CfgFile", "%s, %s", error.message().c_str(), path_.c_str());
  }
}

void Implcfg::CfgStr(std::string_view text) {
  LOG_DEBUG("CfgStr", "%s", OnOneLine(text).c_str());
  if (text.empty()) return;
  const std::lock_guard lock(mutex_);
  try {
    tree_->Parse(text, SourceFormat());
    LOG_DEBUG("CfgStr", "ok");
  } catch (const std::exception& error) {
    LOG_ERROR("CfgStr", "ex = %s", error.what());
    tree_->Clear();
  }
}

void Implcfg::init_eeprom(const EepromAccess& eeprom) {
  if (tree_ && source_ == Source::Eeprom) CfgStr(ReadCfgBlock(eeprom, EepromAddress()));
}

HRESULT Implcfg::dump(const EepromAccess& eeprom) const {
  LOG_DEBUG("dump", "%c, %s", source_ == Source::None ? '-' : static_cast<char>(source_), path_.c_str());
  if (!tree_) return E_INVALIDARG;
  if (source_ == Source::Eeprom) return dump_to_eeprom(eeprom);
  const bool written = registryKey_ ? dumpRegistry() : WriteTo("dump", PathFromUtf8(path_), SourceFormat());
  return written ? S_OK : E_INVALIDARG;
}

HRESULT Implcfg::dump_to_file(const std::filesystem::path& file) const {
  LOG_DEBUG("dump_to_file", "%s", PathToUtf8(file).c_str());
  const Format format = EqualsIgnoringCase(PathToUtf8(file.extension()), ".json") ? Format::Json : Format::Ini;
  return WriteTo("dump_to_file", file, format) ? S_OK : E_FAIL;
}

HRESULT Implcfg::dump_to_eeprom(const EepromAccess& eeprom, uint32_t address) const {
  const std::string text = Serialize("dump_to_eeprom", Format::Ini).value_or("");
  if (text.empty()) return E_FAIL;
  const Bytes block = MakeCfgBlock(text);
  if (block.empty()) {
    LOG_ERROR("dump_to_eeprom", "too long, %zu", text.size());
    return E_FAIL;
  }
  return eeprom.write(address == kConfiguredAddress ? EepromAddress() : address, block);
}

bool Implcfg::dumpRegistry() const {
  const std::lock_guard lock(mutex_);
  return tree_->ForEachTopLevel([this](const std::string& key, const std::string& value) {
    if (key.empty()) return true;
    bool written = true;
    if (value.starts_with(kBlobMark)) {
      const std::optional<Bytes> bytes = HexToBytes(value);
      written = bytes && registryKey_->WriteBytes(key, *bytes);
    } else if (const std::optional<uint32_t> number = ParseAs<uint32_t>(value)) {
      written = registryKey_->WriteDword(key, *number);
    }
    if (!written) LOG_ERROR("dump", "ex = cannot write %s", key.c_str());
    return written;
  });
}

std::optional<std::string> Implcfg::Serialize(const char* logName, Format format) const {
  if (!tree_) return std::nullopt;
  const std::lock_guard lock(mutex_);
  try {
    return tree_->Serialize(format);
  } catch (const std::exception& error) {
    LOG_ERROR(logName, "ex = %s", error.what());
    return std::nullopt;
  }
}

bool Implcfg::WriteTo(const char* logName, const std::filesystem::path& file, Format format) const {
  const std::optional<std::string> text = Serialize(logName, format);
  if (!text) return false;
  const std::error_code error = WriteFileAtomically(file, AsBytes(*text));
  if (error) LOG_ERROR(logName, "ex = %s", error.message().c_str());
  return !error;
}

}  // namespace orvex
