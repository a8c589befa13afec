#pragma once

#include <QDialog>

#include "viewer/base/oem_config.h"
#include "viewer/base/settings.h"

namespace skylarq {

/// The switches of the composite's "Options". Their defaults follow the edition: on where the company is the one
/// whose users asked for them, off elsewhere.
struct CompositeSwitch {
  Setting<bool> setting;
  const char* text;

  bool Get() const { return setting.GetOr(Oem().company == QStringLiteral("Velmir")); }
};

inline const CompositeSwitch kSkipDisabled{Setting<bool>{"ColorComposite/skip"}, "ids_compositeskip"};
inline const CompositeSwitch kExportAdded{Setting<bool>{"ColorComposite/export"}, "ids_compositeexportadded"};
inline const CompositeSwitch kCloseAfterQuickSave{Setting<bool>{"ColorComposite/close"}, "ids_compositeclose"};
inline const CompositeSwitch kKeepLiveActive{Setting<bool>{"ColorComposite/focus"}, "ids_compositefocus"};
/// Whether a channel's stored exposure is given to the camera when the channel is next.
inline const Setting<bool> kApplyExposure{"ColorComposite/expo", true};

/// Four check boxes; OK writes them, Cancel nothing.
class CompositeOptionsDialog : public QDialog {
 public:
  explicit CompositeOptionsDialog(QWidget* parent);
};

}  // namespace skylarq
