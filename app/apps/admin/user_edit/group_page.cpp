/*
 * Describes permission groups to the shared record table and connects that table to the group
 * inspector. Each column yields a raw Json value for sorting and may have a separate function for
 * the text shown, so formatting does not disturb the order. Rows, defaults and creation are
 * callbacks on the users session, and RecordTablePane calls them when it refreshes or adds a
 * group.
 */
#include "app/apps/admin/user_edit/group_page.h"

#include "app/apps/admin/user_edit/group_inspector_panel.h"
#include "app/state/settings_values.h"
#include "app/state/users_settings_session.h"

namespace kestrio::user_edit {
namespace {

// A number of the record, 0.0 when missing.
std::function<Json(const RecordRow&)> groupPageNumber(const char* key) {
  // The lambda keeps only the pointer, so key must outlive the table; the callers pass string
  // literals. Only null becomes 0.0, while a stored text is passed on and then compares as text.
  return [key](const RecordRow& r) {
    const Json& value = settings::member(r.record, key);
    return value.is_null() ? Json(0.0) : value;
  };
}

// The sign is for display only. Sorting uses the raw numbers, so 5.0% comes before 10.0%, which as
// texts would be the other way round.
QString groupPagePercent(const Json& value) { return printNumber(value) + QStringLiteral("%"); }

}  // namespace

RecordKindTable groupKindTable(const l10n::AppLocalizations& texts) {
  RecordKindTable kindTable;
  kindTable.texts = groupTexts(texts);
  // All eight widths are 0, so the columns share minTableWidth evenly: 1300 / 8 gives each a least
  // width of 162 pixels.
  kindTable.columns = {
      {QStringLiteral("ID"), 0, true, [](const RecordRow& r) { return Json(r.id.toStdString()); }},
      {texts.text(QStringLiteral("name")), 0, true,
       [](const RecordRow& r) { return Json(settings::textOr(settings::member(r.record, "name"))); }},
      {texts.text(QStringLiteral("user_rate")), 0, true, groupPageNumber("rate"), &printNumber},
      {texts.text(QStringLiteral("user_disc_cap_amount")), 0, true, groupPageNumber("disc_cap_amount"), &printNumber},
      {texts.text(QStringLiteral("user_disc_cap_percent")), 0, true, groupPageNumber("disc_cap_percent"),
       &groupPagePercent},
      {texts.text(QStringLiteral("user_grat_cap_percent")), 0, true, groupPageNumber("grat_cap_percent"),
       &groupPagePercent},
      {texts.text(QStringLiteral("user_grat_cap_amount")), 0, true, groupPageNumber("grat_cap_amount"), &printNumber},
      {texts.text(QStringLiteral("user_ticket")), 0, false,
       [](const RecordRow& r) { return Json(settings::isTrue(settings::member(r.record, "can_ticket"))); }, &checkCell,
       Qt::AlignCenter},
  };
  kindTable.rows = [](const UsersSettingsSession& users) {
    std::vector<RecordRow> rows;
    for (const std::string& id : users.groupIds()) {
      const Json* record = users.getGroup(id);
      // An id whose group is not found still gets a row, with an empty name and 0.0 for its
      // numbers.
      rows.push_back({QString::fromStdString(id), record ? *record : Json::object()});
    }
    return rows;
  };
  kindTable.compare = &compareNumbersOrTexts;
  kindTable.defaults = [] {
    // The zeros are floating point, so a new group reads 0.0 in the table, just as a missing
    // number does.
    return Json{{"kind", "GROUP"},
                {"name", ""},
                {"rate", 0.0},
                {"disc_cap_amount", 0.0},
                {"disc_cap_percent", 0.0},
                {"grat_cap_percent", 0.0},
                {"grat_cap_amount", 0.0},
                {"can_ticket", false},
                {"subs", Json::array()}};
  };
  kindTable.create = [](UsersSettingsSession& users, const std::string& id, Json record) {
    users.createGroup(id, std::move(record));
  };
  kindTable.minTableWidth = 1300;
  return kindTable;
}

GroupPage::GroupPage(UserEditEnv env, QWidget* parent)
    : RecordPage(
          env, groupKindTable(env.texts),
          [](RecordPage& page, const QString& id) -> QWidget* {
            // The panel calls this back after an awaited write, when the page may already be gone,
            // hence a guarded pointer and not the reference.
            QPointer<RecordPage> host(&page);
            return new GroupInspectorPanel(page.env(), id, [host] {
              if (host) host->select(std::nullopt);
            });
          },
          500, 650, parent) {}

}  // namespace kestrio::user_edit
