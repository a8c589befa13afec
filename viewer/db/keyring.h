#pragma once

#include <QString>
#include <optional>

namespace skylarq {

// The desktop's keyring. Where there is none, nothing is stored, and nothing is ever written anywhere else.
std::optional<QString> ReadSecret(const QString& key);
// False when the secret could not be kept.
bool WriteSecret(const QString& key, const QString& secret);
// Takes a secret out of the keyring; true when none is kept there now.
bool ForgetSecret(const QString& key);

}  // namespace skylarq
