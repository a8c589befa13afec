// Flat-field, dark-field and fixed-pattern correction, and the tables of defective pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "common/utf.h"
#include "sdk/base/log.h"
#include "sdk/camera/base_impl.h"

namespace orvex {
namespace {

HRESULT Capture(CameraCore& camera, CalibrationKind kind) {
  return camera.stream.IsStarted() ? camera.pipeline.CalibrateOnce(kind) : E_UNEXPECTED;
}

HRESULT ReadStatus(ICam& camera, unsigned option, int* status) {
  return status ? camera.get_Option(option, status) : E_POINTER;
}

HRESULT Export(const PlBase& pipeline, CalibrationKind kind, const OrvexChar* path) {
  return path ? pipeline.ExportCalibration(kind, PathFromUtf8(ToUtf8(path))) : E_POINTER;
}

HRESULT Import(PlBase& pipeline, CalibrationKind kind, const OrvexChar* path, const char* logName) {
  if (!path) return E_POINTER;
  const std::string text = ToUtf8(path);
  LOG_DEBUG(logName, "%s", text.c_str());
  return pipeline.ImportCalibration(kind, PathFromUtf8(text));
}

/// The blocks come from the C allocator, because the application frees them through a C function.
struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};
template <typename T>
using CBlock = std::unique_ptr<T, FreeBlock>;

/// A record that ends in an array, with `items` as that array. Null when memory is short.
template <typename Record, typename Item>
CBlock<Record> MakeBlock(size_t arrayOffset, const std::vector<Item>& items) {
  const size_t arrayBytes = std::span(items).size_bytes();
  void* memory = std::calloc(1, std::max(sizeof(Record), arrayOffset + arrayBytes));
  CBlock<Record> block(static_cast<Record*>(memory));
  if (!block) return block;
  block->count = static_cast<uint32_t>(items.size());
  if (!items.empty()) std::memcpy(static_cast<uint8_t*>(memory) + arrayOffset, items.data(), arrayBytes);
  return block;
}

}  // namespace

HRESULT BaseImpl::FfcOnce() { return Capture(camera_, CalibrationKind::FlatField); }

HRESULT BaseImpl::DfcOnce() { return Capture(camera_, CalibrationKind::DarkField); }

HRESULT BaseImpl::FpncOnce() { return Capture(camera_, CalibrationKind::FixedPattern); }

HRESULT BaseImpl::get_FfcStatus(int* status) { return ReadStatus(*this, ORVEX_OPTION_FFC, status); }

HRESULT BaseImpl::get_DfcStatus(int* status) { return ReadStatus(*this, ORVEX_OPTION_DFC, status); }

HRESULT BaseImpl::get_FpncStatus(int* status) { return ReadStatus(*this, ORVEX_OPTION_FPNC, status); }

HRESULT BaseImpl::put_FfcStatus(int status) { return put_Option(ORVEX_OPTION_FFC, status); }

HRESULT BaseImpl::put_DfcStatus(int status) { return put_Option(ORVEX_OPTION_DFC, status); }

HRESULT BaseImpl::put_FpncStatus(int status) { return put_Option(ORVEX_OPTION_FPNC, status); }

HRESULT BaseImpl::FfcExport(const OrvexChar* path) { return Export(pipeline_, CalibrationKind::FlatField, path); }

HRESULT BaseImpl::DfcExport(const OrvexChar* path) { return Export(pipeline_, CalibrationKind::DarkField, path); }

HRESULT BaseImpl::FpncExport(const OrvexChar* path) { return Export(pipeline_, CalibrationKind::FixedPattern, path); }

HRESULT BaseImpl::FfcImport(const OrvexChar* path) {
  return Import(pipeline_, CalibrationKind::FlatField, path, "FfcImport");
}

HRESULT BaseImpl::DfcImport(const OrvexChar* path) {
  return Import(pipeline_, CalibrationKind::DarkField, path, "DfcImport");
}

HRESULT BaseImpl::FpncImport(const OrvexChar* path) {
  return Import(pipeline_, CalibrationKind::FixedPattern, path, "FpncImport");
}

HRESULT BaseImpl::ResetDefect() {
  LOG_DEBUG("reset_Defect");
  if (device_->Supports(Capability::HwDefect)) return device_->bResetDefect();
  return camera_.stream.Restart([this] {
    pipeline_.DefectClear();
    device_->PutDeviceData({});
    return pipeline_.InitDefect();
  });
}

HRESULT BaseImpl::ReadDefect(OrvexDefectTables** tables) {
  if (!tables) return E_POINTER;
  *tables = nullptr;
  const auto positions = pipeline_.DefectPositions();
  if (!positions) return E_UNEXPECTED;

  std::vector<CBlock<DefectList>> owned;
  std::vector<DefectList*> lists;
  for (const std::vector<OrvexPoint>& pixels : *positions) {
    lists.push_back(owned.emplace_back(MakeBlock<DefectList>(offsetof(DefectList, pixels), pixels)).get());
    if (!lists.back()) return E_OUTOFMEMORY;
  }
  *tables = MakeBlock<DefectTables>(offsetof(DefectTables, lists), lists).release();
  if (!*tables) return E_OUTOFMEMORY;

  for (CBlock<DefectList>& list : owned) std::ignore = list.release();
  return S_OK;
}

HRESULT BaseImpl::WriteDefect(const OrvexDefectTables* tables, unsigned length) {
  return pipeline_.WrDefect(tables, length);
}

}  // namespace orvex
