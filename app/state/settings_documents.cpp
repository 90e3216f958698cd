/*
 * Creates the settings sessions of one store on a shared box, owns them, finds them by key and
 * loads them. owned_ holds the sessions, while ordered_ lists the same objects in creation order
 * for lookup, loading and handing out the sync sink. Loading takes the debug document first, then
 * those named in the seed, then any others the box already holds. A failed document does not stop
 * the rest; the first failure is what the caller gets back.
 */
#include "app/state/settings_documents.h"

#include <QFile>
#include <algorithm>

#include "app/platform/local_box.h"
#include "app/utils/log.h"

// Q_INIT_RESOURCE declares an external function, so it has to be used outside any namespace or the
// name will not link. The call keeps resources usable when they are linked in from a static
// library.
static void initSettingsAssets() { Q_INIT_RESOURCE(settings_assets); }

namespace kestrio {

namespace {
const QString kTag = "SettingsDocuments";

Json readAsset(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    loge(kTag, "Missing asset " + path);
    return Json::object();
  }
  // With exceptions turned off, bad JSON gives a discarded value, which must be tested before use.
  Json value = Json::parse(file.readAll().toStdString(), nullptr, false);
  if (value.is_discarded()) {
    loge(kTag, "Asset does not parse: " + path);
    return Json::object();
  }
  return value;
}
Json emptyDocument() {
  Json document = Json::object();
  document["data"] = Json::object();
  return document;
}
}  // namespace

// Runs in the constructor's initialiser list, so ordered_ and owned_ must be declared in the class
// before the session pointers. The raw pointers stay good when owned_ grows, since the sessions
// themselves are on the heap.
template <typename T>
T* SettingsDocuments::make(const std::shared_ptr<LocalBox>& box) {
  auto session = std::make_unique<T>(box);
  T* typed = session.get();
  ordered_.push_back(typed);
  owned_.push_back(std::move(session));
  return typed;
}

// Members are created in the order of keys(); the constructor lists them the same way.
SettingsDocuments::SettingsDocuments(std::shared_ptr<LocalBox> box)
    : store_(make<StoreSettingsSession>(box)),
      users_(make<UsersSettingsSession>(box)),
      fees_(make<FeesSettingsSession>(box)),
      payment_(make<PaymentSettingsSession>(box)),
      config_(make<ConfigSettingsSession>(box)),
      workflow_(make<WorkflowSettingsSession>(box)),
      report_(make<ReportSettingsSession>(box)),
      pax_(make<PaxSettingsSession>(box)),
      printers_(make<PrintersSettingsSession>(box)),
      kds_(make<KdsSettingsSession>(box)),
      customer_(make<CustomerSettingsSession>(box)),
      house_(make<HouseSettingsSession>(box)),
      reasons_(make<ReasonsSettingsSession>(box)),
      zelmora_(make<ZelmoraSettingsSession>(box)),
      thirdparty_(make<ThirdPartySettingsSession>(box)),
      kitchenhub_(make<KitchenhubSettingsSession>(box)),
      db_(make<DbSettingsSession>(box)),
      tableSideAdmin_(make<TableSideAdminSettingsSession>(box)),
      scanAndOrderAdmin_(make<ScanAndOrderAdminSettingsSession>(box)),
      kioskAdmin_(make<KioskAdminSettingsSession>(box)),
      handheldPayAdmin_(make<HandheldPayAdminSettingsSession>(box)),
      callerid_(make<CalleridSettingsSession>(box)),
      custDisp_(make<CustDispSettingsSession>(box)),
      messaging_(make<MessagingSettingsSession>(box)),
      debug_(make<DebugSettingsSession>(box)),
      menu_(make<MenuSession>(box)) {}

// A vector does not promise the order in which it destroys its elements, hence the explicit pops.
SettingsDocuments::~SettingsDocuments() {
  // Newest first, the reverse of creation.
  while (!owned_.empty()) owned_.pop_back();
}

// A new document needs an entry here and in the constructor, at the same position. session() does
// not consult this list, so a mismatch goes unnoticed there.
const std::vector<std::string>& SettingsDocuments::keys() {
  static const std::vector<std::string> list = {"store",
                                                "users",
                                                "fees",
                                                "payment",
                                                "config",
                                                "workflow",
                                                "report",
                                                "pax",
                                                "printers",
                                                "kds",
                                                "customer",
                                                "house",
                                                "reasons",
                                                "zelmora",
                                                "thirdparty",
                                                "kitchenhub",
                                                "db",
                                                "table_side_admin",
                                                "scan_and_order_admin",
                                                "kiosk_admin",
                                                "handheld_pay_admin",
                                                "callerid",
                                                "cust_disp",
                                                "messaging",
                                                "debug",
                                                "menu"};
  return list;
}

// Null for an unknown key; load relies on this to skip seed entries that have no session.
SettingSession* SettingsDocuments::session(const std::string& key) const {
  for (SettingSession* s : ordered_) {
    if (s->key() == key) return s;
  }
  return nullptr;
}

// Sessions keep the raw pointer and call it in save, so the sink must outlive them or be replaced
// with null first.
void SettingsDocuments::setSyncService(SettingsSyncSink* sync) {
  for (SettingSession* s : ordered_) s->setSyncService(sync);
}

Json SettingsDocuments::demoSeed() {
  initSettingsAssets();
  Json seed = readAsset(":/assets/demo/settings.json");
  // readAsset passes on any JSON that parses, a list for instance, so the kind is checked here.
  if (!seed.is_object()) seed = Json::object();
  // The menu content comes from its own asset and replaces whatever "data" the settings asset gave
  // it. Without a "menu" object there, the menu asset is not read.
  if (seed.contains("menu") && seed["menu"].is_object()) seed["menu"]["data"] = readAsset(":/assets/demo/menu.json");
  return seed;
}

// The seed is held by reference across suspensions, so the caller must keep it alive until the
// task has finished.
QCoro::Task<SettingSaveResult> SettingsDocuments::load(const Json& seed) {
  SettingSaveResult result = co_await debug_->load(emptyDocument(), false);
  std::vector<std::string> loaded;
  if (seed.is_object()) {
    for (const auto& [key, entry] : seed.items()) {
      SettingSession* s = session(key);
      if (!s) continue;
      // The entry is only a default: a document already in the box wins, so seeding does not
      // overwrite a store's own settings.
      SettingSaveResult one = co_await s->load(std::optional<Json>(entry), true);
      if (!one.ok() && result.ok()) result = std::move(one);
      // Recorded even after a failure, so the loop below does not load the document a second time.
      loaded.push_back(key);
    }
  }
  for (SettingSession* s : ordered_) {
    if (s == debug_ || std::find(loaded.begin(), loaded.end(), s->key()) != loaded.end()) continue;
    // A document neither seeded nor stored is not loaded at all and keeps its initial empty
    // object.
    if (s->box()->contains(s->key())) {
      SettingSaveResult one = co_await s->load(std::nullopt, false);
      if (!one.ok() && result.ok()) result = std::move(one);
    }
  }
  co_return result;
}

}  // namespace kestrio
