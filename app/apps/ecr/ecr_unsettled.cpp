/*
 * Lists card payments whose outcome is still open, asks whether the batch may be closed over them,
 * and marks the payments once it is closed. askAboutUnsettled ties these steps to the batch as
 * three hooks: one gathers the lines from the orders and from the recorder's pending entries, one
 * shows them in a dialog, and one runs after the close. The hooks read the order session when they
 * are called, so they see its state at that moment.
 */
#include "app/apps/ecr/ecr_unsettled.h"

#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>
#include <set>

#include "app/apps/ecr/ecr_batch.h"
#include "app/apps/ecr/ecr_closed_batches.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/dialog_run.h"
#include "app/platform/local_box.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

// Non-text values come back as their JSON text, so an id stored as the number 42 equals one stored
// as "42". Null and missing both give an empty text.
std::string unsettledText(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

QString unsettledMoney(const Json& value) {
  return QStringLiteral("$") + QString::fromStdString(centsToMoneyText(recordMoneyToCents(value)));
}

QString unsettledLabel(const Json& order) {
  const Json seq = order.value("daily_seq", Json(nullptr));
  // A positive whole number gives a label such as "#12". With 0 or no number the uuid is used, and
  // the id after that.
  if (seq.is_number_integer() && seq.get<std::int64_t>() > 0) return QStringLiteral("#%1").arg(seq.get<std::int64_t>());
  return QString::fromStdString(unsettledText(order, "uuid").empty() ? unsettledText(order, "id")
                                                                      : unsettledText(order, "uuid"));
}

// Serves whole orders and their splits alike, since both keep payments under data.pay. One payment
// can add several lines, for instance an unknown tip adjust and an unknown void.
void unsettledTicket(const QString& order, const Json& ticket, std::vector<QString>& out) {
  if (!ticket.is_object() || !ticket.contains("data") || !ticket["data"].is_object()) return;
  const Json pay = ticket["data"].value("pay", Json::array());
  if (!pay.is_array()) return;
  for (const Json& p : pay) {
    // Also drops entries that are not objects: their method reads as empty, so the value() calls
    // below, which would throw on them, are not reached.
    if (unsettledText(p, "method") != "CREDIT") continue;
    const QString reference = QString::fromStdString(unsettledText(p, "trans_id"));
    const QString ref = reference.isEmpty() ? QString() : QStringLiteral(" (reference %1)").arg(reference);
    const bool voided = unsettledText(p, "action") == "VOID";
    // A payment whose action is VOID no longer needs its sale or tip settled. An unknown void is
    // reported regardless, because the terminal may still hold the charge.
    if (!voided && unsettledText(p, "status") == "UNKNOWN")
      out.push_back(QStringLiteral("Order %1: card sale %2 unknown%3").arg(order, unsettledMoney(p.value("amount", Json())), ref));
    if (!voided && unsettledText(p, "tip_adjust_status") == "UNKNOWN")
      out.push_back(QStringLiteral("Order %1: tip adjust %2 unknown%3")
                        .arg(order, unsettledMoney(p.value("tip_adjust_asked", Json())), ref));
    if (unsettledText(p, "void_status") == "UNKNOWN")
      out.push_back(QStringLiteral("Order %1: void unknown%2").arg(order, ref));
  }
}

}  // namespace

std::vector<QString> unsettledCardPayments(const std::vector<const Json*>& orders, const Json& kept) {
  std::vector<QString> out;
  // Serves twice: an id already in it marks a later copy of the same order, and the kept payments
  // below look up their order's label in it.
  std::map<std::string, QString> labels;
  for (const Json* order : orders) {
    if (!order || !order->is_object()) continue;
    // An order edited here is held twice (its edited and its last synced copy): the first
    // is the one in force.
    const std::string id = unsettledText(*order, "uuid").empty() ? unsettledText(*order, "id") : unsettledText(*order, "uuid");
    // An order without either id cannot be matched to a copy, so it is listed each time it occurs.
    if (!id.empty() && labels.count(id)) continue;
    const QString label = unsettledLabel(*order);
    labels[unsettledText(*order, "uuid")] = label;
    labels[unsettledText(*order, "id")] = label;
    unsettledTicket(label, *order, out);
    const Json splits = order->value("splits", Json::array());
    if (splits.is_array())
      for (const Json& split : splits) unsettledTicket(label, split, out);
  }
  if (kept.is_array()) {
    for (const Json& entry : kept) {
      const std::string orderId = unsettledText(entry, "order_id");
      const auto known = labels.find(orderId);
      // A kept payment may belong to an order that is not in the list; its raw id is shown then.
      const QString label = known != labels.end() ? known->second : QString::fromStdString(orderId);
      const std::string kind = unsettledText(entry, "kind");
      if (kind == "completion" || kind == "load") continue;  // no card payment of the terminal
      const Json payment = entry.value("payment", Json::object());
      // A kind not named here falls through to the plain "payment" wording with its amount, so it
      // still shows up in the warning.
      QString what = kind == "sale"     ? QStringLiteral("card sale %1 sent to the terminal").arg(unsettledMoney(payment.value("amount", Json())))
                     : kind == "mark"   ? QStringLiteral("a payment change")
                     : kind == "order"  ? QStringLiteral("a register order")
                     : kind == "credit" ? QStringLiteral("a gift-card credit back")
                                        : QStringLiteral("payment %1").arg(unsettledMoney(payment.value("amount", Json())));
      out.push_back(label.isEmpty() ? QStringLiteral("%1 kept on this station, not recorded yet").arg(what)
                                    : QStringLiteral("Order %1: %2 kept on this station, not recorded yet").arg(label, what));
    }
  }
  return out;
}

