#pragma once
// The order top bar's customer button: the delivery customer page over the open order,
// and the record it hands back written into the order.
#include <qcoro/qcorotask.h>
#include <QString>

#include "app/apps/orders/entry/delivery_customer_info_page.h"

class QWidget;

namespace kestrio {

class OrderPage;

// Opens the page over `over`'s window for the order and writes the record back when it
// closes with one. Completes when the page has closed.
QCoro::Task<> editOrderCustomer(QWidget* over, DeliveryCustomerInfoPage::Deps deps, QString orderId);

// The top bars the order page shows, now and after every rebuild of its screens, open
// the customer page with these deps (the page's own button action is left unset).
void hookCustomerButtons(OrderPage* page, DeliveryCustomerInfoPage::Deps deps);

}  // namespace kestrio
