#pragma once
// The access check and employee lookups over an open store: what a check reads of the
// store context, and PIN and card comparison against the users document's salted hashes.
#include <QString>

#include "app/domain/access/auth_utils.h"
#include "app/services/access/auth_manager.h"

namespace kestrio {

class StoreContext;

// The pinned and current server, the workflow and users data of the store.
AccessInputs accessInputsFor(const StoreContext& context);

// Hashes the typed PIN or swiped card once with the store's salt (the users document's
// "code_salt") and matches hashed entries by digest, entries still in clear by value.
auth_utils::CredentialMatcher storeCodeMatcher(const Json& usersDocument, const QString& given);
auth_utils::CredentialMatcher storeCardMatcher(const Json& usersDocument, const QString& given);
// The same for every entry one typed value is compared with, hashing the value once.
auth_utils::CredentialMatcher cachedStoreMatcher(Json usersDocument, bool card);

// AuthManager::requestAccess for the open store.
QCoro::Task<Result<AccessOutcome, AccessAnswer>> requestStoreAccess(const StoreContext& context, QString appKey,
                                                                    PinPadPrompt pad);

}  // namespace kestrio
