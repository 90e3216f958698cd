/*
 * Reads and edits the flat map of users, groups and stations, and replaces passcodes and card
 * numbers with salted hashes on the way to storage. The lookups walk the map under data and pick
 * entries by kind or type, while the salt lies beside data at the top of the document. Matching
 * takes a value either clear or hashed, so it works before and after a save. Hashing runs in
 * prepare_write, which works on the live document through a worker thread, and before_write then
 * handles whatever is still clear in the copy it is given. Both draw on the same pending salt, so
 * hashes made by either stay comparable.
 */
#include "app/state/users_settings_session.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <algorithm>

#include "app/state/code_hash.h"
#include "app/state/settings_values.h"

namespace kestrio {

using namespace settings;

namespace {
// Kept at the top level and not under data, where the loops over entries would meet it as if it
// were a record.
const char* const kSaltKey = "code_salt";
// Both hashing passes go through this list. A field added here is hashed on the next save, and its
// readers must then compare through secretMatches.
const char* const kSecretFields[] = {"code", "card"};
}  // namespace

// Returns a copy, or a null value when the id is unknown or its entry is not an object, as after
// deleteGroup.
Json UsersSettingsSession::getUser(const std::string& id) const {
  const Json& entry = member(data(), id);
  return entry.is_object() ? entry : Json();
}

// Joins the name parts that have text and falls back to the id, so there is something to show for
// an unknown user too. Trimming happens after joining, so inner blanks stay: " Bo " and "Li" give
// "Bo  Li" with two spaces.
std::string UsersSettingsSession::getUserName(const std::string& id) const {
  const Json& entry = member(data(), id);
  if (!entry.is_object()) return id;
  std::string name;
  for (const char* part : {"first_name", "last_name"}) {
    const std::string text = textOr(member(entry, part));
    if (text.empty()) continue;
    if (!name.empty()) name += " ";
    name += text;
  }
  name = trimmed(name);
  return name.empty() ? id : name;
}

// Compares without regard to case, unlike adminIds, which wants exactly "ADMIN". An entry of type
// "admin" passes here and is not listed there.
bool UsersSettingsSession::isAdmin(const std::string& id) const {
  const auto type = textOf(member(member(data(), id), "type"));
  return type && upper(*type) == "ADMIN";
}

Json UsersSettingsSession::employees() const {
  Json list = Json::array();
  if (!data().is_object()) return list;
  for (const auto& [id, entry] : data().items()) {
    if (!entry.is_object() || member(entry, "kind") != "EMPLOYEE") continue;
    // The id is put in first so that it leads the row. An "id" field inside the entry would
    // replace its value in the loop below.
    Json row = Json{{"id", id}};
    for (const auto& [k, v] : entry.items()) row[k] = v;
    list.push_back(std::move(row));
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const Json& a, const Json& b) { return textOr(a["id"]) < textOr(b["id"]); });
  return list;
}

// Returns copies of the groups whose subs hold the user. The comparison is between JSON values, so
// a member stored as the number 5 does not match the user id "5".
Json UsersSettingsSession::getGroupsForUser(const std::string& userId) const {
  Json list = Json::array();
  if (!data().is_object()) return list;
  for (const auto& [id, entry] : data().items()) {
    if (!entry.is_object() || member(entry, "kind") != "GROUP") continue;
    const Json& subs = member(entry, "subs");
    if (!subs.is_array() || std::find(subs.begin(), subs.end(), Json(userId)) == subs.end()) continue;
    Json copy = entry;
    // Set after copying, so the map key wins over an "id" the entry may carry itself.
    copy["id"] = id;
    list.push_back(std::move(copy));
  }
  return list;
}

