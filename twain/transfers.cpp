// The image side of the source: what the image will be, and its native, memory and file transfers.

#include "twain/data_source.h"

#include <commdlg.h>

#include <cstring>
#include <string_view>

namespace orvex::twain {
namespace {

constexpr int kSamplesPerPixel = 3;
constexpr int kBitsPerSample = 8;
/// Bytes of a memory transfer's buffer while no camera gives the image's size.
constexpr SetupMemXfer kSetupWithoutImage{0x4000, 0xFFFF, 0xFFFF};
/// "BM", the mark of a bitmap file.
constexpr WORD kBitmapFileType = 0x4D42;
/// The file header and the header of the packed bitmap that follows it.
constexpr DWORD kBitmapHeaders = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);

bool AllWritten(HANDLE file, const void* data, DWORD bytes) {
  DWORD written = 0;
  return WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

}  // namespace

HGLOBAL DsSession::NativeImage() {
  int width = 0;
  int height = 0;
  if (device) device->GetImageSize(width, height);
  if (width <= 0 || height <= 0) return nullptr;
  const size_t pixels = Stride(width) * static_cast<size_t>(height);
  HGLOBAL handle = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + pixels);
  if (!handle) return nullptr;
  auto* block = static_cast<uint8_t*>(GlobalLock(handle));
  if (!block) {
    GlobalFree(handle);
    return nullptr;
  }
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = kBitsPerPixel;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(pixels);
  std::memcpy(block, &header, sizeof header);
  const bool filled = device->GetImage(block + sizeof header, pixels);
  GlobalUnlock(handle);
  if (!filled) {
    GlobalFree(handle);
    return nullptr;
  }
  return handle;
}

uint16_t DataSource::SetupMemXferTriplet(uint16_t msg, SetupMemXfer* data) {
  if (msg != kMsgGet) return Fail(kCcBadProtocol);
  if (!In(kSourceOpen, kTransferReady)) return Fail(kCcSeqError);
  int width = 0;
  int height = 0;
  ImageSize(width, height);
  const uint32_t bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * kSamplesPerPixel;
  *data = bytes ? SetupMemXfer{bytes, bytes, bytes} : kSetupWithoutImage;
  return kRcSuccess;
}

uint16_t DataSource::SetupFileXferTriplet(uint16_t msg, SetupFileXfer* data) {
  if (msg != kMsgSet && msg != kMsgGet && msg != kMsgGetCurrent && msg != kMsgGetDefault) return Fail(kCcBadProtocol);
  if (!In(kSourceOpen, kTransferReady)) return Fail(kCcSeqError);
  if (msg == kMsgSet) {
    char name[sizeof(Str255)] = {};
    CopyText(name, std::string_view(data->fileName, strnlen(data->fileName, sizeof data->fileName - 1)));
    HANDLE file =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kRcFailure;
    CloseHandle(file);
    if (session_) session_->fileName = name;
    return kRcSuccess;
  }
  char path[MAX_PATH] = {};
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFilter = "Image Files\0*.bmp\0All Files\0*.*\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrTitle = "Save Image File";
  dialog.lpstrDefExt = "bmp";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
  if (!GetSaveFileNameA(&dialog)) return kRcFailure;
  CopyText(data->fileName, path);
  data->format = kFileFormatBmp;
  data->vRefNum = 0;
  return kRcSuccess;
}

void DataSource::ImageSize(int& width, int& height) {
  width = height = 0;
  if (session_ && session_->device) session_->device->GetImageSize(width, height);
}

uint16_t DataSource::ImageTriplet(uint16_t dat, uint16_t msg, void* data) {
  switch (dat) {
    case kDatImageInfo: {
      if (msg != kMsgGet) return Fail(kCcBadProtocol);
      if (!In(kTransferReady, kTransferReady)) return Fail(kCcSeqError);
      int width = 0;
      int height = 0;
      ImageSize(width, height);
      ImageInfo info{};
      info.imageWidth = width;
      info.imageLength = height;
      info.samplesPerPixel = kSamplesPerPixel;
      // Four samples are described, though a pixel has three.
      for (int sample = 0; sample < 4; ++sample) info.bitsPerSample[sample] = kBitsPerSample;
      info.bitsPerPixel = kBitsPerPixel;
      info.pixelType = kPixelTypeRgb;
      *static_cast<ImageInfo*>(data) = info;
      return kRcSuccess;
    }
    case kDatImageLayout: {
      if (msg == kMsgSet || msg == kMsgReset) return kRcSuccess;
      if (msg != kMsgGet && msg != kMsgGetCurrent && msg != kMsgGetDefault) return Fail(kCcBadProtocol);
      int width = 0;
      int height = 0;
      ImageSize(width, height);
      ImageLayout layout{};
      layout.frame = {ToFix32(0), ToFix32(0), ToFix32(static_cast<float>(width)), ToFix32(static_cast<float>(height))};
      *static_cast<ImageLayout*>(data) = layout;
      return kRcSuccess;
    }
    case kDatPalette8: {
      if (msg != kMsgGet) return Fail(kCcBadProtocol);
      if (!In(kSourceOpen, kTransferReady)) return Fail(kCcSeqError);
      auto* palette = static_cast<Palette8*>(data);
      palette->numColors = 0;
      palette->paletteType = kPaletteTypeCmy;
      return kRcSuccess;
    }
    case kDatImageNativeXfer:
      if (msg != kMsgGet) return Fail(kCcBadProtocol);
      if (!In(kTransferReady, kTransferReady)) return Fail(kCcSeqError);
      return NativeTransfer(static_cast<HGLOBAL*>(data));
    case kDatImageMemXfer:
      if (!In(kTransferReady, kTransferReady)) return Fail(kCcBadProtocol);
      return MemoryTransfer(static_cast<ImageMemXfer*>(data));
    case kDatImageFileXfer:
      if (msg != kMsgGet) return Fail(kCcBadProtocol);
      // Only an image that waits can be written; otherwise there is nothing to transfer.
      if (!In(kTransferReady, kTransferReady) || !session_) return Fail(kCcSeqError);
      return FileTransfer();
    default: return Fail(kCcBadProtocol);
  }
}