// The items are taken by value because the coroutine outlives the call that starts it.
QCoro::Task<bool> confirmUnsettledBatch(QWidget* parent, std::vector<QString> items) {
  // The parent owns the dialog and may delete it during the wait. The QPointer then turns null,
  // and the answer below becomes false.
  QPointer<QDialog> dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("unsettledBatchDialog"));
  dialog->setWindowTitle(QStringLiteral("Unsettled Card Payments"));
  dialog->setMinimumWidth(460);
  auto* layout = new QVBoxLayout(dialog);
  auto* heading = new QLabel(dialog->windowTitle(), dialog);
  QFont bold = heading->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  heading->setFont(bold);
  layout->addWidget(heading);
  auto* intro = new QLabel(QStringLiteral("These card payments are not settled. Once the batch is closed the terminal "
                                          "can no longer void or adjust them."),
                           dialog);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  for (const QString& item : items) {
    auto* line = new QLabel(QStringLiteral("• ") + item, dialog);
    line->setWordWrap(true);
    layout->addWidget(line);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  auto* close = new QPushButton(QStringLiteral("Close Batch"), dialog);
  close->setStyleSheet(QStringLiteral("color: #d32f2f;"));
  buttons->addWidget(cancel);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  // The wait ends with the dialog's screen too: the close never runs unasked.
  co_await openAndWait(dialog, parent);
  // Dismissing the dialog in another way leaves a result other than Accepted, which counts as a
  // refusal.
  const bool accepted = dialog && dialog->result() == QDialog::Accepted;
  if (dialog) dialog->deleteLater();
  co_return accepted;
}

QCoro::Task<> markClosedBatch(OrderSession& orders) {
  // The ids first: an edit changes what the session holds.
  std::vector<std::string> ids;
  std::set<std::string> seen;
  for (const Json* order : orders.all()) {
    if (!order || !order->is_object()) continue;
    const std::string id =
        unsettledText(*order, "uuid").empty() ? unsettledText(*order, "id") : unsettledText(*order, "uuid");
    // The first copy of an order decides, as in the list above. Inserting into `seen` before the
    // payment check keeps a later copy from being marked in its place.
    if (!id.empty() && seen.insert(id).second && unmarkedClosedPayments(*order)) ids.push_back(id);
  }
  for (const std::string& id : ids) {
    // Caught per order, so one that fails is logged and the rest are still marked. The edit is
    // awaited before the upload so that the upload finds the marks in place.
    try {
      co_await orders.editOrder(id, [](Json& order) { markClosedPayments(order); });
      const SaveResult saved = co_await orders.upsertOrderRemote(id);
      if (!saved.ok())
        logw(QStringLiteral("EcrBatch"), QStringLiteral("Closed batch marks of %1 not uploaded yet: %2")
                                             .arg(QString::fromStdString(id), QString::fromStdString(saved.message())));
    } catch (const std::exception& e) {
      logw(QStringLiteral("EcrBatch"),
           QStringLiteral("Closed batch marks of %1: %2").arg(QString::fromStdString(id), QString::fromUtf8(e.what())));
    }
  }
}

// The hooks hold plain pointers to the session, recorder and store, which must outlive `batch`.
// Their captures live in the stored function objects and not in the coroutine frames, so those
// must not be replaced while a hook is running.
void askAboutUnsettled(EcrBatchDeps& batch, OrderSession* orders, PaymentRecorder* recorder, StoreContext* store,
                       QWidget* over) {
  batch.unsettled = [orders, recorder] {
    // Without a session there is nothing to warn about; without a recorder the orders alone are
    // checked.
    if (!orders) return std::vector<QString>();
    return unsettledCardPayments(orders->all(), recorder ? recorder->box().pending() : Json::array());
  };
  QPointer<QWidget> view(over);
  batch.confirmUnsettled = [view](std::vector<QString> items) -> QCoro::Task<bool> {
    // With the screen gone nobody can be asked, and that counts as a no.
    if (!view) co_return false;
    co_return co_await confirmUnsettledBatch(view, std::move(items));
  };
  batch.closed = [orders, store]() -> QCoro::Task<> {
    if (!orders) co_return;
    // The references are collected before the marking starts to edit the orders, and they are kept
    // even if marking an order fails later.
    if (store && store->box()) keepClosedReferences(*store->box(), cardReferencesOf(orders->all()));
    co_await markClosedBatch(*orders);
  };
}

}  // namespace kestrio
