#include "viewer/capture/video_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/byte_io.h"
#include "common/file_io.h"
#include "common/scope_exit.h"
#include "viewer/base/paths.h"
#include "viewer/capture/output_paths.h"
#include "viewer/libs/langpak/langpak.h"

extern char** environ;

namespace skylarq::capture {
namespace {

enum class Replace { No, Yes };

/// The default bitrate of MP4 recordings, per pixel and frame.
constexpr double kDefaultBitsPerPixel = 0.1;
constexpr double kMinimumBitrate = 64000;
/// The motion JPEG encoder's scale, from its best to its worst, over the qualities that a recording may ask for.
constexpr int kBestScale = 2;
constexpr int kWorstScale = 31;
constexpr int kLowestQuality = 25;

// An AVI file that the encoder could not finish, as on a full disk, still has the placeholder for a size where the
// file and its list of frames say how long they are, no count of frames in its headers and no index. One that the
// encoder finished in its buffer, as a short one, says sizes and counts that run past what the disk took.
constexpr uint32_t kOpenSize = 0xffffffff;
constexpr size_t kChunkHead = 8;  ///< its name and size
constexpr size_t kListHead = 12;  ///< and the list's type
constexpr size_t kMaxHeaderBytes = size_t{1} << 20;
constexpr size_t kMainFlagsAt = 12;     ///< in the main header
constexpr size_t kMainFramesAt = 16;    ///< in the main header
constexpr size_t kStreamLengthAt = 32;  ///< in the stream header
constexpr uint32_t kHasIndex = 0x10;    ///< of the main header's flags
constexpr uint32_t kKeyFrame = 0x10;    ///< of an index entry's flags
constexpr size_t kIndexEntryBytes = 16;

bool IsChunk(const void* at, std::string_view name) { return std::memcmp(at, name.data(), name.size()) == 0; }

/// Where the data of the first chunk `name` begins in `bytes` from `at` on, lists searched too; npos for none.
size_t FindChunk(std::span<const uint8_t> bytes, size_t at, std::string_view name) {
  while (at + kChunkHead <= bytes.size()) {
    const size_t size = orvex::LoadLe<uint32_t>(&bytes[at + 4]);
    if (IsChunk(&bytes[at], name)) return at + kChunkHead;
    if (IsChunk(&bytes[at], "LIST")) {
      const size_t inner = FindChunk(bytes.first(std::min(bytes.size(), at + kChunkHead + size)), at + kListHead, name);
      if (inner != std::string_view::npos) return inner;
    }
    at += kChunkHead + size + (size & 1);
  }
  return std::string_view::npos;
}

/// Finishes an AVI file that the encoder left open or cut short, for the whole frames in it: a frame cut short is cut
/// off, the sizes and counts are written in place, which needs no room, and the index follows where the disk has room
/// for it; players find the frames without it too. Gives the frames that the file holds then, none for one cut short
/// before its first whole frame, which stays as it was; nothing when it is no AVI file left so, or could not be
/// finished.
std::optional<uint32_t> FinishOpenAvi(const QString& path) {
  const int file = open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  const orvex::ScopeExit closing([file] { close(file); });
  const auto read = [file](off_t at, void* data, size_t size) {
    return pread(file, data, size, at) == static_cast<ssize_t>(size);
  };
  const auto write = [file](off_t at, const void* data, size_t size) {
    return pwrite(file, data, size, at) == static_cast<ssize_t>(size);
  };
  const auto writeField = [&write](off_t at, uint32_t value) { return write(at, &value, sizeof value); };
  struct stat info {};
  if (fstat(file, &info) != 0) return std::nullopt;
  const off_t fileSize = info.st_size;
  // Shorter than the head of the file, it is cut short within its headers too.
  if (fileSize < static_cast<off_t>(kListHead)) return 0;
  const auto isCutShort = [fileSize](off_t at, uint32_t size) {
    return size == kOpenSize || at + static_cast<off_t>(kChunkHead + size) > fileSize;
  };

  uint8_t head[kListHead];
  if (!read(0, head, sizeof head) || !IsChunk(head, "RIFF") || !isCutShort(0, orvex::LoadLe<uint32_t>(head + 4)) ||
      !IsChunk(head + kChunkHead, "AVI ")) {
    return std::nullopt;
  }
  // The chunks before the list of frames, which is the one left open or cut short.
  off_t header = -1;
  off_t frames = -1;
  std::vector<uint8_t> headers;
  for (off_t at = sizeof head; frames < 0 && at + static_cast<off_t>(kListHead) <= fileSize;) {
    if (!read(at, head, sizeof head)) return std::nullopt;
    const uint32_t size = orvex::LoadLe<uint32_t>(head + 4);
    if (IsChunk(head, "LIST") && IsChunk(head + kChunkHead, "movi")) {
      if (!isCutShort(at, size)) return std::nullopt;
      frames = at;
    } else if (size == kOpenSize) {
      return std::nullopt;
    } else if (isCutShort(at, size)) {
      return 0;  // within its headers
    } else if (IsChunk(head, "LIST") && IsChunk(head + kChunkHead, "hdrl") && size <= kMaxHeaderBytes) {
      header = at + static_cast<off_t>(kChunkHead);
      headers.resize(size);
      if (!read(header, headers.data(), headers.size())) return std::nullopt;
    }
    at += static_cast<off_t>(kChunkHead + size + (size & 1));
  }
  const size_t main = FindChunk(headers, 4, "avih");
  const size_t stream = FindChunk(headers, 4, "strh");
  if (frames < 0) return 0;
  if (main == std::string_view::npos || stream == std::string_view::npos || main + kMainFramesAt + 4 > headers.size() ||
      stream + kStreamLengthAt + 4 > headers.size()) {
    return std::nullopt;
  }

  // The whole frames, and an index entry for each, whose place counts from the list's type.
  const off_t listType = frames + static_cast<off_t>(kChunkHead);
  orvex::ByteWriter index;
  index.Append(orvex::AsBytes("idx1")).Le<uint32_t>(0);
  uint32_t count = 0;
  off_t end = frames + static_cast<off_t>(kListHead);
  while (end + static_cast<off_t>(kChunkHead) <= fileSize) {
    uint8_t chunk[kChunkHead];
    if (!read(end, chunk, sizeof chunk)) return std::nullopt;
    const uint32_t size = orvex::LoadLe<uint32_t>(chunk + 4);
    const off_t next = end + static_cast<off_t>(kChunkHead + size + (size & 1));
    if (next > fileSize) break;
    if (IsChunk(chunk + 2, "dc") || IsChunk(chunk + 2, "db")) {
      ++count;
      index.Append(std::span(chunk, 4)).Le<uint32_t>(kKeyFrame).Le<uint32_t>(static_cast<uint32_t>(end - listType));
      index.Le<uint32_t>(size);
    }
    end = next;
  }
  if (count == 0) return 0;
  if (ftruncate(file, end) != 0) return std::nullopt;
  orvex::Bytes indexBytes = index.Take();
  orvex::StoreLe<uint32_t>(&indexBytes[4], count * kIndexEntryBytes);
  const bool indexed = write(end, indexBytes.data(), indexBytes.size());
  if (!indexed && ftruncate(file, end) != 0) return std::nullopt;
  uint32_t flags = orvex::LoadLe<uint32_t>(&headers[main + kMainFlagsAt]);
  flags = indexed ? flags | kHasIndex : flags & ~kHasIndex;
  const off_t fileEnd = indexed ? end + static_cast<off_t>(indexBytes.size()) : end;
  const bool finished = writeField(header + static_cast<off_t>(main + kMainFlagsAt), flags) &&
                        writeField(header + static_cast<off_t>(main + kMainFramesAt), count) &&
                        writeField(header + static_cast<off_t>(stream + kStreamLengthAt), count) &&
                        writeField(frames + 4, static_cast<uint32_t>(end - listType)) &&
                        writeField(4, static_cast<uint32_t>(fileEnd - static_cast<off_t>(kChunkHead))) &&
                        fsync(file) == 0;
  return finished ? std::optional(count) : std::nullopt;
}

/// Whether an MP4 file holds the index that players find its frames by, whole. The encoder writes it last, so one
/// that could not finish its file has none, and the frames in it cannot be played.
bool HasWholeMp4Index(const QString& path) {
  constexpr qint64 kBoxHead = 8;        ///< its size and type
  constexpr qint64 kLargeBoxHead = 16;  ///< and a size of 64 bits
  constexpr uint32_t kLargeSize = 1;
  constexpr uint32_t kToTheEnd = 0;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 fileSize = file.size();
  for (qint64 at = 0; at + kBoxHead <= fileSize;) {
    uint8_t head[kLargeBoxHead];
    if (!file.seek(at) || file.read(reinterpret_cast<char*>(head), kBoxHead) != kBoxHead) return false;
    const uint32_t size = orvex::LoadBe<uint32_t>(head);
    qint64 length = size;
    if (size == kLargeSize) {
      if (file.read(reinterpret_cast<char*>(head + kBoxHead), kBoxHead) != kBoxHead) return false;
      const auto large = orvex::LoadBe<uint64_t>(head + kBoxHead);
      if (large > static_cast<uint64_t>(fileSize)) return false;
      length = static_cast<qint64>(large);
    } else if (size == kToTheEnd) {
      length = fileSize - at;
    }
    if (length < kBoxHead || at + length > fileSize) return false;
    if (IsChunk(head + 4, "moov")) return true;
    at += length;
  }
  return false;
}

class SerVideoWriter final : public VideoWriter {
 public:
  QString Open(const QString& path, const VideoFormat& format) {
    const FileStatus status = writer_.Create(path, {.size = format.size, .format = format.format});
    return status ? QString() : Tr("ids_capnotstarted", QDir::toNativeSeparators(path), status.Text());
  }
  QString Append(const ImageDib& frame) override {
    const FileStatus status = writer_.Append(frame);
    return status ? QString() : status.Text();
  }
  QString Finish() override {
    const FileStatus status = writer_.Finish();
    return status ? QString() : status.Text();
  }
  int64_t Frames() const override { return writer_.FrameCount(); }
  int64_t Bytes() const override { return writer_.BytesWritten(); }

