// The order actions in the order the dispatcher compares them. One row per line.
#include "app/apps/orders/dispatcher/order_ui_ops.h"

namespace kestrio {
namespace {

using A = OrderUiAction;
constexpr bool G = true;  // gift-card guard
constexpr bool S = true;  // on the split ticket of the event's "sub_idx"
constexpr bool W = true;  // awaited

constexpr OrderUiOp kOps[] = {
    {"tap_detail", A::tapDetail, false, false, W},
    {"move_up", A::moveUp, false, false, W},
    {"move_down", A::moveDown, false, false, W},
    {"receipt", A::receipt, false, false, W},
    {"receipt_slave", A::receiptSlave, false, S, W},
    {"send", A::send, false, false, W},
    {"save", A::save, false, false, false},
    {"payment_complete", A::paymentComplete, false, false, false},
    {"+", A::plus, G, false, W},
    {"-", A::minus, false, false, W},
    {"set_qty", A::setQty, false, false, W},
    {"item_note", A::itemNote, G, false, W},
    {"note", A::note, false, false, W},
    {"item_sep", A::itemSep, false, false, W},
    {"open_food", A::openFood, false, false, W},
    {"open_bar", A::openBar, false, false, W},
    {"order_merge", A::orderMerge, false, false, W},
    {"change_price", A::changePrice, G, false, W},
    {"item_edit", A::itemEdit, G, false, W},
    {"item_disc", A::itemDisc, G, false, W},
    {"disc", A::disc, false, false, W},
    {"grat", A::grat, false, false, W},
    {"togo", A::togo, G, false, W},
    {"split_add", A::splitAdd, false, false, W},
    {"to_sub", A::toSub, false, false, W},
    {"to_master", A::toMaster, false, false, W},
    {"all_to_master", A::allToMaster, false, false, W},
    {"split_combine", A::splitCombine, false, false, W},
    {"split_revert", A::splitRevert, false, false, W},
    {"pay_rest", A::payRest, false, false, W},
    {"select_item", A::selectItem, false, false, W},
    {"void_order", A::voidOrder, false, false, W},
    {"order_void", A::voidOrder, false, false, W},
    {"order_close", A::orderClose, false, false, W},
    {"split_void", A::splitVoid, false, S, W},
    {"split_reopen", A::splitReopen, false, S, W},
    {"hold", A::hold, false, false, W},
    {"order_release", A::orderRelease, false, false, W},
    {"merge_order", A::nothing, false, false, false},
    {"tax_free", A::taxFree, false, false, W},
    {"on_tab", A::nothing, false, false, false},
    {"change_server", A::changeServer, false, false, W},
    {"change_table", A::changeTable, false, false, W},
    {"guest_count", A::guestCount, false, false, W},
    {"item_split", A::itemSplit, G, false, W},
    {"even_split", A::evenSplit, false, false, W},
    {"gift_card", A::giftCard, false, false, W},
    {"giftcard", A::giftCard, false, false, W},
    {"coupon", A::coupon, false, false, W},
    {"item_void", A::itemVoid, false, false, W},
};

}  // namespace

std::span<const OrderUiOp> orderUiOps() { return kOps; }

}  // namespace kestrio
