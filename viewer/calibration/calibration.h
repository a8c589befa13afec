#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>

namespace skylarq {

/// A resolution, in pixels per metre, counts as a calibration from this value on.
inline constexpr double kMinResolution = std::numeric_limits<double>::epsilon();

/// The objective or magnification in use. Whoever owns those tables publishes the choice here, and live video and
/// captures take their scale from it. One instance lives in the shell: `shell.Service<CurrentMagnification>()`.
class CurrentMagnification : public QObject {
  Q_OBJECT

 public:
  /// An empty name means that none is chosen.
  void Set(const QString& name, double resolution);

  const QString& GetMagnificationName() const { return name_; }

  /// The objectives of a microscope's nosepiece, which the lists of magnifications offer before their own entries.
  struct Objectives {
    QStringList names;
    QStringList units;  ///< the symbol of the unit each was calibrated in, empty when none
    int current = -1;   ///< the one in use, or -1 while a magnification of the table is
    /// An objective of the nosepiece calibrates, rather than the table's magnification.
    bool InUse() const { return current >= 0 && current < names.size(); }
    /// Makes an objective the one in use, or none with -1.
    std::function<void(int)> choose;
    /// Keeps the calibration of an objective: pixels per metre, and the symbol of the unit it was made in.
    std::function<void(int, double, const QString&)> calibrate;
  };
  /// Whoever owns the nosepiece says so here.
  void SetObjectives(Objectives objectives);
  const Objectives& GetObjectives() const { return objectives_; }
  /// Pixels per metre of a capture sampled at `multiplier / divisor` of the full sensor; 0 when not calibrated.
  double GetPixelResolution(int divisor = 1, int multiplier = 1) const;

 signals:
  void Changed();
  void ObjectivesChanged();

 private:
  QString name_;
  double resolution_ = 0;
  Objectives objectives_;
};

}  // namespace skylarq
