/*
 * Keeps the serial line to the nosepiece open and makes the objective it reports the magnification
 * in use. Received bytes go through the reply parser to PositionReported, then to SetCurrent and
 * Publish, which hands names, units and callbacks to the shared CurrentMagnification. A choice
 * made there comes back through those callbacks and, for an electric nosepiece on an open line,
 * becomes a move command whose effect shows only when the nosepiece reports it. When the line
 * fails, the link closes itself and a timer tries again.
 */
#include "viewer/camera/nosepiece_service.h"

#include "viewer/base/oem_config.h"
#include "viewer/base/paths.h"
#include "viewer/base/settings.h"
#include "viewer/calibration/calibration.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

constexpr int kBaudRate = 115200;
/// The text protocol does not report a turn by itself.
constexpr int kTextPollMs = 500;
constexpr int kRetryMs = 1000;
const Setting<int> kCurrentObjective{"Settings/CurNose", -1};
constexpr const char* kFileExtension = ".jnose";

}  // namespace

NosepieceLink::NosepieceLink(QObject* parent) : QObject(parent) {
  connect(&port_, &QSerialPort::readyRead, this, &NosepieceLink::OnReadable);
  connect(&port_, &QSerialPort::bytesWritten, this, [this] { WriteWhenIdle(); });
  connect(&port_, &QSerialPort::errorOccurred, this, &NosepieceLink::OnError);
  poll_.setInterval(kTextPollMs);
  connect(&poll_, &QTimer::timeout, this, &NosepieceLink::Query);
}

// Returns an empty string on success, else the reason. The protocol must be stored before the
// first Query, which builds its command from it.
QString NosepieceLink::Open(const QString& port, NosepieceProtocol protocol) {
  Close();
  port_.setPortName(port);
  if (!port_.open(QIODevice::ReadWrite)) return port_.errorString();
  port_.setBaudRate(kBaudRate);
  port_.setDataBits(QSerialPort::Data8);
  port_.setParity(QSerialPort::NoParity);
  port_.setStopBits(QSerialPort::OneStop);
  port_.setFlowControl(QSerialPort::NoFlowControl);
  if (protocol != NosepieceProtocol::Text) port_.setBreakEnabled(false);
  protocol_ = protocol;
  replies_ = NosepieceReplies(protocol);
  Query();
  if (protocol == NosepieceProtocol::Text) poll_.start();
  return {};
}

void NosepieceLink::Close() {
  poll_.stop();
  waiting_.clear();
  // Half a reply from the old line must not join the first bytes of the next one.
  replies_.Clear();
  if (port_.isOpen()) port_.close();
}

void NosepieceLink::Query() { Send(NosepieceQuery(protocol_), false); }

void NosepieceLink::Move(int index) { Send(NosepieceMove(protocol_, index), true); }

// One command at most waits here. A move replaces it, while a query is dropped if the place is
// taken: with a query being written, clicks on objectives 2 and then 4 send only the move to 4,
// and a poll in between cannot displace it.
void NosepieceLink::Send(const QByteArray& command, bool replace) {
  if (!port_.isOpen() || command.isEmpty()) return;
  if (replace || waiting_.isEmpty()) waiting_ = command;
  WriteWhenIdle();
}

void NosepieceLink::WriteWhenIdle() {
  // While bytes are still going out the command stays in waiting_; bytesWritten calls this again.
  if (!port_.isOpen() || waiting_.isEmpty() || port_.bytesToWrite() > 0) return;
  if (port_.write(std::exchange(waiting_, {})) < 0) {
    const QString reason = port_.errorString();
    Close();
    emit Failed(reason);
  }
}

void NosepieceLink::OnReadable() {
  const NosepieceReplies::Found found = replies_.Feed(port_.readAll());
  for (const int index : found.positions) emit PositionReported(index);
  if (found.askAgain) Query();
}

void NosepieceLink::OnError(QSerialPort::SerialPortError error) {
  // A port that fails to open is not open here, so that failure is told by Open's result alone and
  // not by Failed as well.
  if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !port_.isOpen()) return;
  const QString reason = port_.errorString();
  Close();
  emit Failed(reason);
}

Nosepiece::Nosepiece(Shell& shell) : Nosepiece(shell, SettingsFilePath(kFileExtension)) {}

Nosepiece::Nosepiece(Shell& shell, QString path)
    : shell_(shell), magnification_(&shell.Service<CurrentMagnification>()), path_(std::move(path)) {
  // A motorised nosepiece belongs to microscopes.
  if (!AstronomyMode()) {
    const NosepieceLoad load = LoadNosepieceFile(path_, definition_);
    if (load.outcome == NosepieceLoad::Outcome::SetAside) {
      ShowWarning(Tr("ids_nosefilesetaside", path_, load.setAsideTo));
    } else if (load.outcome == NosepieceLoad::Outcome::Damaged) {
      ShowWarning(Tr("ids_nosefiledamaged", path_));
    } else if (load.outcome == NosepieceLoad::Outcome::Folder) {
      ShowWarning(Tr("ids_nosefilefolder", path_));
    }
  }
  // Needs the definition loaded, since the count bounds the index: a stored 7 with five objectives
  // becomes 0, and -1 stays -1.
  current_ = ClampNosepieceIndex(kCurrentObjective.Get(), static_cast<int>(definition_.positions.size()));
  connect(&link_, &NosepieceLink::PositionReported, this, &Nosepiece::SetCurrent);
  connect(&link_, &NosepieceLink::Failed, this, [this](const QString& reason) {
    emit LinkChanged();
    // One warning covers a whole run of failures; the silent retries leave warned_ set until the
    // line opens or a definition is applied.
    if (!std::exchange(warned_, true)) ShowWarning(Tr("ids_noseerr") + u'\n' + reason);
    retry_.start();
  });
  retry_.setInterval(kRetryMs);
  // Nothing announces a serial device that comes back, so it is looked for now and then.
  connect(&retry_, &QTimer::timeout, this, [this] { OpenLink(false); });
  connect(&shell_, &Shell::DevicesChanged, this, [this] {
    // OpenLink closes the line first, so a working one is left alone.
    if (!link_.IsOpen()) OpenLink(false);
  });
  connect(&shell_, &Shell::ShuttingDown, this, [this] { kCurrentObjective.Set(current_); });
  OpenLink(true);
  Publish();
}

