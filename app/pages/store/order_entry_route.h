#pragma once
// Builds the order entry screen for "/s/<storeId>/orders/<orderId>" from the store
// shell it shows in, and hands a kept screen the next location's inputs.
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace kestrio {

class StoreShell;
struct OrderEntryInputs;

// Null when the shell is not framed by an open store (the route then shows its placeholder).
QWidget* createOrderEntryRoute(StoreShell& shell, OrderEntryInputs inputs,
                               std::function<void(const QString&, const QVariant&)> go);
// True when `page` is an entry screen and took the inputs.
bool updateOrderEntryRoute(QWidget* page, OrderEntryInputs inputs);

}  // namespace kestrio
