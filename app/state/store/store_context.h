#pragma once
// The state of one open store on this station: which store, station and server, the
// station's display choices, the store's row from the backend and its 26 settings
// documents. Built by the store boundary over the store's box and dropped with it.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

class LocalBox;
class SettingSession;
class SettingsDocuments;
class DebugSettingsSession;
class MenuSession;
class StoreBackend;

enum class StoreContextOutcome { ok, failed };
using StoreContextResult = Result<StoreContextOutcome, std::monostate>;

class StoreContext : public QObject {
  Q_OBJECT
 public:
  // The documents a station starts from before it holds the store's own (key to document).
  using SeedReader = std::function<Json()>;

  // No I/O. The backend is used by load() to fetch the store row; it must outlive the context.
  StoreContext(std::shared_ptr<LocalBox> box, QString storeId, StoreBackend& backend, SeedReader seed = {});
  ~StoreContext() override;

  // Station fields from the box, the store row, the settings documents; one notification.
  // Fails when the seed is missing or a document does not load.
  QCoro::Task<StoreContextResult> load();
  // Never fails: an offline start keeps storeInfo empty.
  QCoro::Task<> fetchStoreInfo();

  const QString& storeId() const { return storeId_; }
  const std::shared_ptr<LocalBox>& box() const { return box_; }
  const std::optional<QString>& station() const { return station_; }
  const std::optional<QString>& server() const { return server_; }
  const std::optional<QString>& pinnedServer() const { return pinnedServer_; }
  const std::optional<QString>& lastRoomId() const { return lastRoomId_; }
  const QString& locale() const { return locale_; }
  const QString& theme() const { return theme_; }
  bool showPrice() const { return showPrice_; }
  const std::optional<Json>& storeInfo() const { return storeInfo_; }

  // The documents; valid from construction, loaded by load().
  SettingsDocuments& documents() const { return *documents_; }
  // A document by key; null for a key that is not a store document.
  SettingSession* session(const std::string& key) const;
  DebugSettingsSession& debug_session() const;
  MenuSession& menu_session() const;

  // "Unnamed Store" without a fetched row or name.
  QString storeName() const;
  // The organisation of the fetched row, "" when there is none.
  QString orgId() const;
  bool isLan2() const;
  QString selectedLan2() const;

  // Each sets the field at once and completes after the box write; listeners hear of it
  // after the write (setLastRoomId wakes none). A failed write fails the result.
  QCoro::Task<StoreContextResult> setStation(std::optional<QString> id);
  QCoro::Task<StoreContextResult> setServer(std::optional<QString> id);
  QCoro::Task<StoreContextResult> setPinnedServer(std::optional<QString> id);
  QCoro::Task<StoreContextResult> clearPinnedServer();
  QCoro::Task<StoreContextResult> setLastRoomId(std::optional<QString> id);
  QCoro::Task<StoreContextResult> setLocale(QString languageCode);
  QCoro::Task<StoreContextResult> toggleLocale();
  QCoro::Task<StoreContextResult> setTheme(QString name);
  QCoro::Task<StoreContextResult> setShowPrice(bool show);
  void toggleShowPrice();

  // The language code the way the platform's locale type writes it ("iw" reads as "he").
  static QString canonicalLanguage(const QString& code);

 signals:
  void changed();

 private:
  QCoro::Task<StoreContextResult> storeText(const char* key, std::optional<QString> value, bool notify);

  QString storeId_;
  std::shared_ptr<LocalBox> box_;
  StoreBackend& backend_;
  SeedReader seed_;
  std::optional<QString> station_;
  std::optional<QString> server_;
  std::optional<QString> pinnedServer_;
  std::optional<QString> lastRoomId_;
  QString locale_ = QStringLiteral("en");
  QString theme_ = QStringLiteral("modern");
  bool showPrice_ = true;
  std::optional<Json> storeInfo_;
  std::unique_ptr<SettingsDocuments> documents_;
};

}  // namespace kestrio
