#pragma once
// What the pay panel screen reads of the store's settings and how it checks who may
// tender or void, apart from the order session (the two declare types of one name).
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace kestrio {

class StoreContext;

namespace pay_panel_access {

// The store-wide payment setting is the boolean true ("one_click", "auth_pay_method", "show_cd").
bool paymentOn(const StoreContext* store, const char* key);
// The "fees" document's data.enable_cd is true.
bool feesCashDiscount(const StoreContext* store);
// The fees document's cd_text, "CD" when absent.
QString cdLabel(const StoreContext* store);
bool showTender(const StoreContext* store);
// The station's hidden methods; none without a station.
std::vector<std::string> hiddenMethods(const StoreContext* store);
// Calls `changed` (while `receiver` lives) whenever the store's fees document changes.
void onFeesChanged(const StoreContext* store, QObject* receiver, std::function<void()> changed);

// The current server when authorised for the key; otherwise the server PIN pad's
// employee, who must be authorised too; none when refused.
QCoro::Task<std::optional<QString>> authorizeMethod(const StoreContext* store, QWidget* host, QString permissionKey);
// "pay_void" through the access check.
QCoro::Task<bool> requireVoidAuth(const StoreContext* store, QWidget* host);

}  // namespace pay_panel_access
}  // namespace kestrio
