/*
 * Loads a store's published settings for guests and derives the store card, the menu and the
 * business date from them. Fetched and cached settings both pass through take, which keeps the
 * settings and the card in step. load restores the saved language and theme, fetches, then builds
 * the menu session that refreshMenu later refills. The coroutines use members after their awaits,
 * so the context must outlive them, and changed is emitted at their end.
 */
#include "app/state/store/public_store_context.h"

#include "app/platform/local_box.h"
#include "app/state/menu_session.h"
#include "app/state/store/store_backend.h"
#include "app/state/store/store_context.h"
#include "app/utils/biz_date.h"
#include "app/utils/json_text.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kPublicStoreContextTag = QStringLiteral("PublicStoreContext");

}  // namespace

PublicStoreContext::PublicStoreContext(std::shared_ptr<LocalBox> box, QString storeId, StoreBackend& backend)
    : storeId_(std::move(storeId)), box_(std::move(box)), backend_(backend) {}

// Defined here because the header only declares MenuSession, and unique_ptr needs the full type to
// delete it.
PublicStoreContext::~PublicStoreContext() = default;

Json PublicStoreContext::buildStoreInfoFromSettings(const Json& settings) {
  if (!settings.is_object()) return nullptr;
  // A missing key becomes an empty text, so a card has all seven text keys: with just store_name
  // set, the other six are "".
  auto field = [&](const char* key) {
    return settings.contains(key) ? jsonText(settings[key]).toStdString() : std::string();
  };
  const std::string name = field("store_name");
  if (name.empty()) return nullptr;
  Json card = {{"name", name},
               {"phone", field("store_phone")},
               {"addr1", field("store_addr1")},
               {"addr2", field("store_addr2")},
               {"city", field("store_city")},
               {"state", field("store_state")},
               {"zip", field("store_zip")}};
  // Hours and gallery are copied only in the expected shape; otherwise the key is left out of the
  // card.
  if (settings.contains("store_hours") && settings["store_hours"].is_object()) card["hours"] = settings["store_hours"];
  if (settings.contains("store_gallery") && settings["store_gallery"].is_array())
    card["store_gallery"] = settings["store_gallery"];
  return card;
}

void PublicStoreContext::take(const Json& settings) {
  onlineSettings_ = settings;
  // Settings without a usable name clear the card, so one from an earlier reply does not linger.
  const Json card = settings.contains("settings") ? buildStoreInfoFromSettings(settings["settings"]) : Json();
  if (card.is_null())
    store_.reset();
  else
    store_ = card;
}

QCoro::Task<bool> PublicStoreContext::fetchOnlineSettings() {
  auto reply = co_await backend_.getOnlineSettings(storeId_);
  const std::optional<Json> cached = box_->get("online_settings");
  // A successful reply that is not an object, such as null, also falls back to the cache, but
  // without the error log.
  if (reply.ok() && reply.value().is_object()) {
    take(reply.value());
    const StorageResult put = co_await box_->put("online_settings", reply.value());
    // A failed write still counts as fresh, since the new settings are already in memory.
    if (!put.ok())
      logw(kPublicStoreContextTag, QStringLiteral("Could not keep the online settings"), QString::fromStdString(put.message()));
    logi(kPublicStoreContextTag, QStringLiteral("Loaded online settings for store %1").arg(storeId_));
    co_return true;
  }
  if (!reply.ok())
    loge(kPublicStoreContextTag, QStringLiteral("Error fetching online settings"), QString::fromStdString(reply.message()));
  if (cached && cached->is_object()) {
    take(*cached);
    logd(kPublicStoreContextTag, reply.ok()
                   ? QStringLiteral("Loaded online settings from cache for store %1").arg(storeId_)
                   : QStringLiteral("Loaded online settings from cache (after error) for store %1").arg(storeId_));
  } else if (reply.ok()) {
    logw(kPublicStoreContextTag, QStringLiteral("No online settings found for store %1").arg(storeId_));
  }
  // False covers both the cached copy and no copy at all; in the latter case onlineSettings_ keeps
  // its previous value.
  co_return false;
}

