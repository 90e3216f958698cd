#pragma once
// What the guest pages (online ordering, scan and order, tip) know of a store: the
// published online settings and menu from `get_online_settings`, the guest's language
// and theme. Kept in the guest box so a failed fetch falls back to the last copy.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "kestrio/json.h"

namespace kestrio {

class LocalBox;
class MenuSession;
class SettingSession;
class StoreBackend;

class PublicStoreContext : public QObject {
  Q_OBJECT
 public:
  // The backend must outlive the context.
  PublicStoreContext(std::shared_ptr<LocalBox> box, QString storeId, StoreBackend& backend);
  ~PublicStoreContext() override;

  QCoro::Task<> load();
  // Fetches the online settings again, without rebuilding the menu.
  QCoro::Task<> refreshSettings();
  // Settings and the menu fetched again; the menu is loaded into the same menu session,
  // so the views that hold it show the new items and prices.
  QCoro::Task<> refreshMenu();

  const QString& storeId() const { return storeId_; }
  const std::shared_ptr<LocalBox>& box() const { return box_; }
  const QString& locale() const { return locale_; }
  const QString& theme() const { return theme_; }
  const std::optional<Json>& onlineSettings() const { return onlineSettings_; }
  // The store's card, only when `store_name` is not empty.
  const std::optional<Json>& store() const { return store_; }
  MenuSession* menu() const { return menu_.get(); }
  // "menu" once a menu was loaded.
  SettingSession* session(const std::string& key) const;

  // settings.<key>, or the default when it or the online settings are missing (null counts as missing).
  Json getSetting(const std::string& key, Json defaultValue = nullptr) const;
  // {"day_start": the published day start, "04:00" by default}.
  Json workflowData() const;
  QString currentYmd(const QDateTime& now = QDateTime::currentDateTime()) const;
  bool isLan2() const;
  QString selectedLan2() const;

  QCoro::Task<> toggleLocale();
  QCoro::Task<> setLocale(QString languageCode);
  QCoro::Task<> setTheme(QString name);

  static Json buildStoreInfoFromSettings(const Json& settings);

 signals:
  void changed();

 private:
  // True when the settings came fresh from the backend (not from the cached copy).
  QCoro::Task<bool> fetchOnlineSettings();
  void take(const Json& settings);

  QString storeId_;
  std::shared_ptr<LocalBox> box_;
  StoreBackend& backend_;
  QString locale_ = QStringLiteral("en");
  QString theme_ = QStringLiteral("modern");
  std::optional<Json> onlineSettings_;
  std::optional<Json> store_;
  std::unique_ptr<MenuSession> menu_;
};

}  // namespace kestrio
