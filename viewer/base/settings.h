#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>

#include "viewer/base/settings_store.h"

namespace skylarq {

/// One row of the settings table: a key, its type, its default and, for numbers and enumerations, its limits.
///
/// A feature declares its rows once, in its own folder:
///
///     inline const Setting<int> kMaxRecentFiles{"Settings/MaxRecentFiles", 4, 0, 16};
///
/// `T` is bool, an integer, an enumeration, double, QString or QByteArray. A stored value that is not of the type
/// reads as the default, and one outside the limits as the nearer limit.
template <typename T>
class Setting {
 public:
  explicit Setting(QString key, T fallback = {}) : key_(std::move(key)), default_(std::move(fallback)) {}
  Setting(QString key, T fallback, T minimum, T maximum)
      : key_(std::move(key)), default_(fallback), minimum_(minimum), maximum_(maximum) {}

  const QString& Key() const { return key_; }
  const T& Default() const { return default_; }
  const std::optional<T>& Minimum() const { return minimum_; }
  const std::optional<T>& Maximum() const { return maximum_; }

  T Get() const { return GetOr(default_); }
  /// For the few values whose default depends on the OEM file or on the camera.
  T GetOr(const T& fallback) const { return Limit(Decode(SettingsStore::Current().Value(key_)).value_or(fallback)); }
  bool IsStored() const { return SettingsStore::Current().Value(key_).isValid(); }

  void Set(const T& value) const { SettingsStore::Current().SetValue(key_, Encode(Limit(value))); }
  void Reset() const { SettingsStore::Current().Remove(key_); }

  /// Calls `changed` on the thread of `context` after each change, for as long as `context` lives.
  void OnChange(const QObject* context, std::function<void()> changed) const {
    QObject::connect(&SettingsStore::Current(), &SettingsStore::Changed, context,
                     [key = key_, changed = std::move(changed)](const QString& changedKey) {
                       if (changedKey.compare(key, Qt::CaseInsensitive) == 0) changed();
                     });
  }

 private:
  static constexpr bool kIsWhole = std::is_integral_v<T> || std::is_enum_v<T>;

  T Limit(const T& value) const { return minimum_ ? std::clamp(value, *minimum_, *maximum_) : value; }

  static QVariant Encode(const T& value) {
    if constexpr (kIsWhole) {
      return QString::number(static_cast<qlonglong>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
      return QString::number(value, 'g', QLocale::FloatingPointShortest);
    } else {
      return value;
    }
  }

  std::optional<T> Decode(const QVariant& stored) const {
    if (!stored.isValid()) return std::nullopt;
    bool ok = false;
    if constexpr (kIsWhole) {
      qlonglong number = stored.toString().toLongLong(&ok);
      // Limit before narrowing, or a huge number could wrap into the range.
      if (minimum_) number = std::clamp(number, static_cast<qlonglong>(*minimum_), static_cast<qlonglong>(*maximum_));
      return ok ? std::optional(static_cast<T>(number)) : std::nullopt;
    } else if constexpr (std::is_floating_point_v<T>) {
      const double number = stored.toString().toDouble(&ok);
      return ok && std::isfinite(number) ? std::optional<T>(number) : std::nullopt;
    } else {
      return stored.value<T>();
    }
  }

  QString key_;
  T default_;
  std::optional<T> minimum_;
  std::optional<T> maximum_;
};

/// Keeps a value that a dialog or page showed only where the user changed it from what it showed: one left alone may
/// have been saved meanwhile by another copy of the program, or not be stored at all and follow its default.
template <typename T>
void KeepChanged(const Setting<T>& setting, const std::type_identity_t<T>& shown, const std::type_identity_t<T>& now) {
  if (now != shown) setting.Set(now);
}

}  // namespace skylarq
