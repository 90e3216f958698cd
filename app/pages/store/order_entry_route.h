#pragma once
// Builds the order entry screen for "/s/<storeId>/orders/<orderId>" from the store
// shell it shows in, and hands a kept screen the next location's inputs.
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kestrio {

struct AppBarActions;
class OneTimeCodeClient;
class OrderEntryScreen;
class StoreBoundary;
class StoreLook;
class StoreContext;
class StoreShell;
class ThemeNotifier;
struct OrderEntryInputs;

// The app-bar buttons' actions over the open store: its language and, with `themes`, its
// theme. The snack is left for the screen to set.
std::shared_ptr<AppBarActions> storeAppBarActions(StoreContext* context, ThemeNotifier* themes);

// The entry screen over an open store's objects, hosting the order page once an order
// is shown. `look` and `themes` may be null (English, the modern theme, toggles that only
// click). `back` shows what the entry was opened over, false when there is none (then
// leaving goes to the store). Null when the store provides no order session.
OrderEntryScreen* createOrderEntryScreen(StoreBoundary& boundary, StoreLook* look, ThemeNotifier* themes,
                                         OrderEntryInputs inputs,
                                         std::function<void(const QString&, const QVariant&)> go,
                                         OneTimeCodeClient* otp = nullptr, std::function<bool()> back = {});

// Null when the shell is not framed by an open store (the route then shows its placeholder).
QWidget* createOrderEntryRoute(StoreShell& shell, OrderEntryInputs inputs,
                               std::function<void(const QString&, const QVariant&)> go,
                               OneTimeCodeClient* otp = nullptr, std::function<bool()> back = {});
// True when `page` is an entry screen and took the inputs.
bool updateOrderEntryRoute(QWidget* page, OrderEntryInputs inputs);

}  // namespace kestrio
