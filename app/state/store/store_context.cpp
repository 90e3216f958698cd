/*
 * Holds the station's choices for one open store in memory and mirrors them into its LocalBox.
 * load() reads the box, then the store row from the backend, then the settings documents, and only
 * that last step can make it fail. The setters assign the field first and then await the box
 * write, so after a failed write the new value is in memory but not kept for the next start. Those
 * that notify emit changed() only once the write has succeeded.
 */
#include "app/state/store/store_context.h"

#include <QLocale>

#include "app/platform/local_box.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_backend.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("StoreContext");
using R = StoreContextResult;

// A missing key and a value of another type both read as none, so a stray number in the box does
// not disturb load().
std::optional<QString> boxText(const LocalBox& box, const char* key) {
  auto value = box.get(key);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

R fromStorage(const StorageResult& result) {
  return result.ok() ? R::success(StoreContextOutcome::ok, {})
                     : R::failure(StoreContextOutcome::failed, result.message());
}

}  // namespace

// documents_ is built from the member box_, because the parameter has been moved from by then.
// This relies on box_ being declared before documents_ in the class.
StoreContext::StoreContext(std::shared_ptr<LocalBox> box, QString storeId, StoreBackend& backend, SeedReader seed)
    : storeId_(std::move(storeId)),
      box_(std::move(box)),
      backend_(backend),
      seed_(seed ? std::move(seed) : SeedReader(&SettingsDocuments::demoSeed)),
      documents_(std::make_unique<SettingsDocuments>(box_)) {}

// Defined here because the header only forward-declares SettingsDocuments, and unique_ptr needs
// the full type to delete it.
StoreContext::~StoreContext() = default;

SettingSession* StoreContext::session(const std::string& key) const { return documents_->session(key); }
DebugSettingsSession& StoreContext::debug_session() const { return documents_->debug(); }
MenuSession& StoreContext::menu_session() const { return documents_->menu(); }

QCoro::Task<StoreContextResult> StoreContext::load() {
  station_ = boxText(*box_, "station");
  server_ = boxText(*box_, "server");
  pinnedServer_ = boxText(*box_, "pinned_server");
  lastRoomId_ = boxText(*box_, "last_room_id");
  // Unlike the four fields above, these keep their present value when the box has none, so a first
  // start shows "en" and "modern".
  if (auto v = boxText(*box_, "locale")) locale_ = *v;
  if (auto v = boxText(*box_, "theme")) theme_ = *v;
  if (auto v = box_->get("show_price"); v && v->is_boolean()) showPrice_ = v->get<bool>();

  // A fetched row emits changed() from inside this call, before the documents are loaded.
  co_await fetchStoreInfo();

  const Json seed = seed_();
  if (!seed.is_object() || seed.empty())
    co_return R::failure(StoreContextOutcome::failed, "the demo settings asset is missing or unreadable");
  const SettingSaveResult loaded = co_await documents_->load(seed);
  if (!loaded.ok()) co_return R::failure(StoreContextOutcome::failed, loaded.message());
  emit changed();
  co_return R::success(StoreContextOutcome::ok, {});
}

QCoro::Task<> StoreContext::fetchStoreInfo() {
  auto row = co_await backend_.fetchStoreRow(storeId_);
  // This return and the next leave storeInfo_ untouched, so a failed refresh keeps the row fetched
  // before.
  if (!row.ok()) {
    loge(kTag, QStringLiteral("fetchStoreInfo error"), QString::fromStdString(row.message()));
    co_return;
  }
  if (!row.value()) {
    logw(kTag, QStringLiteral("Store %1 not found.").arg(storeId_));
    co_return;
  }
  storeInfo_ = *row.value();
  // Written for other readers; load() never reads it back, so an offline start has no row.
  const StorageResult put = co_await box_->put("store_info", *storeInfo_);
  // The row in memory is usable even when it could not be kept, so this is only logged and
  // listeners are still told.
  if (!put.ok()) logw(kTag, QStringLiteral("Could not keep the store row"), QString::fromStdString(put.message()));
  emit changed();
}

QString StoreContext::storeName() const {
  if (storeInfo_ && storeInfo_->is_object()) {
    auto it = storeInfo_->find("name");
    if (it != storeInfo_->end() && it->is_string() && !it->get_ref<const std::string&>().empty())
      return QString::fromStdString(it->get<std::string>());
  }
  return QStringLiteral("Unnamed Store");
}

