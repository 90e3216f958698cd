#pragma once
// Employee rules over the store's users document: who may use an app key, and who a
// typed PIN or a swiped card belongs to. All of it reads the document's `data` map and
// changes nothing.
#include <QString>
#include <functional>
#include <optional>

#include "kestrio/json.h"

namespace kestrio::auth_utils {

// Compares what an employee record stores under `code` or `card` with what was typed or
// swiped. The stored value is a salted hash once the users document has been saved by
// this version, or a clear value written by an older one; the matcher knows both forms.
using CredentialMatcher = std::function<bool(const Json& stored, const QString& given)>;

// Clear-value comparison: a code must be stored as the same text (a number never equals a
// typed PIN); a card compares as trimmed text.
bool plainCodeMatch(const Json& stored, const QString& given);
bool plainCardMatch(const Json& stored, const QString& given);

// The record at data.<id> when it is a map.
std::optional<Json> getUser(const Json& usersData, const QString& id);
// Copies of the GROUP records whose `subs` list holds the id, in document order, with `id` set.
std::vector<Json> getGroupsForUser(const Json& usersData, const QString& id);

// An "ADMIN" may use every key; anyone else needs a group whose `apps` lists the key.
bool isAuthorizedEmployee(const Json& usersData, const QString& userId, const QString& appKey);
bool isAdmin(const Json& usersData, const QString& userId);

// The first EMPLOYEE record (document order) whose code or card matches, copied with `id`.
std::optional<Json> findEmployeeByCode(const Json& usersData, const QString& code,
                                       const CredentialMatcher& matches = plainCodeMatch);
std::optional<Json> findEmployeeByCard(const Json& usersData, const QString& card,
                                       const CredentialMatcher& matches = plainCardMatch);

std::optional<QString> getAuthorizedEmployeeId(const Json& usersData, const QString& code, const QString& appKey,
                                               const CredentialMatcher& matches = plainCodeMatch);
// Logs the lookup without any part of the card number.
std::optional<QString> getAuthorizedEmployeeIdByCard(const Json& usersData, const QString& card, const QString& appKey,
                                                     const CredentialMatcher& matches = plainCardMatch);

// The workflow's `auth_use_position` is exactly true. Null: no workflow document.
bool isAuthUsePosition(const Json* workflowData);

}  // namespace kestrio::auth_utils
