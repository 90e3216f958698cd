/*
 * Describes stations as data for the generic record page: which records to list, how each column
 * reads and prints them, and what a new one holds. stationKindTable builds that description, and
 * StationPage hands it to RecordPage with a factory that makes the inspector for a given id.
 */
#include "app/apps/admin/user_edit/station_page.h"

#include "app/apps/admin/user_edit/station_inspector_panel.h"
#include "app/state/settings_values.h"
#include "app/state/users_settings_session.h"

namespace kestrio::user_edit {
namespace {

// The returned function keeps only the pointer, so key must outlive the table; the callers here
// pass string literals.
std::function<Json(const RecordRow&)> stationPageFlag(const char* key) {
  return [key](const RecordRow& r) { return Json(settings::isTrue(settings::member(r.record, key))); };
}

}  // namespace

RecordKindTable stationKindTable(const l10n::AppLocalizations& texts) {
  RecordKindTable kindTable;
  kindTable.texts = stationTexts(texts);
  // The two fixed widths take 250, so a table 800 wide leaves 550 for the three flag columns to
  // share.
  kindTable.columns = {
      {QStringLiteral("ID"), 110, true, [](const RecordRow& r) { return Json(r.id.toStdString()); }},
      // Sorts by whether a code is set (false before true): the code itself is a hash.
      {texts.text(QStringLiteral("label_code")), 140, true,
       [](const RecordRow& r) { return Json(secretSet(settings::member(r.record, "code"))); }, &secretCell},
      {texts.text(QStringLiteral("user_caller_id")), 0, true, stationPageFlag("caller_id"), &checkCell,
       Qt::AlignCenter},
      {texts.text(QStringLiteral("online")), 0, true, stationPageFlag("online"), &checkCell, Qt::AlignCenter},
      {texts.text(QStringLiteral("cash_drawer")), 0, true, stationPageFlag("batch"), &checkCell, Qt::AlignCenter},
  };
  kindTable.rows = [](const UsersSettingsSession& users) { return rowsOfKind(users, "STATION"); };
  kindTable.compare = &compareTexts;
  // The kind must equal the one that rows filters by, or a newly created station would not be
  // listed.
  kindTable.defaults = [] {
    return Json{{"kind", "STATION"}, {"code", ""}, {"caller_id", false}, {"online", false}, {"batch", false}};
  };
  kindTable.create = [](UsersSettingsSession& users, const std::string& id, Json record) {
    users.set_curr({"data", id}, std::move(record));
  };
  kindTable.minTableWidth = 800;
  return kindTable;
}

StationPage::StationPage(UserEditEnv env, QWidget* parent)
    : RecordPage(
          env, stationKindTable(env.texts),
          [](RecordPage& page, const QString& id) -> QWidget* { return new StationInspectorPanel(page.env(), id); },
          520, 680, parent) {}

}  // namespace kestrio::user_edit
