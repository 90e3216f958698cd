// The dispatcher's handlers that discount a line or a ticket, set its gratuity or mark
// it free of tax, with the position caps that bound order discounts and gratuity.
#include <qcoro/qcorosignal.h>
#include <QFrame>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <cmath>

#include "app/domain/orders/order_temp.h"
#include "app/apps/orders/dispatcher/discount_sheet.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/apps/orders/dispatcher/tax_free_dialog.h"
#include "app/domain/access/auth_utils.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/utils/json_text.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/pinpad_dialog.h"
#include "app/widgets/ui_style.h"

namespace kestrio::order_ui_dispatcher {
namespace {

using discount_sheet::DiscountResult;

// A number or numeric text; none otherwise.
std::optional<double> numberIn(const Json& value) {
  // A JSON number passes through as it is, while text must parse in full to a finite value. A text
  // such as "NaN" may parse yet could neither be compared with a cap nor shown as a prefill, so it
  // counts as no number.
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    auto parsed = parseDouble(value.get<std::string>());
    if (parsed && std::isfinite(*parsed)) return parsed;
  }
  return std::nullopt;
}

// Turns zero and negative values into none, so that a stored 0 opens the sheet without a prefilled
// value.
std::optional<double> positive(std::optional<double> value) {
  if (value && *value > 0) return value;
  return std::nullopt;
}

// The fees document's list of fractions as preset percentages, or the defaults.
std::vector<double> presetsFrom(const OrderScreen& screen, const char* key, std::vector<double> defaults) {
  // Stored fractions become percentages, so [0.15, 0.18] gives presets of about 15 and 18. Entries
  // that are not numeric are skipped, and the defaults return when nothing usable is left: no
  // store, no list, or a list without a number.
  std::vector<double> presets;
  if (screen.store) {
    const Json list = _feesValue(screen, key);
    if (list.is_array())
      for (const Json& entry : list)
        if (auto v = numberIn(entry)) presets.push_back(*v * 100);
  }
  return presets.empty() ? defaults : presets;
}

// Rounds for display, with halves going away from zero: 12.5 reads as "13". The value that is
// applied stays unrounded.
QString wholePercent(double value) { return QString::number(std::llround(value)); }

// Bounds an entry by its cap: the entry itself, the cap (after the capped message) or,
// for a cap of 0, none after the refusal.
std::optional<double> capped(const OrderScreen& screen, const DiscountResult& r, const std::optional<double>& percentCap,
                             const std::optional<double>& amountCap, const QString& cappedText,
                             const QString& refusal) {
  // A percent entry is measured against the percent cap alone and an amount against the amount cap
  // alone. With a percent cap of 15, an entry of 20 shows "15%" and yields 15, while an entry of
  // 10 passes unchanged. A cap without a value sets no bound.
  const std::optional<double>& cap = r.is_percent ? percentCap : amountCap;
  if (cap && *cap > 0 && r.value > *cap) {
    const QString shown = r.is_percent ? wholePercent(*cap) + QStringLiteral("%") : QString::fromStdString(money(*cap));
    _showSnack(screen, cappedText + shown);
    return *cap;
  }
  // A cap of 0 means the position may not do this at all, so whatever was entered is refused, even
  // 0. The test above must ask for a cap over 0, or this case would be reported as a cap and would
  // return 0 as a value to apply.
  if (cap && *cap == 0) {
    _showSnack(screen, refusal);
    return std::nullopt;
  }
  return r.value;
}

// A tap beside the pad's card closes the override pad as Cancel does.
class TapOutsideCloses : public QObject {
 public:
  // The sheet is both the parent and the watched object, so the filter lives exactly as long as
  // the sheet and eventFilter can take its parent for the sheet.
  TapOutsideCloses(QWidget* sheet, std::function<void()> close) : QObject(sheet), close_(std::move(close)) {
    sheet->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* sheet = static_cast<QWidget*>(parent());
    // Presses that reach the sheet itself are tested against the card's rectangle, which is in the
    // sheet's own coordinates like the event position. Without a direct child frame marked "card"
    // nothing closes.
    if (watched == sheet && event->type() == QEvent::MouseButtonPress) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      QFrame* card = nullptr;
      for (auto* frame : sheet->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
        if (frame->property("kRole").toString() == QLatin1String("card")) card = frame;
      if (card && !card->geometry().contains(at)) {
        // The press is consumed after closing. The sheet is still on the call stack here, which is
        // why the close callback deletes it with deleteLater and not at once.
        close_();
        return true;
      }
    }
    return false;
  }