Nosepiece::~Nosepiece() {
  // The published callbacks hold this object, so they are withdrawn before it goes.
  if (magnification_) magnification_->SetObjectives({});
}

void Nosepiece::OpenLink(bool sayWhy) {
  link_.Close();
  const NosepieceProtocol protocol = ProtocolOf(definition_.vendor);
  if (!definition_.IsComplete() || protocol == NosepieceProtocol::None) {
    // Without a complete definition and a known protocol there is nothing to retry.
    retry_.stop();
    return emit LinkChanged();
  }
  const QString failure = link_.Open(definition_.port, protocol);
  if (failure.isEmpty()) {
    retry_.stop();
    warned_ = false;
  } else {
    if (sayWhy && !std::exchange(warned_, true)) {
      ShowWarning(Tr("ids_noseerr") + u'\n' + Tr("ids_opencom", definition_.port) + u'\n' + failure);
    }
    retry_.start();
  }
  emit LinkChanged();
}

// The result tells only whether the file was written: a new definition is in force even when
// saving failed. A resolution that is no number makes the definition differ from itself, so
// applying it again saves and reopens the line.
bool Nosepiece::Apply(NosepieceDefinition definition) {
  NameUnnamedPositions(definition);
  if (definition.positions.size() > kMaxNosepiecePositions) definition.positions.resize(kMaxNosepiecePositions);
  // The same definition again is saved only when it is not yet: else a second OK would close as if saved.
  if (definition == definition_) return !unsaved_ || Save();
  definition_ = std::move(definition);
  // Publish indexes the positions with current_, so it must fit the new list first: 6 with four
  // objectives left becomes 0.
  current_ = ClampNosepieceIndex(current_, static_cast<int>(definition_.positions.size()));
  const bool saved = Save();
  emit DefinitionChanged();
  warned_ = false;
  OpenLink(true);
  Publish();
  return saved;
}

// The new resolution stays in use if saving fails, and unsaved_ then makes the next Apply write
// it. The line stays open throughout.
bool Nosepiece::Calibrate(int index, double resolution, const QString& unit) {
  if (index < 0 || index >= static_cast<int>(definition_.positions.size())) return false;
  definition_.positions[index].resolution = resolution;
  definition_.positions[index].unit = unit;
  const bool saved = Save();
  Publish();
  emit Calibrated(index);
  return saved;
}

bool Nosepiece::Save() {
  unsaved_ = !SaveNosepieceFile(path_, definition_);
  if (unsaved_) ShowError(Tr("ids_nosesavefail", path_));
  return !unsaved_;
}

void Nosepiece::MoveTo(int index) {
  if (definition_.electric && index >= 0 && index < static_cast<int>(definition_.positions.size())) {
    link_.Move(index);
  }
}

void Nosepiece::SetCurrent(int index) {
  // A nosepiece may report a place beyond the objectives described, such as index 5 of four; that
  // changes nothing.
  if (index < 0 || index >= static_cast<int>(definition_.positions.size())) return;
  if (index != current_) {
    current_ = index;
    Publish();
  }
  // Also when it is the same: whoever shows the mark shows it again.
  emit CurrentChanged(index);
}

void Nosepiece::SetEditing(bool editing) {
  // Repeated calls with the same value are silent, so the dialog may end editing both on finishing
  // and on destruction.
  if (std::exchange(editing_, editing) != editing) emit EditingChanged();
}

void Nosepiece::Publish() {
  if (!magnification_) return;
  CurrentMagnification& magnification = *magnification_;
  CurrentMagnification::Objectives objectives;
  if (definition_.IsComplete()) {
    for (const NosepiecePosition& objective : definition_.positions) {
      objectives.names << objective.name;
      objectives.units << objective.unit;
    }
    objectives.current = current_;
    objectives.choose = [this](int index) {
      if (index < 0) {
        current_ = -1;
        return Publish();
      }
      // A motorised nosepiece is in use at the objective once it says so; a manual one is taken at its word.
      if (definition_.electric && link_.IsOpen()) return MoveTo(index);
      // Also reached by an electric nosepiece whose line is closed, as no report could confirm the
      // choice.
      SetCurrent(index);
    };
    objectives.calibrate = [this](int index, double resolution, const QString& unit) {
      Calibrate(index, resolution, unit);
    };
  }
  magnification.SetObjectives(std::move(objectives));
  // With no objective in use, the magnification set before stays as it is.
  if (!definition_.IsComplete() || current_ < 0) return;
  const NosepiecePosition& objective = definition_.positions[current_];
  magnification.Set(objective.name, objective.resolution);
}

}  // namespace skylarq::camera
