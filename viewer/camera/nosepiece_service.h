#pragma once

#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

#include "viewer/camera/nosepiece.h"

namespace skylarq {
class CurrentMagnification;
class Shell;
}  // namespace skylarq

namespace skylarq::camera {

/// The serial line of a motorised nosepiece, on the user-interface thread. One command waits at most: a query gives
/// way to whatever waits, a move takes the place of whatever waits, and it goes out once the port has written the
/// last one.
class NosepieceLink : public QObject {
  Q_OBJECT

 public:
  explicit NosepieceLink(QObject* parent = nullptr);

  /// An empty text, or why the port did not open.
  QString Open(const QString& port, NosepieceProtocol protocol);
  void Close();
  bool IsOpen() const { return port_.isOpen(); }

  void Query();
  void Move(int index);

 signals:
  void PositionReported(int index);
  /// The port went away or refused to write: it is closed.
  void Failed(const QString& reason);

 private:
  void Send(const QByteArray& command, bool replace);
  void WriteWhenIdle();
  void OnReadable();
  void OnError(QSerialPort::SerialPortError error);

  QSerialPort port_;
  NosepieceProtocol protocol_ = NosepieceProtocol::None;
  NosepieceReplies replies_{NosepieceProtocol::None};
  QByteArray waiting_;
  QTimer poll_;
};

/// The nosepiece that the user defined, whether a camera is open or not: its definition and file, the objective in
/// use, and the line to a motorised one, which opens again by itself when the nosepiece comes back.
class Nosepiece : public QObject {
  Q_OBJECT

 public:
  explicit Nosepiece(Shell& shell);
  /// Where the definition is kept; the settings' folder unless a test says otherwise.
  Nosepiece(Shell& shell, QString path);
  /// The lists of magnifications no longer offer the objectives.
  ~Nosepiece() override;

  const NosepieceDefinition& Definition() const { return definition_; }
  /// Takes a new definition: saves it and opens its line anew. False, with the reason said, when it was not saved.
  bool Apply(NosepieceDefinition definition);
  /// Stores the calibration of an objective, as the calibration by a drawn line gives it.
  bool Calibrate(int index, double resolution, const QString& unit);

  /// The objective in use, or -1.
  int Current() const { return current_; }
  bool IsLinked() const { return link_.IsOpen(); }
  /// Turns a motorised nosepiece to the objective; the objective is in use once the nosepiece says it got there.
  void MoveTo(int index);
  /// For an objective chosen by hand, as the magnification list does for a manual nosepiece.
  void SetCurrent(int index);

  /// The definition is open in its dialog, whose copy replaces it on OK: the objective in use is not calibrated
  /// meanwhile, since that copy would undo it.
  void SetEditing(bool editing);
  bool IsEditing() const { return editing_; }

 signals:
  void DefinitionChanged();
  void CurrentChanged(int index);
  void LinkChanged();
  void EditingChanged();
  /// An objective of the definition was calibrated.
  void Calibrated(int index);

 private:
  void OpenLink(bool sayWhy);
  /// Writes the definition to its file, and says so when it could not.
  bool Save();
  void Publish();

  Shell& shell_;
  QPointer<CurrentMagnification> magnification_;
  QString path_;
  NosepieceDefinition definition_;
  int current_ = -1;
  NosepieceLink link_;
  QTimer retry_;
  bool editing_ = false;
  bool unsaved_ = false;  ///< the definition in use is not the one in its file
  bool warned_ = false;   ///< since the line last worked, so that a nosepiece that stays away is named once
};

}  // namespace skylarq::camera