 private:
  std::function<void()> close_;
};

// The order discount's and the gratuity's shared steps: the sheet, the caps, one edit.
struct ChargeEntry {
  // Prefilled values in the units the sheet shows: a percentage is 15 and not 0.15, so callers
  // convert stored fractions first.
  std::optional<double> initialAmount, initialPercent;
  std::vector<double> presets;
  QString title;
  std::optional<double> percentCap, amountCap;
  QString cappedText, refusal;
  // Writes the bounded value into the ticket. It is a plain function pointer, so the two callers
  // differ in data and in this one rule, not in the steps.
  void (*apply)(Json& ticket, bool isPercent, double value);
};

// By reference to the caller's named entry: gcc 12 frees a braced aggregate argument twice.
QCoro::Task<> enterCharge(OrderUiContext ctx, const ChargeEntry& entry) {
  // The caller awaits this coroutine, so its frame keeps the entry alive while the sheet is open
  // and while the edit runs.
  const auto result = co_await discount_sheet::show_discount_sheet(ctx.context.page, entry.initialAmount,
                                                                   entry.initialPercent, entry.presets, entry.title);
  if (!result) co_return;
  // The cap is applied before the ticket is touched: a refused entry ends here without an edit,
  // and a reduced one is stored at the cap. The result keeps its kind, so a capped percentage is
  // still applied as a percentage.
  const auto value = capped(ctx.context, *result, entry.percentCap, entry.amountCap, entry.cappedText, entry.refusal);
  if (!value) co_return;
  const bool isPercent = result->is_percent;
  co_await ctx.context.orders->editOrder(
      ctx.orderId, [&](Json& t) { entry.apply(t, isPercent, *value); }, ctx.subIdx);
}

}  // namespace

// Asks for a manager's PIN or card and answers true after a match. Cancel, a tap beside the card
// and a destroyed pad answer false, as does a missing page or store, so the caller can treat false
// as "do not discount".
QCoro::Task<bool> _showDiscountAuthDialog(OrderUiContext ctx, QString itemName) {
  QWidget* page = ctx.context.page;
  if (!page || !ctx.context.store) co_return false;
  const PinPadAccess access = _pinPadAccess(*ctx.context.store, nullptr);
  auto users = std::make_shared<Json>(access.usersData);
  auto outcome = std::make_shared<DialogOutcome>();
  // The close callback is built before the pad exists, so both share this holder, which is filled
  // once the pad is created. The QPointer inside turns null when the pad is destroyed, and a late
  // close then has nothing to delete.
  auto sheet = std::make_shared<QPointer<PinPadSheet>>();
  auto close = [outcome, sheet](bool granted) {
    if (*sheet) (*sheet)->deleteLater();
    outcome->finish(granted);
  };
  const QString manager = QStringLiteral("ADMIN");
  PinPadConfig config;
  config.title = QStringLiteral("Discount Override");
  config.icon = iconGlyph(QStringLiteral("percent"));
  config.subtitle = QStringLiteral("\"%1\" is in a no-discount category.\nEnter manager PIN to continue.").arg(itemName);
  // A PIN without a match returns false and leaves the pad open for another try; a match closes
  // the pad before returning. The captures are copies or shared pointers because the pad keeps
  // this callback after the present call has suspended.
  config.onSubmit = [users, match = access.codeMatch, manager, close](QString pin) -> QCoro::Task<bool> {
    if (!auth_utils::getAuthorizedEmployeeId(*users, pin, manager, match)) co_return false;
    close(true);
    co_return true;
  };
  config.onCardSubmit = [users, match = access.cardMatch, manager, close](QString card) -> QCoro::Task<bool> {
    if (!auth_utils::getAuthorizedEmployeeIdByCard(*users, card, manager, match)) co_return false;
    close(true);
    co_return true;
  };
  config.onCancel = [close] { close(false); };
  *sheet = new PinPadSheet(std::move(config), page->window());
  ui::applyStyle(*sheet, ui::paletteOf(page));
  new TapOutsideCloses(*sheet, [close] { close(false); });
  // The pad can also go away with its window, without a button being pressed. Without this
  // connection the coroutine would then wait for an answer that does not come. The outcome is the
  // receiver, so the connection ends with it and the raw pointer is not used afterwards.
  QObject::connect(*sheet, &QObject::destroyed, outcome.get(), [raw = outcome.get()] { raw->finish(false); });
  // A signal sent before the wait begins would be missed, so an outcome that is already there is
  // read directly.
  if (!outcome->done()) co_await qCoro(outcome.get(), &DialogOutcome::finished);
  co_return outcome->value().has_value() && std::any_cast<bool>(outcome->value());
}

