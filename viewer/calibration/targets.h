#pragma once

#include <QStringList>

#include "viewer/calibration/digest_file.h"

namespace skylarq {

/// The targets offered when the user has kept none.
QStringList DefaultTargets();

/// A target file: its kind, the names each with its length, and the MD5 of all behind the kind.
QByteArray WriteTargetFile(const QStringList& targets);
/// A damaged file leaves `targets` as it was.
DigestFileStatus ReadTargetFile(QByteArrayView bytes, QStringList& targets);

}  // namespace skylarq
