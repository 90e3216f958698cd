/*
 * Opens the customer form over the whole window and, once it is submitted, writes the record into
 * the order. editOrderCustomer is a coroutine that fills the form from a snapshot, waits for the
 * page to be destroyed and only then saves. CustomerButtonHook ties it to the customer buttons of
 * an order page, looking again whenever the page is shown or laid out, since top bars can appear
 * later.
 */
#include "app/apps/orders/page/order_customer_editor.h"

#include <qcoro/qcorosignal.h>

#include <QEvent>
#include <QPointer>
#include <QPushButton>

#include "app/apps/orders/page/order_app_bar.h"
#include "app/apps/orders/page/order_page.h"
#include "app/apps/payments/views/dialog_run.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"
#include "app/utils/log.h"

namespace kestrio {

QCoro::Task<> editOrderCustomer(QWidget* over, DeliveryCustomerInfoPage::Deps deps, QString orderId) {
  if (!over || !deps.orders) co_return;
  // Taken out first, because deps is moved into the page below while the session is still needed
  // for the save.
  OrderSession* orders = deps.orders;
  const std::optional<Json> snapshot = orders->snapshot(orderId.toStdString());
  DeliveryCustomerInfo info;
  // Without a snapshot the form still opens, but empty.
  if (snapshot) info = customerInfoFromOrder(*snapshot);
  QWidget* host = over->window();
  auto result = std::make_shared<std::optional<DeliveryCustomerInfo>>();
  DeliveryCustomerInfoPage::Callbacks callbacks;
  QPointer<DeliveryCustomerInfoPage> page;
  // Captured by reference because page is still null here and is assigned only after the callbacks
  // are built.
  callbacks.onBack = [&page] {
    if (page) page->deleteLater();
  };
  callbacks.onSubmit = [&page, result](DeliveryCustomerInfo record) {
    *result = std::move(record);
    if (page) page->deleteLater();
  };
  page = new DeliveryCustomerInfoPage(std::move(deps), info, std::move(callbacks), orderId.toStdString(), host);
  page->setGeometry(host->rect());
  page->setAutoFillBackground(true);
  // The page goes on Back, on submit, or with its window. A wait on its own destroyed
  // signal would never resume (it is queued to the page); this end outlives it.
  DialogRunEnd end;
  QObject::connect(page, &QObject::destroyed, &end, &DialogRunEnd::fire);
  page->raise();
  page->show();
  // If the page is already gone, done has been emitted and waiting for it would never end.
  if (!end.fired) co_await qCoro(&end, &DialogRunEnd::done);
  // Back and a closed window leave the result empty, so nothing is written.
  if (!*result) co_return;
  const DeliveryCustomerInfo record = **result;
  BaseOrderSession::EditFn write = [record](Json& order) { writeCustomerRecord(order, record); };
  // A failed save is logged and goes no further, so the caller's coroutine runs on and can clear
  // busy_.
  try {
    co_await orders->editOrder(orderId.toStdString(), std::move(write), -1);
  } catch (const std::exception& e) {
    loge(QStringLiteral("OrderCustomerEditor"), QStringLiteral("Failed to save the customer"),
         QString::fromUtf8(e.what()));
  }
}

namespace {

// Finds the top bars of the order page's screens as they come and goes.
class CustomerButtonHook : public QObject {
 public:
  // The page is the parent and so deletes the hook. The direct call to hook covers bars that exist
  // already.
  CustomerButtonHook(OrderPage* page, DeliveryCustomerInfoPage::Deps deps)
      : QObject(page), page_(page), deps_(std::move(deps)) {
    page->installEventFilter(this);
    hook();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The type first: the page's own teardown sends other events, and reading page_ then
    // would cast a half-destroyed page.
    if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) && watched == page_) hook();
    return QObject::eventFilter(watched, event);
  }

 private:
  void hook() {
    if (!page_) return;
    for (OrderTopBar* bar : page_->findChildren<OrderTopBar*>()) {
      QPushButton* button = bar->customerButton();
      // hook runs many times over the same bars; the property keeps each button to one connection,
      // so one click opens one form.
      if (!button || button->property("customerHooked").toBool()) continue;
      button->setProperty("customerHooked", true);
      const QString orderId = QString::fromStdString(page_->orderId());
      QPointer<QPushButton> guard(button);
      connect(button, &QPushButton::clicked, this, [this, guard, orderId] {
        // busy_ is shared by all buttons of the page, so a second form cannot open while one is
        // up.
        if (guard && !busy_) {
          busy_ = true;
          QPointer<CustomerButtonHook> self(this);
          // Everything is passed as a parameter, not captured: the lambda object is gone after
          // this statement, while parameters live in the coroutine's frame. The hook may be
          // deleted while the form is open, hence the guarded pointer.
          runDetached([](QPointer<CustomerButtonHook> self, QPointer<QPushButton> b,
                         DeliveryCustomerInfoPage::Deps deps, QString id) -> QCoro::Task<> {
            co_await editOrderCustomer(b, std::move(deps), id);
            if (self) self->busy_ = false;
          }(self, guard, deps_, orderId));
        }
      });
    }
  }

  QPointer<OrderPage> page_;
  DeliveryCustomerInfoPage::Deps deps_;
  bool busy_ = false;
};

}  // namespace

void hookCustomerButtons(OrderPage* page, DeliveryCustomerInfoPage::Deps deps) {
  // Not leaked: the page owns the hook through the QObject parent.
  if (page) new CustomerButtonHook(page, std::move(deps));
}

}  // namespace kestrio
