#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QMenu;

namespace skylarq::camera {

class CameraPane;

/// One reading of the sensor's temperature.
struct TemperatureSample {
  QDateTime time;
  int tenths = 0;  ///< of a degree Celsius
};

/// The log as CSV: one line per sample, `"20260105T09:03:07", -5.2`, without a header.
QByteArray TemperatureCsv(const std::vector<TemperatureSample>& samples);

/// An EEPROM address typed as hexadecimal ("0x1F") or decimal ("31"); nothing when anything is left over.
std::optional<uint32_t> ParseAddress(const QString& text);

/// A dotted IPv4 address, first octet in the most significant byte; 0 for an empty text, nothing for a bad one.
std::optional<uint32_t> ParseIpv4(const QString& text);
QString Ipv4Text(uint32_t address);

/// A camera's name may not hold the characters that a file name cannot.
bool IsValidCameraName(const QString& name);

/// Adds the camera's commands and the folding of every group to a menu of the pane.
void AddPaneCommands(QMenu& menu, CameraPane& pane, const std::vector<TemperatureSample>& temperatures);

}  // namespace skylarq::camera