QCoro::Task<> PublicStoreContext::load() {
  // Values that are not text are ignored, leaving the defaults "en" and "modern".
  if (auto v = box_->get("locale"); v && v->is_string()) locale_ = QString::fromStdString(v->get<std::string>());
  if (auto v = box_->get("theme"); v && v->is_string()) theme_ = QString::fromStdString(v->get<std::string>());
  const bool fresh = co_await fetchOnlineSettings();
  if (onlineSettings_ && onlineSettings_->contains("menu") && !(*onlineSettings_)["menu"].is_null()) {
    const Json& menu = (*onlineSettings_)["menu"];
    // A menu that already has an object under "data" is used as it is; anything else, such as a
    // bare list, is wrapped as {"data": list}. The result is a copy, so the awaits below do not
    // depend on onlineSettings_ staying unchanged.
    const Json document =
        menu.is_object() && menu.contains("data") && menu["data"].is_object() ? menu : Json{{"data", menu}};
    // A newly fetched menu replaces the one kept from the last visit, so guests never
    // order from old items and prices; the kept copy serves only when offline.
    if (fresh) {
      const StorageResult put = co_await box_->put("menu", document);
      if (!put.ok()) logw(kPublicStoreContextTag, QStringLiteral("Could not keep the menu"), QString::fromStdString(put.message()));
    }
    auto session = std::make_unique<MenuSession>(box_);
    const SettingSaveResult loaded = co_await session->load(document, true);
    if (!loaded.ok()) logw(kPublicStoreContextTag, QStringLiteral("Menu load failed"), QString::fromStdString(loaded.message()));
    // Set only after the load has finished, so menu() does not expose a session still loading,
    // though one whose load failed is kept too. Calling load again destroys the earlier session
    // and with it the pointers handed out by menu().
    menu_ = std::move(session);
  }
  emit changed();
}

QCoro::Task<> PublicStoreContext::refreshMenu() {
  const bool fresh = co_await fetchOnlineSettings();
  // Without a fresh reply, an existing menu session or a menu that is an object, the loaded menu
  // stays as it is.
  if (fresh && menu_ && onlineSettings_ && onlineSettings_->contains("menu") && (*onlineSettings_)["menu"].is_object()) {
    const Json& menu = (*onlineSettings_)["menu"];
    const Json document = menu.contains("data") && menu["data"].is_object() ? menu : Json{{"data", menu}};
    const StorageResult put = co_await box_->put("menu", document);
    if (!put.ok()) logw(kPublicStoreContextTag, QStringLiteral("Could not keep the menu"), QString::fromStdString(put.message()));
    const SettingSaveResult loaded = co_await menu_->load(document, true);
    if (!loaded.ok()) logw(kPublicStoreContextTag, QStringLiteral("Menu load failed"), QString::fromStdString(loaded.message()));
  }
  emit changed();
}

QCoro::Task<> PublicStoreContext::refreshSettings() {
  co_await fetchOnlineSettings();
  emit changed();
}

SettingSession* PublicStoreContext::session(const std::string& key) const {
  return key == "menu" ? menu_.get() : nullptr;
}

Json PublicStoreContext::getSetting(const std::string& key, Json defaultValue) const {
  if (!onlineSettings_ || !onlineSettings_->contains("settings")) return defaultValue;
  const Json& settings = (*onlineSettings_)["settings"];
  if (!settings.is_object()) return defaultValue;
  auto it = settings.find(key);
  // Only a missing or null value gives the default; a stored false, 0 or empty text is returned.
  if (it == settings.end() || it->is_null()) return defaultValue;
  return *it;
}

// Puts the day start under the key the workflow document uses, so y_m_d can take it.
Json PublicStoreContext::workflowData() const { return Json{{"day_start", getSetting("day_start", "04:00")}}; }

QString PublicStoreContext::currentYmd(const QDateTime& now) const {
  return QString::fromStdString(y_m_d(workflowData(), now));
}

bool PublicStoreContext::isLan2() const { return StoreContext::canonicalLanguage(locale_) != QLatin1String("en"); }

QString PublicStoreContext::selectedLan2() const {
  const Json v = getSetting("selected_lan2");
  // Null, an empty text or a value of another type ends in "zh".
  if (v.is_string() && !v.get_ref<const std::string&>().empty()) return QString::fromStdString(v.get<std::string>());
  return QStringLiteral("zh");
}

QCoro::Task<> PublicStoreContext::toggleLocale() {
  // Chosen before the await: g++ 12 mishandles co_await on a conditional expression.
  const QString next =
      StoreContext::canonicalLanguage(locale_) == QLatin1String("en") ? selectedLan2() : QStringLiteral("en");
  co_await setLocale(next);
}

QCoro::Task<> PublicStoreContext::setLocale(QString languageCode) {
  // Set before the await, so readers see the new language while the write is pending. If the write
  // fails, the choice holds for this object but the box keeps its old value.
  locale_ = StoreContext::canonicalLanguage(languageCode);
  const StorageResult put = co_await box_->put("locale", locale_.toStdString());
  if (!put.ok()) logw(kPublicStoreContextTag, QStringLiteral("Could not keep the language"), QString::fromStdString(put.message()));
  emit changed();
}

QCoro::Task<> PublicStoreContext::setTheme(QString name) {
  // Taken as given, with no check against known themes; a failed write is only logged.
  theme_ = name;
  const StorageResult put = co_await box_->put("theme", name.toStdString());
  if (!put.ok()) logw(kPublicStoreContextTag, QStringLiteral("Could not keep the theme"), QString::fromStdString(put.message()));
  emit changed();
}

}  // namespace kestrio
