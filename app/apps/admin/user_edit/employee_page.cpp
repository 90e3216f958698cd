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

RecordTableSpec employeeTableSpec() {
  RecordTableSpec spec;
  spec.texts = employeeTexts();
  spec.columns = {
      {QStringLiteral("ID"), 90, true, [](const RecordRow& r) { return Json(r.id.toStdString()); }},
      {QStringLiteral("Name"), 90, true, [](const RecordRow& r) { return Json(joinedName(r.record).toStdString()); }},
      {QStringLiteral("Code"), 0, false, [](const RecordRow& r) { return Json(secretSet(settings::member(r.record, "code"))); },
       &secretCell},
  };
  spec.rows = [](const UsersSettingsSession& users) { return rowsOfKind(users, "EMPLOYEE"); };
  spec.compare = &compareTexts;
  spec.defaults = [] {
    return Json{{"kind", "EMPLOYEE"}, {"first_name", ""}, {"last_name", ""}, {"email", ""},  {"phone", ""},
                {"code", ""},         {"card", ""},       {"ssn", ""},       {"fingerprint", ""}, {"driver", false},
                {"street", ""},       {"city", ""},       {"state", ""},     {"zip", ""},    {"subs", Json::array()}};
  };
  spec.create = [](UsersSettingsSession& users, const std::string& id, Json record) {
    users.set_curr({"data", id}, std::move(record));
  };
  spec.minTableWidth = 900;
  return spec;
}

EmployeePage::EmployeePage(UserEditEnv env, QWidget* parent)
    : RecordPage(
          env, employeeTableSpec(),
          [](RecordPage& page, const QString& id) -> QWidget* { return new EmployeeInspectorPanel(page.env(), id); },
          520, 680, parent) {}

}  // namespace kestrio::user_edit
