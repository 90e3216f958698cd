/*
 * Describes administrators to the generic record page: which columns to show, how to list and
 * create records, and which panel edits one. The page itself only passes this table and a panel
 * factory on to its base, so listing, sorting and selection run through the functions stored in
 * the table.
 */
#include "app/apps/admin/user_edit/admin_manage_page.h"

#include "app/apps/admin/user_edit/admin_inspector_panel.h"
#include "app/apps/admin/user_edit/employee_page.h"
#include "app/state/settings_values.h"
#include "app/state/users_settings_session.h"

namespace kestrio::user_edit {

RecordKindTable adminKindTable(const l10n::AppLocalizations& texts) {
  RecordKindTable kindTable;
  kindTable.texts = adminTexts(texts);
  // Each column gives a JSON value for its row. The code column adds secretCell, so its cell is
  // drawn apart from the plain true or false it sorts by.
  kindTable.columns = {
      {QStringLiteral("ID"), 120, true, [](const RecordRow& r) { return Json(r.id.toStdString()); }},
      {texts.text(QStringLiteral("customer_name")), 0, true,
       [](const RecordRow& r) { return Json(joinedName(r.record).toStdString()); }},
      // Sorts by whether a code is set: the code itself is a hash.
      {texts.text(QStringLiteral("label_code")), 110, true,
       [](const RecordRow& r) { return Json(secretSet(settings::member(r.record, "code"))); }, &secretCell,
       Qt::AlignRight | Qt::AlignVCenter},
  };
  kindTable.rows = [](const UsersSettingsSession& users) {
    std::vector<RecordRow> rows;
    for (const std::string& id : users.adminIds()) {
      const Json* record = users.getAdmin(id);
      // The record is copied into the row. An id whose record is not found still gets a row, with
      // an empty object.
      rows.push_back({QString::fromStdString(id), record ? *record : Json::object()});
    }
    return rows;
  };
  kindTable.compare = &compareTexts;
  kindTable.defaults = [] {
    // The starting fields of a new administrator. The ADMIN type is what places it in this list;
    // code and card start empty, so neither counts as set.
    return Json{{"type", "ADMIN"}, {"kind", "EMPLOYEE"}, {"first_name", ""}, {"last_name", ""}, {"email", ""},
                {"phone", ""},     {"code", ""},         {"card", ""},       {"ssn", ""},       {"fingerprint", ""},
                {"driver", false}, {"street", ""},       {"city", ""},       {"state", ""},     {"zip", ""}};
  };
  kindTable.create = [](UsersSettingsSession& users, const std::string& id, Json record) {
    users.createAdmin(id, std::move(record));
  };
  kindTable.minTableWidth = 480;
  kindTable.tintSelected = true;
  return kindTable;
}

AdminPage::AdminPage(UserEditEnv env, QWidget* parent)
    : RecordPage(
          env, adminKindTable(env.texts),
          [](RecordPage& page, const QString& id) -> QWidget* { return new AdminInspectorPanel(page.env(), id); }, 520,
          520, parent) {
  setMinPaneShare(0.45);
}

}  // namespace kestrio::user_edit
