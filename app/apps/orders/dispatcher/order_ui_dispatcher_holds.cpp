// Held lines wait before they go to the kitchen; a release sends them at once.
#include "app/apps/orders/dispatcher/hold_dialog.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/services/orders/order_ui_services.h"
#include "app/state/orders/order_session.h"

namespace kestrio::order_ui_dispatcher {
namespace {

// Gives upper case so that comparisons ignore the stored case: "hold" matches HOLD. A value that
// is not text becomes an empty string, which matches no status or kind.
QString upperText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()).toUpper() : QString();
}

bool isNoteOrSeparator(const Json& line) {
  const QString kind = upperText(line.value("kind", Json()));
  return kind == QLatin1String("SEPARATOR") || kind == QLatin1String("NOTE");
}

// The status and the time change together; a PENDING line with an old time left on it would
// contradict itself.
void release(Json& line) {
  line["status"] = "PENDING";
  line["hold_till"] = "";
}

// The order-hold map is replaced on every hold and release.
void resetOrderHold(Json& ticket) { ticket["data"]["order"]["hold"] = Json{{"ts", ""}}; }

}  // namespace

// The clock of the services, when one is set, replaces the system time.
QDateTime _now(const OrderScreen& screen) {
  if (screen.services && screen.services->clock) return screen.services->clock();
  return QDateTime::currentDateTime();
}

// Offers the ticket's lines in a dialog and writes the chosen times back in one edit. The dialog
// works on a snapshot, so the edit matches lines by id and not by position.
QCoro::Task<> _handleHold(OrderUiContext ctx) {
  OrderSession* orders = ctx.context.orders;
  if (!orders || !ctx.context.page) co_return;
  const auto snapshot = orders->snapshot(ctx.orderId, ctx.subIdx);
  if (!snapshot) co_return;
  Json candidates = Json::array();
  const Json details = (*snapshot)["data"].value("details", Json::array());
  for (const Json& line : details.is_array() ? details : Json::array())
    if (line.is_object() && !isNoteOrSeparator(line)) candidates.push_back(line);
  if (candidates.empty()) co_return;
  const Json presetText = _feesValue(ctx.context, "order_hold");
  const std::string text = presetText.is_string() ? presetText.get<std::string>() : std::string();
  std::vector<int> presets;
  // Blank text skips the parser and leaves the presets empty.
  if (!QString::fromStdString(text).trimmed().isEmpty()) presets = hold_rules::parsePresets(text);
  // Named, not a temporary of the co_await: the compiler destroys those twice.
  std::function<QDateTime()> clock = [services = ctx.context.services] {
    return services && services->clock ? services->clock() : QDateTime::currentDateTime();
  };
  QWidget* over = ctx.context.page;
  auto dialog = _showHoldDialog(over, candidates, presets, std::move(clock), _textsOf(ctx.context));
  const auto result = co_await std::move(dialog);
  if (!result) co_return;
  bool held = false;
  bool released = false;
  co_await orders->editOrder(
      ctx.orderId,
      [&](Json& ticket) {
        Json& lines = ticket["data"]["details"];
        if (lines.is_array())
          for (Json& line : lines) {
            if (!line.is_object()) continue;
            const QString status = upperText(line.value("status", Json()));
            // Lines in another status, such as those already sent or voided, stay as they are even
            // if the dialog's result names them.
            if (status != QLatin1String("PENDING") && status != QLatin1String("HOLD")) continue;
            // The result is the complete set of holds. A line found in it gets HOLD and its time,
            // and a held line missing from it is released. With A held and B pending, a result
            // naming B alone ends with B held and A pending.
            const auto it = result->holds.find(_idOf(line));
            if (it != result->holds.end()) {
              line["status"] = "HOLD";
              line["hold_till"] = it->second.toString(QString::fromLatin1(hold_rules::kStoredFormat)).toStdString();
              held = true;
            } else if (status == QLatin1String("HOLD")) {
              release(line);
              released = true;
            }
          }
        resetOrderHold(ticket);
      },
      ctx.subIdx);
  // These run after the edit has been awaited, as they look at the order's state. One dialog can
  // both hold and release lines, so both flags are tested.
  if (held) _maybeAutoReceiptAfterHold(ctx);
  if (released) _maybeAutoReceiptAfterHoldRelease(ctx);
}

// Releases the held lines of one ticket without asking. The edit also clears "attention" when no
// line was held.
QCoro::Task<> _handleOrderRelease(OrderUiContext ctx) {
  OrderSession* orders = ctx.context.orders;
  if (!orders) co_return;
  bool released = false;
  co_await orders->editOrder(
      ctx.orderId,
      [&](Json& ticket) {
        Json& lines = ticket["data"]["details"];
        if (lines.is_array())
          for (Json& line : lines)
            if (line.is_object() && upperText(line.value("status", Json())) == QLatin1String("HOLD")) {
              release(line);
              released = true;
            }
        resetOrderHold(ticket);
        ticket["attention"] = false;
      },
      ctx.subIdx);
  // The edit must finish first, so that the kitchen step finds the lines PENDING and no longer on
  // HOLD. Without a released line nothing is sent.
  if (released) co_await _printKitchen(ctx);
}

// Starts a receipt when the workflow setting is on and the ticket has none yet; its counterpart
// for releases differs in the setting alone.
void _maybeAutoReceiptAfterHold(const OrderUiContext& ctx) {
  if (!ctx.context.orders || !_workflowOn(ctx.context, "auto_receipt_after_hold")) return;
  if (ctx.context.orders->isReceipted(ctx.orderId, ctx.subIdx)) return;
  _startAutoReceipt(ctx, QStringLiteral("auto_receipt_after_hold"));
}

void _maybeAutoReceiptAfterHoldRelease(const OrderUiContext& ctx) {
  if (!ctx.context.orders || !_workflowOn(ctx.context, "auto_receipt_after_hold_release")) return;
  if (ctx.context.orders->isReceipted(ctx.orderId, ctx.subIdx)) return;
  _startAutoReceipt(ctx, QStringLiteral("auto_receipt_after_hold_release"));
}

}  // namespace kestrio::order_ui_dispatcher
