#pragma once
// The tableside cover: the kiosk's cover with the chip of the table the station is
// bound to.
#include <optional>

#include "app/apps/kiosk/screens/self_service_cover_page.h"
#include "app/apps/tableside/order/table_binding_rules.h"
#include "app/l10n/app_localizations.h"

namespace kestrio {

// "Table <name>" for the station's entry of the table map; "" when the map is no map
// or has no entry for the station.
// The station's table as its screens title it: "Table 12", but a table the store named
// "Table 9" stays "Table 9" (not "Table Table 9").
QString tableSideTitle(const l10n::AppLocalizations& texts, const std::string& tableName);
QString tableSideCoverChip(const Json& tableMap, const std::string& stationId,
                           const std::optional<tableside::HouseLookup>& house, const l10n::AppLocalizations& texts);

class TableSideCoverPage : public SelfServiceCoverPage {
  Q_OBJECT
 public:
  TableSideCoverPage(QString storeId, SelfServiceCoverDeps deps, QWidget* parent = nullptr);
};

}  // namespace kestrio
