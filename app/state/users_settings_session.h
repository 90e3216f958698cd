#pragma once
// The "users" document: employees, administrators, permission groups and stations in
// one flat map under data. Passcodes and card numbers are stored as salted one-way
// hashes, made on a worker thread before the document is written or pushed; a value
// still in clear matches until then.
#include <optional>
#include <string>
#include <vector>

#include "app/state/setting_session.h"

namespace kestrio {

class CodeDigests;

class UsersSettingsSession : public SettingSession {
  Q_OBJECT
 public:
  explicit UsersSettingsSession(std::shared_ptr<LocalBox> box) : SettingSession("users", std::move(box)) {}

  Json getUser(const std::string& id) const;
  std::string getUserName(const std::string& id) const;
  bool isAdmin(const std::string& id) const;
  Json employees() const;
  Json getGroupsForUser(const std::string& userId) const;
  std::vector<std::string> station_ids() const;
  std::optional<std::vector<std::string>> get_station_init_page(const std::string& stationId) const;
  QCoro::Task<SettingSaveResult> set_station_init_page(const std::string& stationId,
                                                std::optional<std::vector<std::string>> keys);
  bool isStationCashDrawerEnabled(const std::string& stationId) const;
  // Whether another record (of the given kind, "" for any) holds the code or card.
  bool isCodeUsed(const std::string& code, const std::string& ownId, const std::string& kind = {}) const;
  bool isCardUsed(const std::string& card, const std::string& ownId, const std::string& kind = {}) const;
  // Whether the entry's stored passcode (hashed or still clear) is the given one.
  bool codeMatches(const std::string& id, const std::string& code) const;
  // The first entry of the given kind ("" for any) whose passcode is the given one.
  std::optional<std::string> findEntryByCode(const std::string& code, const std::string& kind = {}) const;

  std::vector<std::string> adminIds() const;
  const Json* getAdmin(const std::string& id) const;
  bool adminIdExists(const std::string& id) const;
  void createAdmin(const std::string& id, Json entry);
  std::vector<std::string> groupIds() const;
  const Json* getGroup(const std::string& id) const;
  bool groupIdExists(const std::string& id) const;
  void createGroup(const std::string& id, Json entry);
  void deleteGroup(const std::string& id);
  void updateGroupField(const std::string& groupId, const std::string& field, Json value);

 signals:
  // A round of hashing clear secrets has ended.
  void secretsHashed();

 protected:
  QCoro::Task<> prepare_write() override;
  Json before_write(Json document) const override;

 private:
  const Json& data() const { return curr({"data"}); }
  bool secretUsed(const char* field, const std::string& value, const std::string& ownId,
                  const std::string& kind) const;
  bool secretMatches(const Json& stored, const std::string& given, CodeDigests& digests) const;
  CodeDigests digestsOf(const std::string& trimmedValue) const;

  mutable std::string pendingSalt_;
  bool hashing_ = false;
};

}  // namespace kestrio