// Checks the line, asks for an override when its category forbids discounts, then opens the sheet
// and writes the result. Position caps are not consulted here; they bound the order discount and
// the gratuity.
QCoro::Task<> _applyItemDiscount(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  const _OrderView view = _buildOrderView(ctx);
  const Json* found = view.currentDetail();
  if (!found || !session || !ctx.context.page) co_return;
  // A copy for the dialogs to work from. The ticket may change while they are open, so the edit
  // later looks the line up again by its id.
  const Json line = *found;
  if (isVoidStatus(lineStatus(line))) co_return;
  const Json& cat = jsonField(line, "cat_id");
  if (cat.is_string() && !cat.get<std::string>().empty() && ctx.context.store) {
    const Json node = _menuNode(ctx.context, "menu", cat.get<std::string>());
    // The flag must be the JSON value true. A line without a category id, as well as a missing or
    // differently typed flag, needs no override.
    if (jsonField(node, "disc_not_allowed") == Json(true)) {
      const Json& name = jsonField(line, "name");
      const QString itemName = name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString();
      const bool authorized = co_await _showDiscountAuthDialog(ctx, itemName);
      if (!authorized) co_return;
    }
  }
  // The line's percentage goes to the sheet as stored, without the factor of 100 that the order's
  // fractions need.
  const std::optional<double> initialPercent = numberIn(jsonField(line, "perc_disc"));
  std::optional<double> initialAmount;
  // An amount discount is kept as a modifier line of kind DISC and type CREDIT; the first one
  // supplies the prefill, with "unit_price" preferred over "price".
  for (const Json& mod : _modsOf(line))
    if (jsonField(mod, "kind") == "DISC" && jsonField(mod, "type") == "CREDIT") {
      initialAmount = numberIn(mod.contains("unit_price") ? jsonField(mod, "unit_price") : jsonField(mod, "price"));
      break;
    }
  // Named here: gcc 12 cannot keep a default argument's array alive across co_await.
  const std::vector<double> presets{10, 15, 20};
  const QString title = QStringLiteral("Item Discount");
  const auto result =
      co_await discount_sheet::show_discount_sheet(ctx.context.page, initialAmount, initialPercent, presets, title);
  if (!result) co_return;
  const std::string lineId = _idOf(line);
  const std::string orderId = ctx.orderId;
  // Stays false when the line left the ticket while a dialog was open, so that no vanished line
  // gets selected afterwards.
  bool applied = false;
  co_await session->editOrder(
      ctx.orderId,
      [&](Json& ticket) {
        Json* target = findDetailInTicket(ticket, lineId);
        if (!target) return;
        applied = true;
        if (result->is_percent) applyLinePercent(*target, result->value);
        else applyLineAmount(*target, result->value, orderId, detailTemplate(orderId, session->clock()));
      },
      ctx.subIdx);
  // An amount above 0 selects the line's DISC modifier. A percentage, or an amount of 0, leaves
  // the selection as it was.
  if (applied && !result->is_percent && result->value > 0) _select(ctx, LineSelection{lineId, std::string("DISC")});
}

