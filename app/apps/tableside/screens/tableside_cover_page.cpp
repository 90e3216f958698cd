/*
 * Builds the title and chip naming the station's table on the self-service cover. The store's
 * table map, station id and house lookups go to tableside::bindingFor(), and the table name it
 * finds goes through tableSideTitle(). The page adds only the callback that does this; the rest is
 * SelfServiceCoverPage.
 */
#include "app/apps/tableside/screens/tableside_cover_page.h"

#include "app/state/house_settings_session.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {

QString tableSideTitle(const l10n::AppLocalizations& texts, const std::string& tableName) {
  const QString name = QString::fromStdString(tableName).trimmed();
  QString word = texts.text(QStringLiteral("table_name_label"));
  word.remove(QStringLiteral("{}"));
  word = word.trimmed();
  // A label that is only "{}" leaves word empty, and every string starts with an empty one, so
  // without the isEmpty() test no name would get the label. The match ignores case: with "Table
  // {}", "table 9" stays as typed.
  if (!word.isEmpty() && name.startsWith(word, Qt::CaseInsensitive)) return name;
  return texts.table_name_label(name);
}

QString tableSideCoverChip(const Json& tableMap, const std::string& stationId,
                           const std::optional<tableside::HouseLookup>& house, const l10n::AppLocalizations& texts) {
  const auto binding = tableside::bindingFor(tableMap, stationId, house);
  if (!binding || binding->tableName.empty()) return {};
  return tableSideTitle(texts, binding->tableName);
}

namespace {

QString tableSideCoverChipOf(StoreContext* store) {
  if (!store) return {};
  SettingSession* admin = store->session("table_side_admin");
  if (!admin) return {};
  HouseSettingsSession& house = store->documents().house();
  const tableside::HouseLookup lookup{[&house](const std::string& id) { return house.getTableName(id); },
                                      [&house](const std::string& id) { return house.getRoomInfoForTable(id); }};
  return tableSideCoverChip(admin->curr({"data", "table_map"}), store->station().value_or(QString()).toStdString(),
                            lookup, l10n::localizationsForCode(store->locale()));
}

}  // namespace

// The chip is handed over as a callback holding the store pointer, so each call reads the table
// map, station and locale afresh.
TableSideCoverPage::TableSideCoverPage(QString storeId, SelfServiceCoverDeps deps, QWidget* parent)
    : SelfServiceCoverPage(self_service::SelfServiceApp::tableside, std::move(storeId), deps,
                           [store = deps.store] { return tableSideCoverChipOf(store); }, parent) {}

}  // namespace kestrio
