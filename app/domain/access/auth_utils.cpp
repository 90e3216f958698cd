/*
 * Answers who an employee is and what they may do, by walking the users data map, where employees,
 * groups and other records sit side by side and are told apart by kind. A code or card is first
 * matched to one employee record, whose map key becomes its id; that id is then checked against
 * the ADMIN type and the groups. The matcher passed in decides what equal means, so the walk
 * itself knows nothing of how a credential is stored. Records of an unexpected shape are skipped
 * rather than reported, and nothing is kept between calls.
 */
#include "app/domain/access/auth_utils.h"

#include "app/utils/log.h"

namespace kestrio::auth_utils {
namespace {

const QString kTag = QStringLiteral("AuthUtils");

// False for anything but a list, and entries that are not text are passed over: 42 in the list
// never equals "42".
bool listHoldsText(const Json& list, const std::string& value) {
  if (!list.is_array()) return false;
  for (const Json& v : list)
    if (v.is_string() && v.get_ref<const std::string&>() == value) return true;
  return false;
}

// The field argument is the record key to compare, "code" or "card"; the two public finders share
// this walk.
std::optional<Json> findEmployee(const Json& usersData, const char* field, const QString& given,
                                 const CredentialMatcher& matches) {
  if (!usersData.is_object()) {
    logw(kTag, QStringLiteral("Users document has no data map; no employee can be found"));
    return std::nullopt;
  }
  for (auto it = usersData.begin(); it != usersData.end(); ++it) {
    const Json& rec = it.value();
    if (!rec.is_object()) continue;
    auto kind = rec.find("kind");
    if (kind == rec.end() || *kind != "EMPLOYEE") continue;
    auto stored = rec.find(field);
    // The matcher is never handed a missing or null credential, so a record without one cannot
    // match.
    if (stored == rec.end() || stored->is_null()) continue;
    if (!matches(*stored, given)) continue;
    Json copy = rec;
    // The id is the map key, not part of the record; this overwrites an id the record may hold.
    copy["id"] = it.key();
    return copy;
  }
  return std::nullopt;
}

}  // namespace

bool plainCodeMatch(const Json& stored, const QString& given) {
  return stored.is_string() && stored.get_ref<const std::string&>() == given.toStdString();
}

bool plainCardMatch(const Json& stored, const QString& given) {
  QString text;
  // A card stored as the number 900400 is dumped to "900400" and compared as text.
  if (stored.is_string())
    text = QString::fromStdString(stored.get<std::string>());
  else if (stored.is_number() || stored.is_boolean())
    text = QString::fromStdString(stored.dump());
  else
    return false;
  return text.trimmed() == given.trimmed();
}

std::optional<Json> getUser(const Json& usersData, const QString& id) {
  if (!usersData.is_object()) return std::nullopt;
  auto it = usersData.find(id.toStdString());
  if (it == usersData.end() || !it->is_object()) return std::nullopt;
  return *it;
}

std::vector<Json> getGroupsForUser(const Json& usersData, const QString& id) {
  std::vector<Json> groups;
  if (!usersData.is_object()) return groups;
  const std::string uid = id.toStdString();
  for (auto it = usersData.begin(); it != usersData.end(); ++it) {
    const Json& rec = it.value();
    if (!rec.is_object()) continue;
    auto kind = rec.find("kind");
    if (kind == rec.end() || *kind != "GROUP") continue;
    auto subs = rec.find("subs");
    if (subs == rec.end() || !listHoldsText(*subs, uid)) continue;
    Json copy = rec;
    copy["id"] = it.key();
    groups.push_back(std::move(copy));
  }
  return groups;
}

bool isAdmin(const Json& usersData, const QString& userId) {
  auto user = getUser(usersData, userId);
  // getUser returns only maps, so value() cannot throw for the record's shape; a missing type
  // falls back to null, which equals no text.
  return user && user->value("type", Json()) == "ADMIN";
}

bool isAuthorizedEmployee(const Json& usersData, const QString& userId, const QString& appKey) {
  auto user = getUser(usersData, userId);
  if (!user) return false;
  // Checked before the groups, so an administrator needs no membership and no group need list the
  // key.
  if (user->value("type", Json()) == "ADMIN") return true;
  const std::string key = appKey.toStdString();
  for (const Json& group : getGroupsForUser(usersData, userId)) {
    auto apps = group.find("apps");
    if (apps != group.end() && listHoldsText(*apps, key)) return true;
  }
  return false;
}

std::optional<Json> findEmployeeByCode(const Json& usersData, const QString& code, const CredentialMatcher& matches) {
  return findEmployee(usersData, "code", code, matches);
}

std::optional<Json> findEmployeeByCard(const Json& usersData, const QString& card, const CredentialMatcher& matches) {
  // Without this a blank swipe would match, under plainCardMatch, a record whose stored card is
  // blank.
  if (card.trimmed().isEmpty()) return std::nullopt;
  return findEmployee(usersData, "card", card.trimmed(), matches);
}

std::optional<QString> getAuthorizedEmployeeId(const Json& usersData, const QString& code, const QString& appKey,
                                               const CredentialMatcher& matches) {
  auto employee = findEmployeeByCode(usersData, code, matches);
  if (!employee) return std::nullopt;
  const QString id = QString::fromStdString((*employee)["id"].get<std::string>());
  // Only the first record with the code is weighed: a later one with the same code is not tried
  // when this one lacks the right.
  if (!isAuthorizedEmployee(usersData, id, appKey)) return std::nullopt;
  return id;
}

std::optional<QString> getAuthorizedEmployeeIdByCard(const Json& usersData, const QString& card, const QString& appKey,
                                                     const CredentialMatcher& matches) {
  logd(kTag, QStringLiteral("Looking up employee by card for %1").arg(appKey));
  auto employee = findEmployeeByCard(usersData, card, matches);
  if (!employee) {
    logw(kTag, QStringLiteral("No employee has the swiped card"));
    return std::nullopt;
  }
  const QString id = QString::fromStdString((*employee)["id"].get<std::string>());
  logd(kTag, QStringLiteral("Found employee: %1").arg(id));
  if (!isAuthorizedEmployee(usersData, id, appKey)) {
    logw(kTag, QStringLiteral("Employee %1 not authorized for %2").arg(id, appKey));
    return std::nullopt;
  }
  logi(kTag, QStringLiteral("Employee %1 authorized for %2").arg(id, appKey));
  return id;
}

bool isAuthUsePosition(const Json* workflowData) {
  if (workflowData == nullptr || !workflowData->is_object()) return false;
  auto it = workflowData->find("auth_use_position");
  return it != workflowData->end() && it->is_boolean() && it->get<bool>();
}

}  // namespace kestrio::auth_utils
