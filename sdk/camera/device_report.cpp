/*
 * Writes a description of an opened camera to the log, for diagnosis. `LogDeviceInfo` is the
 * entry: it returns at once unless debug lines are enabled, otherwise it reads the capabilities
 * once and runs the sections in a fixed order. Facts come from the static model, from that
 * capability set, and from queries to the device or the public camera interface. The small helpers
 * at the top give the lines a common form, and a missing feature is normally printed as "na"
 * instead of being left out.
 */
#include "sdk/camera/device_report.h"

#include <array>
#include <string>

#include "sdk/base/log.h"

namespace orvex {
namespace {

constexpr char kLog[] = "log";

using Text = std::array<char, 256>;

const char* YesNo(bool yes) { return yes ? "yes" : "no"; }
const char* Where(bool inDevice) { return inDevice ? "hardware" : "software"; }

// Also the fallback of `LogDefault` and `LogRange`, so that a missing feature reads the same
// whichever helper reports it.
void LogSupport(const char* feature, bool supported) {
  log_named(kLog, "%s, %s", feature, supported ? "support" : "na");
}

// `value` is ignored without support: "denoise" with 3 prints "denoise, def = 3" or "denoise, na".
// A bool argument prints as 0 or 1.
void LogDefault(const char* feature, bool supported, unsigned value) {
  if (supported) {
    log_named(kLog, "%s, def = %u", feature, value);
  } else {
    LogSupport(feature, false);
  }
}

// With a maximum of 5 and a default of 1, "fan" prints "fan, max = 5, def = 1"; without support
// both numbers are ignored.
void LogRange(const char* feature, bool supported, unsigned maximum, unsigned value) {
  if (supported) {
    log_named(kLog, "%s, max = %u, def = %u", feature, maximum, value);
  } else {
    LogSupport(feature, false);
  }
}

// A failed query still gets its line, with the result code in place of the text, so the log shows
// that the version was asked for. The buffer starts zeroed and is thus a valid empty string before
// the query.
void LogVersion(ICam& camera, const char* label, const char* name) {
  Text text{};
  if (const HRESULT result = camera.query_Name(name, text.data(), 0); FAILED(result)) {
    log_named(kLog, "%s, hr = 0x%08x", label, result);
  } else {
    log_named(kLog, "%s = %s", label, text.data());
  }
}

// Unlike `LogVersion`, leaves no trace of a failed query; meant for facts that many cameras may
// lack.
void LogIfKnown(ICam& camera, const char* label, const char* name) {
  Text text{};
  if (SUCCEEDED(camera.query_Name(name, text.data(), 0))) log_named(kLog, "%s = %s", label, text.data());
}

void LogIdentity(CameraCore& camera) {
  const Model& model = camera.model;
  log_named(kLog, "sensor = %s", model.IsMono() ? "mono" : "color");
  log_named(kLog, "physical pixel size = (%.3f, %.3f)(um)", double{model.pixelSizeX}, double{model.pixelSizeY});
  log_named(kLog, "preview = %u, still = %u", model.previewCount, model.stillCount);
  // No buffer is passed because the answer is the return value itself.
  log_named(kLog, "revision = %d", camera.device.bQueryName("revision", nullptr, 0));
  if (const std::string serial = camera.pipeline.SerialNumber(); !serial.empty()) {
    log_named(kLog, "sn = %s", serial.c_str());
  }
  LogIfKnown(camera.self, "production date", "productiondate");
  LogVersion(camera.self, "hwver", "hwversion");
  LogVersion(camera.self, "fwver", "fwversion");
  LogVersion(camera.self, "fpgaver", "fpgaversion");

  // Asked only of devices that have the capability. A failure prints its code, so it cannot be
  // mistaken for an id of 0.
  if (camera.device.Supports(Capability::OemId)) {
    uint32_t id = 0;
    if (const HRESULT result = camera.device.bQueryName("oemid", &id, sizeof id); FAILED(result)) {
      log_named(kLog, "oemid, hr = 0x%08x", result);
    } else {
      log_named(kLog, "oemid = %u", id);
    }
  }
  log_named(kLog, "res, def = %hhu", model.defres);
  // A model code that `ToPixelFormat` does not recognise is printed under the name of Raw8.
  log_named(kLog, "pixel format, def = %s",
            PixelFormatName(ToPixelFormat(model.defpixelformat).value_or(PixelFormat::Raw8)));
  log_named(kLog, "max bitdepth = %hhu", model.maxBitDepth);
  log_named(kLog, "autoexpostep = %u", model.autoexpostep);
  log_named(kLog, "qelvo = %s", YesNo(model.Has(ModelFlag::Qelvo)));
}

// Without any trigger a single "na" line stands for the whole section.
void LogTriggers(const Model& model, Capabilities caps) {
  if (!model.Has(ModelFlag::AnyTrigger)) return LogSupport("trigger", false);

  const bool external = model.Has(ModelFlag::TriggerExternal);
  // Each kind brings its own separator, and the last word is always present: software and external
  // without the single flag give "trigger = software, external, multiple".
  log_named(kLog, "trigger = %s%s%s", model.Has(ModelFlag::TriggerSoftware) ? "software, " : "",
            external ? "external, " : "", model.Has(ModelFlag::TriggerSingle) ? "single" : "multiple");
  LogSupport("loop trigger", caps.Has(Capability::LoopTrigger));
  // The I/O lines, mixed trigger and UART are reported only for models with an external trigger.
  if (!external) return;
  log_named(kLog, "ioctrol = %u", model.ioLineCount);
  LogSupport("triggermix", caps.Has(Capability::TriggerMix));
  LogSupport("uart", caps.Has(Capability::Uart));
}

// "hardware" means that the camera does the work, "software" that the host does.
void LogProcessing(const Model& model, Cam& device, Capabilities caps) {
  log_named(kLog, "ddr = %s", YesNo(model.Has(ModelFlag::Ddr)));
  if (model.Has(ModelFlag::PreciseFrameRate)) {
    log_named(kLog, "precise frame rate");
  } else {
    // Support is passed as true because a model without precise frame rate is taken to have speed
    // levels.
    LogRange("speed", true, model.maxSpeed, model.defspeed);
  }
  log_named(kLog, "roi = %s", Where(model.Has(ModelFlag::HardwareRoi)));
  log_named(kLog, "roin = %hu", model.roin);
  log_named(kLog, "isp = %s", Where(model.Has(ModelFlag::Isp)));
  log_named(kLog, "ae = %s", Where(caps.Has(Capability::AutoExposure)));
  // Prints twice the number of entries, so a list of 3 gives 6; the cast matches the size to `%u`.
  log_named(kLog, "isp offset = %u", static_cast<unsigned>(2 * device.bIspOffset().size()));
  // Having the ISP is not enough: `HostLut` moves the table to the host even then.
  log_named(kLog, "lut = %s", Where(model.Has(ModelFlag::Isp) && !caps.Has(Capability::HostLut)));
  log_named(kLog, "usm = %s, def = %hu", Where(caps.Has(Capability::Sharpen)), model.defusm);
  LogDefault("black level", model.Has(ModelFlag::BlackLevel), model.blackLevel);
  LogDefault("denoise", caps.Has(Capability::Denoise), model.defdenoise);
  // The HDR flag selects the label, while the support test takes both gain flags together, so one
  // line covers either kind.
  LogDefault(model.Has(ModelFlag::ConversionGainHdr) ? "cghdr" : "cg",
             model.Has(ModelFlag::ConversionGainHdr | ModelFlag::ConversionGain), model.defcg);
}

void LogSensorModes(const Model& model, Capabilities caps) {
  log_named(kLog, "reload, %s", caps.Has(Capability::Reload) ? "support" : "no");
  // `LogTriggers` prints this too, but returns before it on a model without triggers; here it
  // appears for every model.
  LogSupport("loop trigger", caps.Has(Capability::LoopTrigger));
  LogSupport("sequencer", caps.Has(Capability::Sequencer));
  LogSupport("sequencer expotime precise", caps.Has(Capability::PreciseSequencerTime));
  LogSupport("hw percent", caps.Has(Capability::HwPercent));
  LogDefault("anti shutter", caps.Has(Capability::AntiShutter), model.defAntiShutter);
  LogSupport("delay", caps.Has(Capability::Delay));
  LogSupport("global reset", caps.Has(Capability::GlobalReset));
  // The comparison reduces the stored default to 0 or 1, so the line shows on or off, not a level.
  LogDefault("low noise", model.Has(ModelFlag::LowNoise), model.deflownoise != 0);
  LogDefault("low power", caps.Has(Capability::LowPower), model.deflowpower != 0);
  LogDefault("readout", caps.Has(Capability::Readout), model.defReadout);
  // Three defaults do not fit `LogDefault`, so the supported case has its own format and only the
  // "na" case uses the helper.
  if (caps.Has(Capability::HdrKb)) {
    log_named(kLog, "hdrkb, def = %hu, %hu, %hu", model.hdrK, model.hdrB, model.hdrThreshold);
  } else {
    LogSupport("hdrkb", false);
  }
  LogSupport("hwdefect", caps.Has(Capability::HwDefect));
  LogSupport("hwfpnc", caps.Has(Capability::HwFpnc));
  LogSupport("expo active mode", caps.Has(Capability::ExpoActiveMode));
  // Either capability is enough here. `ResetSeqTimestamp` also has a line of its own below, which
  // tells the two cases apart.
  LogSupport("mode seq timestamp", caps.Has(Capability::ResetSeqTimestamp) || caps.Has(Capability::ModeSeqTimestamp));
  LogSupport("timed trigger", caps.Has(Capability::TimedTrigger));
  LogDefault("cds", caps.Has(Capability::Cds), model.defCDS);
  const bool highFullwell = model.Has(ModelFlag::HighFullwell);
  // The label depends on support as well: the line starts with "high fullwellds, def =" when
  // supported and is "high fullwell, na" otherwise. Anyone searching the log needs both spellings.
  LogDefault(highFullwell ? "high fullwellds" : "high fullwell", highFullwell, model.defhighfullwell != 0);
  // No flag exists for this in the call: a maximum of 0 is what marks the feature as missing.
  LogRange("anti blooming", model.maxAntiBlooming != 0, model.maxAntiBlooming, model.defAntiBlooming);
  log_named(kLog, "dynamic defect, %s", Where(caps.Has(Capability::DynamicDefect)));
  LogSupport("zero offset", caps.Has(Capability::ZeroOffset));
  LogSupport("tail light", caps.Has(Capability::TailLight));
  LogSupport("reset seq timestamp", caps.Has(Capability::ResetSeqTimestamp));
  LogSupport("trigger cancel mode", caps.Has(Capability::TriggerCancelMode));
  LogSupport("mechanical shutter", caps.Has(Capability::MechanicalShutter));
  LogSupport("uptime", caps.Has(Capability::Uptime));
  LogSupport("bit range", caps.Has(Capability::BitRange));
}

void LogLanes(const Model& model, Cam& device) {
  std::string lanes;
  // The comma goes before every entry but the first, so 1, 2 and 4 become "1,2,4".
  // `std::to_string` turns the `uint8_t` into digits; appended directly it would be taken as a
  // character.
  for (const uint8_t count : device.bLaneList()) lanes += (lanes.empty() ? "" : ",") + std::to_string(count);
  // An empty list means that there is no lane setting to report.
  if (lanes.empty()) return LogSupport("lane", false);
  log_named(kLog, "lane, %s, def = %hhu", lanes.c_str(), model.deflane);
}

void LogCooling(const Model& model) {
  LogRange("fan", model.Has(ModelFlag::Fan), model.maxFanSpeed, model.deffanspeed);
  if (model.Has(ModelFlag::Tec)) {
    log_named(kLog, "tec, def = %s", model.deftec ? "on" : "off");
    // Printed as signed numbers, so a target below zero stays readable.
    log_named(kLog, "tectarget, range = [%d, %d], def = %d", model.tecTargetMin, model.tecTargetMax,
              model.tecTargetDefault);
  } else {
    LogSupport("tec", false);
  }
  LogRange("heat", model.Has(ModelFlag::Heat), model.heatMax, model.heatDefault);
}

// The first matching flag wins, so the order decides for a model that carries several: with both
// `Usb32` and `Usb30` it is "USB3.2". A model with none of the flags is reported as USB2.0.
const char* UsbLinkName(const Model& model) {
  if (model.Has(ModelFlag::Usb32)) return "USB3.2";
  if (model.Has(ModelFlag::Usb32OverUsb30)) return "USB3.2 over USB3.0";
  if (model.Has(ModelFlag::Usb30)) return "USB3.0";
  return model.Has(ModelFlag::Usb30OverUsb20) ? "USB3.0 over USB2.0" : "USB2.0";
}

// Cameras that are neither USB nor behind a grabber get no line here.
void LogTransport(CameraCore& camera) {
  if (camera.model.IsUsb()) {
    // Only a positive answer counts as yes; zero and negative results both read as no.
    log_named(kLog, "2630 = %s", BoolText(camera.self.query_Capability("is2630") > 0));
    log_named(kLog, "%s", UsbLinkName(camera.model));
  } else if (camera.model.IsGrabber() && camera.device.bQueryName("ctipath", nullptr, 0) == 1) {
    LogIfKnown(camera.self, "tltype", "tltype");
    LogIfKnown(camera.self, "vendor", "vendor");
  }
}

}  // namespace

// The flag is tested before anything else, so with debug lines off the device is not queried at
// all. `camera.self` must already answer calls, since the identity and transport sections use it.
void LogDeviceInfo(CameraCore& camera) {
  if (!HasPrivateFlag(PrivateFlag::kDebugLines)) return;
  const Capabilities caps = camera.device.bQueryCaps();
  LogIdentity(camera);
  LogTriggers(camera.model, caps);
  LogProcessing(camera.model, camera.device, caps);
  LogSensorModes(camera.model, caps);
  LogLanes(camera.model, camera.device);
  LogCooling(camera.model);
  LogTransport(camera);
}

}  // namespace orvex
