#pragma once
// What a batch close would leave unsettled on the station: card sales, tip adjusts and
// voids whose answers were lost, and payments still kept in its box. After the close
// the terminal can no longer void or adjust them, so staff are asked first.
#include <QCoro/QCoroTask>
#include <QString>
#include <vector>

#include "kestrio/json.h"

class QWidget;

namespace kestrio {

class OrderSession;
class PaymentRecorder;
class StoreContext;
struct EcrBatchDeps;

// One line per unsettled item, "Order #12: card sale $10.00 unknown (reference R1)".
// `kept`: the box's entries.
std::vector<QString> unsettledCardPayments(const std::vector<const Json*>& orders, const Json& kept);

// "Unsettled Card Payments", the items and "Close Batch" / "Cancel": true to close.
QCoro::Task<bool> confirmUnsettledBatch(QWidget* parent, std::vector<QString> items);

// After a close: marks the card payments of the session's orders as in a closed batch and
// uploads each order it changed, so every station's copy knows; an upload that fails now
// goes with the order's next save.
QCoro::Task<> markClosedBatch(OrderSession& orders);

// A batch close of the store's station: what its orders and box leave unsettled listed,
// staff asked over `over`, and the closed batch's card references kept in its box.
void askAboutUnsettled(EcrBatchDeps& batch, OrderSession* orders, PaymentRecorder* recorder, StoreContext* store,
                       QWidget* over);

}  // namespace kestrio
