// What became of money and orders the store undid: the table's last order closed or
// voided (with what a void gave back), and payments of the order the store voided.
import { t } from "../../l10n/l10n";
import type { GuestOrderSession } from "../../order/session";
import { undonePayments } from "../../order/settled";
import type { JsonMap } from "../../order/types";
import { asText, money, safeFloat } from "../../util/money";
import { Icon } from "../common/icons";

// Shown until this browser's next round at the table goes.
export function ClosedOrderNotice({ session }: { session: GuestOrderSession }) {
  const n = session.closedNotice;
  const o = session.currentOrder();
  if (!n || (o && asText(o.table_id) !== n.table)) return null;
  const number = n.number === null ? "" : String(n.number);
  const text = n.status === "completed" ? t("guest_order_closed_new")
    : n.refunded > 0 ? t("guest_order_cancelled_refunded", number, money(n.refunded)) : t("guest_order_cancelled", number);
  return (
    <div class="notice" role="status" data-testid="closed-order">
      <Icon name="info" size={20} /> {text}
    </div>
  );
}

export function VoidedPaymentsNotice({ order }: { order: JsonMap | null }) {
  const undone = undonePayments(order);
  if (!undone.length) return null;
  return (
    <div class="notice" role="status" data-testid="voided-payment">
      {undone.map((p) => <div key={asText(p.id)}>{t("guest_payment_voided_refunded", money(safeFloat(p.amount)))}</div>)}
    </div>
  );
}