QCoro::Task<> _applyOrderDiscount(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  if (!session || !ctx.context.page) co_return;
  // An order without a snapshot is read as an empty object, so the sheet simply opens without
  // prefilled values.
  const Json ticket = session->snapshot(ctx.orderId, ctx.subIdx).value_or(Json::object());
  const Json& data = jsonField(jsonField(jsonField(jsonField(ticket, "data"), "order"), "disc"), "data");
  const Json& dollar = jsonField(data, "dollar_disc");
  // "amount" wins over "value", and the sign is dropped: a stored -5 is offered as 5.
  std::optional<double> initialAmount = numberIn(jsonField(dollar, "amount"));
  if (!initialAmount) initialAmount = numberIn(jsonField(dollar, "value"));
  if (initialAmount) initialAmount = std::fabs(*initialAmount);
  // The order's percentage is stored as a fraction, so 0.15 is offered as 15. This must happen
  // before the entry is built, as the sheet and the caps work in percent.
  std::optional<double> initialPercent = positive(numberIn(jsonField(jsonField(data, "percentage_disc"), "value")));
  if (initialPercent) *initialPercent *= 100;
  const auto presets = presetsFrom(ctx.context, "quick_disc", {10, 15, 20});
  const PositionCaps caps = _getPositionCaps(ctx.context);
  // The order's discount opens the sheet under its own default title.
  const ChargeEntry entry{initialAmount,
                          initialPercent,
                          presets,
                          QStringLiteral("Item Discount"),
                          caps.discPerc,
                          caps.discAmt,
                          QStringLiteral("Discount capped at "),
                          QStringLiteral("You do not have permission to apply discounts."),
                          applyOrderDiscount};
  co_await enterCharge(ctx, entry);
}

QCoro::Task<> _applyGrat(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  if (!session || !ctx.context.page) co_return;
  const Json ticket = session->snapshot(ctx.orderId, ctx.subIdx).value_or(Json::object());
  const Json& data = jsonField(jsonField(jsonField(jsonField(ticket, "data"), "order"), "grat"), "data");
  // The gratuity has two sources: a fixed amount under "tip" and a fraction under "service_fee",
  // where 0.18 is offered as 18. Zero or negative values are not offered.
  const std::optional<double> initialAmount = positive(numberIn(jsonField(jsonField(data, "tip"), "amount")));
  std::optional<double> initialPercent = positive(numberIn(jsonField(jsonField(data, "service_fee"), "value")));
  if (initialPercent) *initialPercent *= 100;
  const auto presets = presetsFrom(ctx.context, "gratuity", {10, 15, 18, 20});
  const PositionCaps caps = _getPositionCaps(ctx.context);
  const ChargeEntry entry{initialAmount,
                          initialPercent,
                          presets,
                          QStringLiteral("Gratuity"),
                          caps.gratPerc,
                          caps.gratAmt,
                          QStringLiteral("Gratuity capped at "),
                          QStringLiteral("You do not have permission to apply gratuity."),
                          applyGratuity};
  co_await enterCharge(ctx, entry);
}

QCoro::Task<> _handleTaxFree(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  if (!session || !ctx.context.page) co_return;
  const Json ticket = session->snapshot(ctx.orderId, ctx.subIdx).value_or(Json::object());
  const Json& order = jsonField(jsonField(ticket, "data"), "order");
  const bool marked = jsonField(order, "tax_free") == Json(true);
  const Json& ein = jsonField(order, "ein");
  // The number may be stored as text or as a JSON number. Text is shown without quotes, 123456
  // through its JSON form, and null as an empty field.
  const QString einText = ein.is_string() ? QString::fromStdString(ein.get<std::string>())
                          : ein.is_null() ? QString()
                                          : QString::fromStdString(ein.dump());
  const auto result = co_await _showTaxFreeDialog(ctx.context.page, marked, einText, _textsOf(ctx.context));
  if (!result) co_return;
  const std::string number = result->ein.toStdString();
  const bool taxFree = result->taxFree;
  // The mark and the number are written in one edit, from copies taken out of the dialog's result.
  co_await session->editOrder(
      ctx.orderId, [&](Json& t) { setTaxFree(t, taxFree, number); }, ctx.subIdx);
}

}  // namespace kestrio::order_ui_dispatcher