QString StoreContext::orgId() const {
  if (!storeInfo_ || !storeInfo_->is_object()) return {};
  auto it = storeInfo_->find("org_id");
  return it != storeInfo_->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool StoreContext::isLan2() const { return canonicalLanguage(locale_) != QLatin1String("en"); }

QString StoreContext::selectedLan2() const { return QString::fromStdString(documents_->store().get_selected_lan2()); }

// Reduces a code to its language: "en_US" and "en-US" both give "en". A code QLocale does not know
// turns into its C locale, so the text itself is returned in lower case instead.
QString StoreContext::canonicalLanguage(const QString& code) {
  const QString base = code.trimmed().section(u'_', 0, 0).section(u'-', 0, 0);
  const QLocale locale(base);
  if (locale.language() == QLocale::C || base.isEmpty()) return base.toLower();
  return QLocale::languageToCode(locale.language());
}

// Shared write behind the text setters. No value removes the key, so the next load() reads none
// again. The key is held as a bare pointer across the await, so it must outlive the call, as a
// string literal does.
QCoro::Task<StoreContextResult> StoreContext::storeText(const char* key, std::optional<QString> value, bool notify) {
  // Two plain awaits: g++ 12 mishandles co_await inside a conditional expression.
  bool ok = false;
  std::string message;
  if (value) {
    const StorageResult put = co_await box_->put(key, value->toStdString());
    ok = put.ok();
    if (!ok) message = put.message();
  } else {
    const StorageResult removed = co_await box_->remove(key);
    ok = removed.ok();
    if (!ok) message = removed.message();
  }
  if (!ok) co_return R::failure(StoreContextOutcome::failed, message);
  if (notify) emit changed();
  co_return R::success(StoreContextOutcome::ok, {});
}

QCoro::Task<StoreContextResult> StoreContext::setStation(std::optional<QString> id) {
  station_ = id;
  // The field took its copy above, so id can be moved into the write.
  co_return co_await storeText("station", std::move(id), true);
}

QCoro::Task<StoreContextResult> StoreContext::setServer(std::optional<QString> id) {
  server_ = id;
  co_return co_await storeText("server", std::move(id), true);
}

QCoro::Task<StoreContextResult> StoreContext::setPinnedServer(std::optional<QString> id) {
  pinnedServer_ = id;
  co_return co_await storeText("pinned_server", std::move(id), true);
}

QCoro::Task<StoreContextResult> StoreContext::clearPinnedServer() {
  pinnedServer_.reset();
  co_return co_await storeText("pinned_server", std::nullopt, true);
}

QCoro::Task<StoreContextResult> StoreContext::setLastRoomId(std::optional<QString> id) {
  lastRoomId_ = id;
  co_return co_await storeText("last_room_id", std::move(id), false);
}

QCoro::Task<StoreContextResult> StoreContext::setLocale(QString languageCode) {
  locale_ = canonicalLanguage(languageCode);
  co_return co_await storeText("locale", locale_, true);
}

QCoro::Task<StoreContextResult> StoreContext::toggleLocale() {
  // With "ko" as second language the toggle goes from "en" to "ko" and back. A third language on
  // show also leads to "en".
  const QString next = canonicalLanguage(locale_) == QLatin1String("en") ? selectedLan2() : QStringLiteral("en");
  co_return co_await setLocale(next);
}

QCoro::Task<StoreContextResult> StoreContext::setTheme(QString name) {
  theme_ = name;
  co_return co_await storeText("theme", std::move(name), true);
}

QCoro::Task<StoreContextResult> StoreContext::setShowPrice(bool show) {
  showPrice_ = show;
  // Stored as a boolean and not through storeText(), because load() ignores a "show_price" of any
  // other type.
  const StorageResult put = co_await box_->put("show_price", show);
  if (put.ok()) emit changed();
  co_return fromStorage(put);
}

void StoreContext::toggleShowPrice() {
  // For callers that cannot await. The task is tied to this context, so the callback does not run
  // once the context is gone, and a failed write is only logged.
  QCoro::connect(setShowPrice(!showPrice_), this, [](const StoreContextResult& r) {
    if (!r.ok()) logw(kTag, QStringLiteral("Could not keep the price toggle"), QString::fromStdString(r.message()));
  });
}

}  // namespace kestrio