uint16_t DataSource::NativeTransfer(HGLOBAL* data) {
  HGLOBAL image = session_ ? session_->NativeImage() : nullptr;
  if (sessionEndPending_) {
    if (image) GlobalFree(image);
    EndDeferredSession();
    return Fail(kCcOperationError);
  }
  if (!image) return Fail(kCcOperationError);
  *data = image;
  state_ = kTransferring;
  return kRcXferDone;
}

uint16_t DataSource::MemoryTransfer(ImageMemXfer* data) {
  int width = 0;
  int height = 0;
  ImageSize(width, height);
  const uint32_t stride = static_cast<uint32_t>(Stride(width));
  const uint32_t bytes = stride * static_cast<uint32_t>(height);
  data->compression = 0;
  data->bytesPerRow = stride;
  data->columns = static_cast<uint32_t>(width);
  data->rows = static_cast<uint32_t>(height);
  data->xOffset = data->yOffset = 0;
  data->bytesWritten = bytes;
  if (data->memory.length < bytes) {
    HGLOBAL handle = GlobalHandle(data->memory.theMem);
    if (!handle) {
      state_ = kTransferring;
      return Fail(kCcLowMemory);
    }
    GlobalUnlock(handle);
    HGLOBAL bigger = GlobalReAlloc(handle, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
    void* memory = bigger ? GlobalLock(bigger) : nullptr;
    if (!memory) {
      // The host's block stays as it was, locked again.
      data->memory.theMem = GlobalLock(handle);
      state_ = kTransferring;
      return Fail(kCcLowMemory);
    }
    data->memory.theMem = memory;
    data->memory.length = bytes;
  }
  const bool filled =
      bytes && session_ && session_->device->GetImage(static_cast<uint8_t*>(data->memory.theMem), bytes);
  if (sessionEndPending_) {
    EndDeferredSession();
    return Fail(kCcOperationError);
  }
  // A host that disabled the source while the still was awaited has left the transfer: its state stays.
  if (state_ != kTransferReady) return Fail(kCcOperationError);
  state_ = kTransferring;
  if (!filled) return Fail(kCcOperationError);
  return kRcXferDone;
}

uint16_t DataSource::FileTransfer() {
  HGLOBAL image = session_->NativeImage();
  if (sessionEndPending_) {
    if (image) GlobalFree(image);
    EndDeferredSession();
    return Fail(kCcOperationError);
  }
  if (!image) return Fail(kCcOperationError);
  const auto* block = static_cast<const uint8_t*>(GlobalLock(image));
  if (!block) {
    GlobalFree(image);
    return Fail(kCcOperationError);
  }
  BITMAPINFOHEADER header;
  std::memcpy(&header, block, sizeof header);
  BITMAPFILEHEADER fileHeader{};
  fileHeader.bfType = kBitmapFileType;
  fileHeader.bfSize = static_cast<DWORD>(Stride(header.biWidth) * header.biHeight + kBitmapHeaders);
  fileHeader.bfOffBits = static_cast<DWORD>(header.biClrUsed * sizeof(RGBQUAD) + kBitmapHeaders);
  bool written = false;
  HANDLE file =
      CreateFileA(session_->fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    written = AllWritten(file, &fileHeader, sizeof fileHeader) &&
              AllWritten(file, block, fileHeader.bfSize - sizeof fileHeader);
    // A file cut short is no image: it must not pass as one.
    written = CloseHandle(file) && written;
    if (!written) DeleteFileA(session_->fileName.c_str());
  }
  GlobalUnlock(image);
  GlobalFree(image);
  if (!written) return Fail(kCcOperationError);
  state_ = kTransferring;
  conditionCode_ = kCcSuccess;
  return kRcXferDone;
}

}  // namespace orvex::twain
