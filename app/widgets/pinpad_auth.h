#pragma once
// The PIN pads that find an employee: the access pad for one app key (with the
// one-time-code fallback) and the server pad (any employee of the store).
#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "app/domain/access/auth_utils.h"
#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QWidget;

namespace kestrio {

class OneTimeCodeClient;

// Shows a prepared sheet over host's window and waits until it closes.
struct PinPadAccess {
  Json usersData;  // the users document's data
  auth_utils::CredentialMatcher codeMatch = auth_utils::plainCodeMatch;
  auth_utils::CredentialMatcher cardMatch = auth_utils::plainCardMatch;
  OneTimeCodeClient* otpClient = nullptr;  // none: no one-time-code fallback
  l10n::AppLocalizations texts;            // the one-time-code mode's language
};

inline const QString kOtpVerifiedMarker = QStringLiteral("__otp_verified__");

// The id of an employee authorised for appKey, kOtpVerifiedMarker after a one-time-code
// confirmation, or none when closed. Titled with the registry's name for the key.
QCoro::Task<std::optional<QString>> showPinPadDialog(QWidget* host, QString appKey, PinPadAccess access);

// The "Pin Server" pad: the id of the employee whose PIN or card it was, or none.
QCoro::Task<std::optional<QString>> showServerPinDialog(QWidget* host, PinPadAccess access);

// The server pad's lookups: the first EMPLOYEE record (document order) whose code or
// card matches; a missing `data` finds nobody, and so does a blank card.
std::optional<QString> findServerByPin(const Json& usersData, const QString& pin,
                                       const auth_utils::CredentialMatcher& match = auth_utils::plainCodeMatch);
std::optional<QString> findServerByCard(const Json& usersData, const QString& card,
                                        const auth_utils::CredentialMatcher& match = auth_utils::plainCardMatch);

}  // namespace kestrio