 private:
  SerWriter writer_;
};

/// Feeds plain pictures to the encoder program through a pipe. Its arguments go to it as they are, never through a
/// shell, so no file name can change what it does.
class EncoderVideoWriter final : public VideoWriter {
 public:
  ~EncoderVideoWriter() override { static_cast<void>(Finish()); }

  QString Open(int container, const QString& path, const VideoFormat& format, Replace replace) {
    // A path that exists is refused here, unless it is to be replaced: the encoder writes over what it is given.
    if (QFileInfo::exists(path) && replace == Replace::No) return Tr("ids_capexists", path);
    if (!QFileInfo(path).absoluteDir().exists()) return Tr("ids_capnofolder", QFileInfo(path).absolutePath());
    // A file that is replaced stays as it was until the encoder has ended well: a full disk or a crash midway must
    // not cost the user both recordings.
    QString output = path;
    if (QFileInfo::exists(path)) {
      // Found out now, rather than after a night of frames that then could not take its place.
      const QFileInfo target(path);
      if (!target.isFile() || !target.permission(QFileDevice::WriteOwner)) return Tr("ids_capreadonly", path);
      replacement_.emplace(ToStdPath(path));
      output = QFile::decodeName(replacement_->TemporaryPath().c_str());
    }
    // The file is made here, empty, for the encoder to write over: another copy of the program that records under
    // this name meanwhile finds it taken, and this one never finishes or removes a file that another one made.
    if (!orvex::OpenFile(ToStdPath(output), "wbx")) {
      const FileStatus status = FileStatus::FromErrno();
      if (status.code == std::errc::file_exists) return Tr("ids_capexists", path);
      return Tr("ids_capnotstarted", QDir::toNativeSeparators(path), status.Text());
    }
    // Until the encoder runs, the file is ours to take away again; one that replaces goes with its replacement.
    const auto giveUp = [this, &output](const QString& failure) {
      if (!replacement_) QFile::remove(output);
      return failure;
    };
    size_ = format.size;
    isAvi_ = static_cast<Container>(container) == Container::Avi;
    row_ = static_cast<size_t>(size_.width()) * 3;
    const QString size = QString("%1x%2").arg(size_.width()).arg(size_.height());
    // Without "-xerror" the encoder ends with success when the end of the file cannot be written, as on a full disk.
    QStringList arguments = {
        "ffmpeg", "-nostdin", "-xerror",   "-hide_banner", "-loglevel",
        "error",  "-y",       "-f",        "rawvideo",     "-pix_fmt",
        "bgr24",  "-s",       size,        "-framerate",   QString::number(format.frameRate, 'f', 3),
        "-i",     "pipe:0",   "-fps_mode", "passthrough"};
    if (static_cast<Container>(container) == Container::Mp4) {
      arguments += {"-vf",       "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                    "-c:v",      "libx264",
                    "-preset",   "veryfast",
                    "-pix_fmt",  "yuv420p",
                    "-movflags", "+faststart"};
      if (format.bitratePercent > 0) {
        const double bits = static_cast<double>(size_.width()) * size_.height() * format.frameRate *
                            kDefaultBitsPerPixel * format.bitratePercent / 100;
        arguments += {"-b:v", QString::number(static_cast<qint64>(std::max(bits, kMinimumBitrate)))};
      }
    } else if (format.quality <= 0) {
      arguments += {"-c:v", "rawvideo"};
    } else {
      const int scale =
          std::clamp(kBestScale + (100 - format.quality) * (kWorstScale - kBestScale) / (100 - kLowestQuality),
                     kBestScale, kWorstScale);
      arguments += {"-c:v", "mjpeg", "-q:v", QString::number(scale), "-pix_fmt", "yuvj444p"};
    }
    arguments += {"-f", static_cast<Container>(container) == Container::Mp4 ? "mp4" : "avi", output};

    std::vector<QByteArray> bytes;
    bytes.reserve(arguments.size());
    for (const QString& argument : arguments) bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    argv.reserve(bytes.size() + 1);
    for (QByteArray& argument : bytes) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return giveUp(FileStatus::FromErrno().Text());
    // A failed encoder must come back as an error from `write`, not end the program.
    signal(SIGPIPE, SIG_IGN);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    const int spawned = posix_spawnp(&process_, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    if (spawned != 0) {
      close(pipeEnds[1]);
      return giveUp(FileStatus::FromCode(std::error_code(spawned, std::generic_category())).Text());
    }
    input_ = pipeEnds[1];
    path_ = path;
    output_ = output;
    return {};
  }

  QString Append(const ImageDib& frame) override {
    if (input_ < 0) return Tr("ids_capstopped");
    if (QSize(frame.Width(), frame.Height()) != size_ || frame.Format().bitCount != 24) {
      return Tr("ids_capotherframe");
    }
    for (int y = 0; y < frame.Height(); ++y) {
      if (!WriteAll(frame.Row(y), row_)) return Failure();
    }
    ++frames_;
    return {};
  }

  QString Finish() override {
    if (input_ < 0) return std::exchange(failure_, {});
    close(std::exchange(input_, -1));
    int status = 0;
    while (waitpid(process_, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      // A file of its own keeps the frames written, as far as the disk lets them be found, and they are those that
      // it counts: an MP4 file without its index has none that a player finds, though they are in it. One without a
      // whole frame, as when the encoder ended before it wrote one, goes, as a video that ends well before its first
      // frame does; one that was to replace another never takes its place, and so keeps none of them.
      if (replacement_) {
        frames_ = 0;
      } else {
        bool holdsNone = QFileInfo(output_).size() == 0;
        if (isAvi_) {
          if (const std::optional<uint32_t> kept = FinishOpenAvi(output_)) frames_ = *kept;
          holdsNone = holdsNone || frames_ == 0;
        } else if (!HasWholeMp4Index(output_)) {
          frames_ = 0;
        }
        if (holdsNone) {
          QFile::remove(output_);
          frames_ = 0;
        }
      }
      replacement_.reset();
      return Tr("ids_capencoderfailed", path_);
    }
    // A video that ended before its first frame would not play: it leaves no file, and the one it was to replace
    // stays as it was.
    if (frames_ == 0) {
      if (!replacement_) QFile::remove(output_);
      replacement_.reset();
      return std::exchange(failure_, {});
    }
    if (replacement_) {
      const std::error_code error = replacement_->Commit();
      replacement_.reset();
      if (error) {
        frames_ = 0;
        return Tr("ids_capencoderfailed", path_) + '\n' + FileStatus::FromCode(error).Text();
      }
      output_ = path_;
    }
    return std::exchange(failure_, {});
  }

  int64_t Frames() const override { return frames_; }
  int64_t Bytes() const override { return QFileInfo(output_).size(); }

 private:
  bool WriteAll(const uint8_t* data, size_t size) {
    while (size > 0) {
      const ssize_t written = write(input_, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      data += written;
      size -= static_cast<size_t>(written);
    }
    return true;
  }

  QString Failure() {
    // The encoder ends when it cannot write, most often for a full disk; what it wrote so far stays playable.
    failure_ = Finish();
    if (failure_.isEmpty()) failure_ = Tr("ids_capencoderfailed", path_);
    return failure_;
  }

  QSize size_{};
  size_t row_ = 0;
  pid_t process_ = -1;
  int input_ = -1;
  QString path_;
  QString output_;  ///< beside `path_` while it replaces a file
  std::optional<orvex::AtomicFile> replacement_;
  bool isAvi_ = false;
  QString failure_;
  int64_t frames_ = 0;
};

}  // namespace

bool CanWrite(int container, const VideoFormat& format) {
  if (static_cast<Container>(container) == Container::Ser || container < 0 || container > 2) {
    return SerWriter::CanRecord(format.size, format.format);
  }
  return format.format.bitCount == 24 && format.format.bayer == BayerCode::None && !format.size.isEmpty();
}

QString RefusalText(int container, const VideoFormat& format) {
  const std::optional<ImageForm> form = format.format.Form();
  const bool deepColour = form == ImageForm::DeepColour;
  if (ContainerExtension(container) != "ser") return Tr(deepColour ? "ids_capnotdeep" : "ids_capnotcolour");
  if (deepColour) return Tr("ids_capserdeep");
  // Raw and grey frames of a side that the file cannot hold, as a small region binned gives.
  if (form == ImageForm::Raw || form == ImageForm::DeepGrey ||
      (form == ImageForm::Palette && format.format.bitCount == 8)) {
    return Tr("ids_capsersize", format.size.width(), format.size.height());
  }
  return Tr("ids_capsernotraw");
}

namespace {

std::unique_ptr<VideoWriter> Create(int container, const QString& path, const VideoFormat& format, QString& error,
                                    Replace replace) {
  if (!CanWrite(container, format)) {
    error = RefusalText(container, format);
    return nullptr;
  }
  if (ContainerExtension(container) == "ser") {
    auto writer = std::make_unique<SerVideoWriter>();
    error = writer->Open(path, format);
    if (!error.isEmpty()) return nullptr;
    return writer;
  }
  auto writer = std::make_unique<EncoderVideoWriter>();
  error = writer->Open(container, path, format, replace);
  if (!error.isEmpty()) return nullptr;
  return writer;
}

}  // namespace

std::unique_ptr<VideoWriter> CreateVideoWriter(int container, const QString& path, const VideoFormat& format,
                                               QString& error) {
  return Create(container, path, format, error, Replace::No);
}

std::unique_ptr<VideoWriter> CreateReplacingVideoWriter(int container, const QString& path, const VideoFormat& format,
                                                        QString& error) {
  return Create(container, path, format, error, Replace::Yes);
}

}  // namespace skylarq::capture
