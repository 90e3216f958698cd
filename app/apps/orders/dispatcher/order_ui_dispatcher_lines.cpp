// The dispatcher's handlers that add lines not taken from the menu (notes, separators,
// open items) and that change a line already on the ticket (edit, price, to-go).
#include <QWidget>
#include <cmath>

#include "app/apps/orders/dispatcher/item_editor.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/apps/orders/dispatcher/price_dialog.h"
#include "app/domain/orders/order_temp.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/utils/string_utils.h"

namespace kestrio::order_ui_dispatcher {
namespace {

// Reads a field as text whatever its type: a missing or null field gives an empty string and the
// number 12 gives "12". The presence test must come first, as the line is const and indexing an
// absent key is not allowed there.
std::string textOf(const Json& line, const char* key) {
  if (!line.is_object() || !line.contains(key)) return {};
  const Json& v = line[key];
  return v.is_string() ? v.get<std::string>() : (v.is_null() ? std::string() : v.dump());
}

QString qtext(const std::string& s) { return QString::fromStdString(s); }

// A number of a line (number or numeric text), or the fallback.
double numberOr(const Json& line, const char* key, double fallback) {
  // A field that is absent gives the fallback, and so does a line that is not an object.
  if (!line.is_object() || !line.contains(key)) return fallback;
  return safeFloat(line[key], fallback);
}

Json menuSettings(const OrderScreen& screen) {
  return _menuNode(screen, "settings", "data");
}

// The editor works in percent and the ticket in fractions, so a tax of 8.25 becomes 0.0825.
// Results of the editor go through here before they reach a line.
EditedValues valuesOf(const ItemEditorResult& r) {
  return EditedValues{r.name.toStdString(), r.price, r.qty, r.tax / 100};
}

// Opens the editor for a new line: name first, empty name, price 0, quantity 1 and the
// store's tax.
QCoro::Task<std::optional<ItemEditorResult>> askNewLine(const OrderUiContext& ctx, QString title, QString label) {
  // No page gives the same answer as a cancelled editor, so callers need a single test for both.
  if (!ctx.context.page) co_return std::nullopt;
  // Stored as a fraction and shown as a percentage. It is passed twice below: once as the store's
  // rate and once as the new line's own starting tax.
  const double taxPercent = _storeTaxRate(ctx.context) * 100;
  co_return co_await item_editor::show_item_editor(ctx.context.page, ItemEditorField::name, QString(), std::move(title),
                                                   0, 1, taxPercent, taxPercent, std::move(label),
                                                   _textsOf(ctx.context));
}

// The selected line, and its selected modifier line when one is, that an edit acts on;
// none without a selection, on a separator without a modifier line, or when the
// selected modifier line is not the line's.
struct EditTarget {
  // Copies, so they stay usable while a dialog is open and the ticket changes. An edit has to find
  // the real line again through its id and modId.
  Json line;
  std::optional<std::string> modId;
  Json target;  // the modifier line or the line
};
std::optional<EditTarget> selectedTarget(const _OrderView& view) {
  const Json* found = view.currentDetail();
  if (!found || (view.isLine() && !view.selectedModId)) return std::nullopt;
  // The target starts as the line itself and is replaced by the modifier line when one is
  // selected. A modifier that is not found gives none, so an edit meant for it does not fall on
  // the line instead.
  EditTarget t{*found, view.selectedModId, *found};
  if (t.modId) {
    const Json mods = _modsOf(t.line);
    const int mi = _modIndexOf(mods, t.modId);
    if (mi < 0) return std::nullopt;
    t.target = mods[mi];
  }
  return t;
}

// Shared by open food and open bar, which differ in the title, the line's kind and the settings
// keys. The view is taken before the editor opens, so the new line goes after what was selected at
// that moment.
QCoro::Task<> addOpenItem(OrderUiContext ctx, bool bar) {
  OrderSession* session = ctx.context.orders;
  if (!session) co_return;
  const _OrderView view = _buildOrderView(ctx);
  const auto result = co_await askNewLine(
      ctx, _textsOf(ctx.context).text(bar ? QStringLiteral("open_bar") : QStringLiteral("open_food")), {});
  if (!result) co_return;
  const Json settings = menuSettings(ctx.context);
  Json line =
      openItemLine(bar, _nowMicros(), valuesOf(*result), menuSettingsList(settings, bar ? "open_bar" : "open_food"),
                   menuSettingsList(settings, bar ? "open_bar_kds" : "open_food_kds"));
  // Kept apart from the line, because the selection below needs it once the edit has completed.
  const std::string id = line["id"];
  co_await session->editOrder(
      ctx.orderId, [&](Json& ticket) { insertLineAfter(ticket, view.selectedIndex, line); }, ctx.subIdx);
  _select(ctx, LineSelection{id, std::nullopt});
}

}  // namespace

QCoro::Task<> _addNote(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  const _OrderView view = _buildOrderView(ctx);
  const Json* found = view.currentDetail();
  if (!found || !session) co_return;
  const Json line = *found;
  const std::string kind = textOf(line, "kind");
  // A note belongs to an item, so separators, other notes and voided lines take none.
  if (kind == "SEPARATOR" || kind == "NOTE" || isVoidStatus(lineStatus(line))) co_return;
  const auto result =
      co_await askNewLine(ctx, _textsOf(ctx.context).text(QStringLiteral("item_note")), qtext(textOf(line, "name")));
  if (!result) co_return;
  // The line's own order id is preferred; the context's id stands in when the line has none.
  std::string lineOrder = textOf(line, "order_id");
  if (lineOrder.empty()) lineOrder = ctx.orderId;
  const Json note = itemNoteLine(detailTemplate(lineOrder, session->clock()), lineOrder, _nowMicros(),
                                 valuesOf(*result));
  const std::string lineId = _idOf(line);
  // The note is attached by the line's id, so it still reaches the right line if others were added
  // while the editor was open. The selection does not move, unlike after an order note.
  co_await session->editOrder(
      ctx.orderId, [&](Json& ticket) { appendItemNote(ticket, lineId, note); }, ctx.subIdx);
}

// Adds a note as a line of its own, so no line has to be selected and the note carries the lists
// configured under "note" and "note_kds".
QCoro::Task<> _addOrderNote(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  if (!session) co_return;
  const _OrderView view = _buildOrderView(ctx);
  const QString orderNote = _textsOf(ctx.context).text(QStringLiteral("order_dialog_order_note"));
  const auto result = co_await askNewLine(ctx, orderNote, orderNote);
  if (!result) co_return;
  const Json settings = menuSettings(ctx.context);
  Json line = orderNoteLine(detailTemplate(ctx.orderId, session->clock()), _nowMicros(), valuesOf(*result),
                            menuSettingsList(settings, "note"), menuSettingsList(settings, "note_kds"));
  const std::string id = line["id"];
  co_await session->editOrder(
      ctx.orderId, [&](Json& ticket) { insertLineAfter(ticket, view.selectedIndex, line); }, ctx.subIdx);
  _select(ctx, LineSelection{id, std::nullopt});
}

QCoro::Task<> _insertLine(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  const _OrderView view = _buildOrderView(ctx);
  // A separator needs a selected line to follow, and it is added without a dialog.
  if (!session || !view.currentDetail()) co_return;
  Json line = separatorLine(_nowMicros());
  const std::string id = line["id"];
  co_await session->editOrder(
      ctx.orderId, [&](Json& ticket) { insertLineAfter(ticket, view.selectedIndex, line); }, ctx.subIdx);
  _select(ctx, LineSelection{id, std::nullopt});
}

QCoro::Task<> _addOpenFood(OrderUiContext ctx) { co_await addOpenItem(std::move(ctx), false); }
QCoro::Task<> _addOpenBar(OrderUiContext ctx) { co_await addOpenItem(std::move(ctx), true); }

QCoro::Task<> _itemEdit(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  const auto selected = selectedTarget(_buildOrderView(ctx));
  if (!selected || !session || !ctx.context.page) co_return;
  // No structured binding: gcc 12 mishandles them in coroutines.
  const Json line = selected->line;
  const std::optional<std::string> modId = selected->modId;
  const Json target = selected->target;
  // Sent lines and their modifier lines are no longer edited, only voided.
  const std::string status = lineStatus(line);
  if (isVoidStatus(status) || status == "PLACED") co_return;
  // The line can be open while its modifier line is already voided, so the modifier is tested on
  // its own.
  if (modId && isVoidStatus(lineStatus(target))) co_return;
  const double storeTax = _storeTaxRate(ctx.context);
  const std::string name = textOf(target, "name");
  const double price = numberOr(target, "unit_price", 0);
  const double qty = numberOr(target, "count", 1);
  // A target without its own tax starts from the store's rate. Both are fractions here, so 0.08 is
  // shown as 8, and valuesOf divides by 100 again on the way back.
  const double tax = numberOr(target, "tax", storeTax) * 100;
  const std::string kind = textOf(line, "kind");
  const l10n::AppLocalizations texts = _textsOf(ctx.context);
  const QString title = texts.text(modId                ? QStringLiteral("title_edit_modifier")
                                   : kind == "OPENFOOD" ? QStringLiteral("order_dialog_edit_open_food")
                                   : kind == "OPENBAR"  ? QStringLiteral("order_dialog_edit_open_bar")
                                                        : QStringLiteral("order_dialog_edit_item"));
  const auto result =
      co_await item_editor::show_item_editor(ctx.context.page, ItemEditorField::price, qtext(name), title, price, qty,
                                             storeTax * 100, tax, qtext(textOf(line, "name")), texts);
  if (!result) co_return;
  const EditedValues values = valuesOf(*result);
  const std::string lineId = _idOf(line);
  co_await session->editOrder(
      ctx.orderId,
      [&](Json& ticket) {
        // Looks in the ticket as it is now. If the line or its modifier was removed while the
        // editor was open, nothing is changed.
        if (Json* edited = findTarget(ticket, lineId, modId)) applyItemEdit(*edited, values);
      },
      ctx.subIdx);
}

QCoro::Task<> _changePrice(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  const auto selected = selectedTarget(_buildOrderView(ctx));
  if (!selected || !session || !ctx.context.page) co_return;
  // No structured binding: gcc 12 mishandles them in coroutines.
  const Json line = selected->line;
  const std::optional<std::string> modId = selected->modId;
  const Json target = selected->target;
  const auto text =
      co_await showPriceDialog(ctx.context.page, numberOr(target, "unit_price", 0), _textsOf(ctx.context));
  // A closed dialog and an empty entry both leave the price alone; an empty entry is not taken as
  // 0.
  if (!text || text->isEmpty()) co_return;
  const auto price = parseDouble(text->toStdString());
  // "NaN" and "Infinity" read as numbers but are no price (and cannot be stored).
  if (!price || !std::isfinite(*price)) co_return;
  const std::string lineId = _idOf(line);
  co_await session->editOrder(
      ctx.orderId,
      [&](Json& ticket) {
        // Writes the unit price and nothing else, so name, quantity and tax keep their values,
        // unlike in _itemEdit.
        if (Json* edited = findTarget(ticket, lineId, modId)) (*edited)["unit_price"] = *price;
      },
      ctx.subIdx);
}

QCoro::Task<> _toggleTogo(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  if (!session) co_return;
  const auto lineId = session->selectedDetailId(ctx.orderId, ctx.subIdx);
  if (!lineId) co_return;
  // A reference into the session's data, read before the first suspension. The edit below
  // therefore works with a copy of the id and finds the line again.
  const Json& line = session->getDetail(ctx.orderId, *lineId, ctx.subIdx);
  if (!line.is_object()) co_return;
  const std::string status = lineStatus(line);
  if (isVoidStatus(status) || status == "PLACED") co_return;
  const std::string id = *lineId;
  co_await session->editOrder(
      ctx.orderId,
      [&](Json& ticket) {
        // A missing field or one that is not true counts as off, so the first toggle gives true
        // and the next gives false. The value is read inside the edit, so it flips the current
        // state and not an earlier one.
        if (Json* target = findDetailInTicket(ticket, id)) (*target)["togo"] = (*target).value("togo", Json()) != Json(true);
      },
      ctx.subIdx);
}

}  // namespace kestrio::order_ui_dispatcher