std::vector<std::string> UsersSettingsSession::station_ids() const {
  std::vector<std::string> ids;
  if (!data().is_object()) return ids;
  for (const auto& [id, entry] : data().items()) {
    if (entry.is_object() && member(entry, "kind") == "STATION") ids.push_back(id);
  }
  // Sorting on the lowered id gives a0, A1, b2, where plain byte order would put A1 first. Ids
  // that differ just in case keep their document order.
  std::stable_sort(ids.begin(), ids.end(),
                   [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  return ids;
}

std::optional<std::vector<std::string>> UsersSettingsSession::get_station_init_page(
    const std::string& stationId) const {
  return textList(member(member(data(), stationId), "store_init_page"));
}

// Without keys a null is written; the field stays in the entry and get_station_init_page then
// reads it as no override.
QCoro::Task<SettingSaveResult> UsersSettingsSession::set_station_init_page(const std::string& stationId,
                                                                    std::optional<std::vector<std::string>> keys) {
  Json value = keys ? Json(*keys) : Json();
  return set_curr_and_save({"data", stationId, "store_init_page"}, std::move(value));
}

bool UsersSettingsSession::isStationCashDrawerEnabled(const std::string& stationId) const {
  return isTrue(member(member(data(), stationId), "batch"));
}

// Ties the given value to the salt of the document. The result keeps the hashes it has made, so a
// search should create it once, before its loop, and not per entry.
CodeDigests UsersSettingsSession::digestsOf(const std::string& trimmedValue) const {
  return CodeDigests(trimmedValue, textOf(curr({kSaltKey})).value_or(std::string()));
}

// Compares a stored value in whichever form it has. The given value must already be trimmed, since
// just the stored side is trimmed here; a stored value that is not text does not match.
bool UsersSettingsSession::secretMatches(const Json& stored, const std::string& given, CodeDigests& digests) const {
  const auto text = textOf(stored);
  if (!text) return false;
  const std::string value = trimmed(*text);
  if (isHashedCode(value)) return digests.matches(value);
  return value == given;
}

bool UsersSettingsSession::secretUsed(const char* field, const std::string& value, const std::string& ownId,
                                      const std::string& kind) const {
  const std::string given = trimmed(value);
  // Blank input counts as unused, so several records may go without a code or card.
  if (given.empty() || !data().is_object()) return false;
  CodeDigests digests = digestsOf(given);
  for (const auto& [id, entry] : data().items()) {
    // The record being edited is skipped, or saving it with its own unchanged code would be
    // reported as a clash.
    if (id == ownId || !entry.is_object() || (!kind.empty() && member(entry, "kind") != kind)) continue;
    if (secretMatches(member(entry, field), given, digests)) return true;
  }
  return false;
}

bool UsersSettingsSession::isCodeUsed(const std::string& code, const std::string& ownId,
                                      const std::string& kind) const {
  return secretUsed("code", code, ownId, kind);
}

bool UsersSettingsSession::isCardUsed(const std::string& card, const std::string& ownId,
                                      const std::string& kind) const {
  return secretUsed("card", card, ownId, kind);
}

bool UsersSettingsSession::codeMatches(const std::string& id, const std::string& code) const {
  const std::string given = trimmed(code);
  if (given.empty()) return false;
  CodeDigests digests = digestsOf(given);
  return secretMatches(member(member(data(), id), "code"), given, digests);
}

// When several entries share the code, the first in the order of the map is returned, so callers
// that mean one sort of record should pass its kind.
std::optional<std::string> UsersSettingsSession::findEntryByCode(const std::string& code,
                                                                 const std::string& kind) const {
  const std::string given = trimmed(code);
  if (given.empty() || !data().is_object()) return std::nullopt;
  CodeDigests digests = digestsOf(given);
  for (const auto& [id, entry] : data().items()) {
    if (!entry.is_object() || (!kind.empty() && member(entry, "kind") != kind)) continue;
    if (secretMatches(member(entry, "code"), given, digests)) return id;
  }
  return std::nullopt;
}

std::vector<std::string> UsersSettingsSession::adminIds() const {
  std::vector<std::string> ids;
  if (!data().is_object()) return ids;
  for (const auto& [id, entry] : data().items()) {
    if (member(entry, "type") == "ADMIN") ids.push_back(id);
  }
  return ids;
}

// The pointer leads into the live document and not to a copy. Read it before the next edit and do
// not keep it, since a change to the document can leave it dangling.
const Json* UsersSettingsSession::getAdmin(const std::string& id) const {
  const Json& entry = member(data(), id);
  return entry.is_object() ? &entry : nullptr;
}

// Asks for the key alone, so an id whose entry was set to null still counts as taken.
bool UsersSettingsSession::adminIdExists(const std::string& id) const {
  return data().is_object() && data().contains(id);
}

// Changes the document in memory without saving, as do the group setters below; the caller has to
// save afterwards.
void UsersSettingsSession::createAdmin(const std::string& id, Json entry) { set_curr({"data", id}, std::move(entry)); }

std::vector<std::string> UsersSettingsSession::groupIds() const {
  std::vector<std::string> ids;
  if (!data().is_object()) return ids;
  for (const auto& [id, entry] : data().items()) {
    if (member(entry, "kind") == "GROUP") ids.push_back(id);
  }
  return ids;
}

// Shares the lookup with getAdmin and does not check the kind, so the id of a user or station also
// gives an entry.
const Json* UsersSettingsSession::getGroup(const std::string& id) const { return getAdmin(id); }

bool UsersSettingsSession::groupIdExists(const std::string& id) const { return adminIdExists(id); }

void UsersSettingsSession::createGroup(const std::string& id, Json entry) { set_curr({"data", id}, std::move(entry)); }

// The entry becomes null and its key stays. getGroup and groupIds no longer show the group, while
// groupIdExists still answers true.
void UsersSettingsSession::deleteGroup(const std::string& id) { set_curr({"data", id}, Json()); }

void UsersSettingsSession::updateGroupField(const std::string& groupId, const std::string& field, Json value) {
  set_curr({"data", groupId, field}, std::move(value));
}

namespace {
// The trimmed clear value of an entry's secret field; none when empty or hashed.
std::optional<std::string> clearSecret(const Json& entry, const char* field) {
  const auto text = textOf(member(entry, field));
  if (!text) return std::nullopt;
  const std::string value = trimmed(*text);
  // Leaving hashed values out is what keeps a hash from being hashed again on the next save.
  if (value.empty() || isHashedCode(value)) return std::nullopt;
  return value;
}
}  // namespace

// Works in rounds: collect the clear values, hash them on the worker, put the hashes back, then
// look again until nothing clear is left. The session may be destroyed during a wait, so self is
// checked after each one before a member is touched.
QCoro::Task<> UsersSettingsSession::prepare_write() {
  QPointer<UsersSettingsSession> self(this);
  // One hashing at a time: a second save waits for the first, then finds nothing left.
  while (hashing_) {
    co_await qCoro(this, &UsersSettingsSession::secretsHashed);
    if (!self) co_return;
  }
  for (;;) {
    struct Clear {
      std::string id;
      const char* field;
      Json raw;  // as it stands in curr, to see whether it changed meanwhile
    };
    // The two lists run in parallel, so values[i] belongs to found[i]. They hold copies, because
    // references into the document may not outlive the wait below.
    std::vector<Clear> found;
    std::vector<std::string> values;
    if (data().is_object()) {
      for (const auto& [id, entry] : data().items()) {
        if (!entry.is_object()) continue;
        for (const char* field : kSecretFields) {
          if (auto value = clearSecret(entry, field)) {
            found.push_back({id, field, member(entry, field)});
            values.push_back(*value);
          }
        }
      }
    }
    if (found.empty()) co_return;
    std::string salt = textOr(curr({kSaltKey}));
    if (salt.empty()) {
      // One salt per store, made once and reused until it is in the document.
      if (pendingSalt_.empty()) pendingSalt_ = newCodeSalt();
      salt = pendingSalt_;
      replaceCurrQuietly({kSaltKey}, salt);
    }
    // There is no wait between the check of this flag and here, so two saves on the same thread
    // cannot both get past it.
    hashing_ = true;
    const std::vector<std::string> hashed = co_await hashCodesOffThread(std::move(values), salt);
    if (!self) co_return;
    // Cleared before the signal is sent, since a waiting save tests the flag again as soon as it
    // wakes.
    hashing_ = false;
    bool failed = false;
    // A hash is put back just where the value is still the one that was read. If 5678 became 2468
    // during the wait, its hash is dropped and the next round hashes 2468.
    for (std::size_t i = 0; i < found.size(); ++i) {
      const JsonPath path{"data", found[i].id, found[i].field};
      if (hashed[i].empty()) {
        failed = true;
      } else if (curr(path) == found[i].raw) {  // an edit meanwhile is hashed on the next round
        replaceCurrQuietly(path, hashed[i]);
      }
    }
    // Sent after a failure as well, otherwise a save waiting for this round would never resume.
    emit secretsHashed();
    // Another round would find the same value again, so a failure ends the loop here.
    if (failed) co_return;
  }
}

// Hashes on the calling thread, but only what is still clear. After a completed prepare_write it
// finds nothing and costs no more than a scan. It changes its own copy of the document, not curr.
Json UsersSettingsSession::before_write(Json document) const {
  if (!document.is_object() || !member(document, "data").is_object()) return document;
  bool anyClear = false;
  for (const auto& [id, entry] : document["data"].items()) {
    for (const char* field : kSecretFields) anyClear = anyClear || (entry.is_object() && clearSecret(entry, field));
  }
  // Returning here also keeps a document without secrets from being given a salt.
  if (!anyClear) return document;
  // The salt is read from the document passed in, because its hashes have to go with the salt
  // written beside them.
  std::string salt = textOr(member(document, kSaltKey));
  if (salt.empty()) {
    // One salt per store, made once and reused until it is in the document.
    if (pendingSalt_.empty()) pendingSalt_ = newCodeSalt();
    salt = pendingSalt_;
    document[kSaltKey] = salt;
  }
  for (auto& [id, entry] : document["data"].items()) {
    if (!entry.is_object()) continue;
    for (const char* field : kSecretFields) {
      if (auto value = clearSecret(entry, field)) {
        const std::string hashed = hashCode(*value, salt);
        if (!hashed.empty()) entry[field] = hashed;
      }
    }
  }
  return document;
}

}  // namespace kestrio
