#include "app/apps/admin/user_edit/employee_page.h"

#include "app/apps/admin/user_edit/employee_inspector_panel.h"
#include "app/state/settings_values.h"
#include "app/state/users_settings_session.h"

namespace kestrio::user_edit {

QString joinedName(const Json& record) {
  const QString first = QString::fromStdString(settings::textOr(settings::member(record, "first_name")));
  const QString last = QString::fromStdString(settings::textOr(settings::member(record, "last_name")));
  return (first + QLatin1Char(' ') + last).trimmed();
}

RecordKindTable employeeKindTable(const l10n::AppLocalizations& texts) {
  RecordKindTable kindTable;
  kindTable.texts = employeeTexts(texts);
  kindTable.columns = {
      {QStringLiteral("ID"), 90, true, [](const RecordRow& r) { return Json(r.id.toStdString()); }},
      {texts.text(QStringLiteral("customer_name")), 90, true,
       [](const RecordRow& r) { return Json(joinedName(r.record).toStdString()); }},
      {texts.text(QStringLiteral("label_code")), 0, false,
       [](const RecordRow& r) { return Json(secretSet(settings::member(r.record, "code"))); }, &secretCell},
  };
  kindTable.rows = [](const UsersSettingsSession& users) { return rowsOfKind(users, "EMPLOYEE"); };
  kindTable.compare = &compareTexts;
  kindTable.defaults = [] {
    return Json{{"kind", "EMPLOYEE"}, {"first_name", ""}, {"last_name", ""},      {"email", ""},
                {"phone", ""},        {"code", ""},       {"card", ""},           {"ssn", ""},
                {"fingerprint", ""},  {"driver", false},  {"street", ""},         {"city", ""},
                {"state", ""},        {"zip", ""},        {"subs", Json::array()}};
  };
  kindTable.create = [](UsersSettingsSession& users, const std::string& id, Json record) {
    users.set_curr({"data", id}, std::move(record));
  };
  kindTable.minTableWidth = 900;
  return kindTable;
}

EmployeePage::EmployeePage(UserEditEnv env, QWidget* parent)
    : RecordPage(
          env, employeeKindTable(env.texts),
          [](RecordPage& page, const QString& id) -> QWidget* { return new EmployeeInspectorPanel(page.env(), id); },
          520, 680, parent) {}

}  // namespace kestrio::user_edit
