// What one "Send" changes in the guest's order: the lines not yet sent are flagged, a
// pending hosted-checkout record may be added, the status and business date set. A
// failed send gives all of it back, so a retry sends the same lines once.
import { localIso, localStamp, newPaymentId } from "../util/ids";
import { fixed2, safeFloat } from "../util/money";
import { detailsOf, isMap, JsonMap, listOf } from "./types";

export interface SubmitMark {
  flagged: string[];
  addedPayment: string | null;
  // The open hosted-checkout record as it was before the round updated it.
  removedPending: JsonMap[];
  before: JsonMap;
}

export function isPendingCodepay(p: unknown): boolean {
  return isMap(p) && p.gateway === "codepay" && String(p.status ?? "").toUpperCase() === "PENDING";
}

export function pendingCodepayId(order: JsonMap): string | null {
  const p = listOf(order?.data?.pay).find(isPendingCodepay);
  return p ? String(p.id ?? "") || null : null;
}

// Whether a record is this guest's: a web order is its placer's alone; at a table a
// checkout is its opener's, and this page knows the ones it opened.
function ownRecord(order: JsonMap, p: JsonMap, opened: readonly string[]): boolean {
  return !String(order?.table_id ?? "") || opened.includes(String(p.id ?? ""));
}

// The open hosted checkout of the order that this guest opened; another guest's is never
// named (the backend refuses it).
export function ownPendingCodepay(order: JsonMap, opened: readonly string[]): JsonMap | null {
  return listOf(order?.data?.pay).find((p) => isPendingCodepay(p) && ownRecord(order, p, opened)) ?? null;
}

export function isDeclinedCodepay(p: unknown): boolean {
  return isMap(p) && p.gateway === "codepay" && String(p.status ?? "").toUpperCase() === "DECLINED";
}

function holdsLinesFor(order: JsonMap, paymentId: string): boolean {
  return detailsOf(order).some((l) => l.hold_for === "payment" && String(l.status ?? "").toUpperCase() === "HOLD"
                                      && String(l.hold_payment ?? "") === paymentId);
}

// The guest's own declined checkout whose lines still wait for it (the latest), while it
// has no open one: paid again, it is opened again by its id for those lines.
export function ownDeclinedCheckout(order: JsonMap, opened: readonly string[]): JsonMap | null {
  if (ownPendingCodepay(order, opened)) return null;
  const declined = listOf(order?.data?.pay).filter((p) => isDeclinedCodepay(p) && ownRecord(order, p, opened)
                                                          && holdsLinesFor(order, String(p.id ?? "")));
  return declined.length ? declined[declined.length - 1]! : null;
}

// The checkout this guest pays the order with: its own open one, else its own declined
// one whose lines still wait for it; null: the guest adds a record of its own.
export function ownCheckoutToPay(order: JsonMap, opened: readonly string[]): string | null {
  const chosen = ownPendingCodepay(order, opened) ?? ownDeclinedCheckout(order, opened);
  return chosen ? String(chosen.id ?? "") || null : null;
}

// What the guest's card pays: the amount due, or while the guest's declined checkout
// still holds its lines (which the amount due leaves out, as every checkout's held lines)
// at least what that checkout pays.
export function amountToPay(amountDue: number, order: JsonMap | null, opened: readonly string[]): number {
  const declined = order ? ownDeclinedCheckout(order, opened) : null;
  return declined ? Math.max(amountDue, safeFloat(declined.amount)) : amountDue;
}

export function pendingHostedPayment(orderId: string, amount: number, now: Date): JsonMap {
  return {
    type: "DEBIT", kind: "codepay_hosted", id: newPaymentId(), order_id: orderId, station: "", current_user: "",
    created_at: localStamp(now), action: "SALE", method: "CREDIT", mode: "CREDIT", amount: fixed2(amount),
    total: fixed2(amount), gateway: "codepay", status: "PENDING",
  };
}

// What a card pays for the order: the card price under a cash discount, else what is
// left (a balance of 0 or more), else the total.
export function cardAmount(order: JsonMap | null): number {
  const o = order?.data?.order;
  if (!isMap(o)) return 0;
  if (safeFloat(o.cd_dollar) > 0) return safeFloat(o.pay_by_credit);
  if (o.balance !== undefined && o.balance !== null) {
    const left = safeFloat(o.balance, -1);
    if (left >= 0) return left;
  }
  return safeFloat(o.grand_total);
}

export function newLineCount(order: JsonMap | null): number {
  return detailsOf(order).filter((l) => l.submitted !== true).length;
}

// Flags the new lines and sets what the round sets. Null when nothing is new. `opened`:
// the pending records this page opened; at a table only those are the guest's own.
export function markRound(order: JsonMap, withCreditPayment: boolean, businessDate: string, now: Date,
                          web: boolean, opened: readonly string[] = []): SubmitMark | null {
  const before: JsonMap = {
    status: order.status, submitted_at: order.submitted_at, y_m_d: order.y_m_d, source: order.source,
    type: order.type,
  };
  const stamp = localIso(now);
  const flagged: string[] = [];
  for (const line of detailsOf(order)) {
    if (line.submitted === true) continue;
    line.submitted = true;
    line.submitted_at = stamp;
    flagged.push(String(line.id ?? ""));
  }
  if (!flagged.length) return null;
  if (web) {
    order.source = "onlineorder";
    order.type = "online";
  }
  let addedPayment: string | null = null;
  const removedPending: JsonMap[] = [];
  const total = cardAmount(order);
  if (withCreditPayment && total > 0) {
    // One open hosted checkout per guest: a later round updates the guest's own one not
    // yet paid; another guest's checkout is theirs, and this guest adds one of its own.
    if (!Array.isArray(order.data.pay)) order.data.pay = [];
    const open = ownPendingCodepay(order, opened);
    if (open) {
      removedPending.push({ ...open });
      open.amount = open.total = fixed2(total);
    } else {
      const record = pendingHostedPayment(String(order.uuid), total, now);
      order.data.pay.push(record);
      addedPayment = record.id;
    }
  }
  if (web) order.status = withCreditPayment ? "pending_payment" : "submitted";
  else if (withCreditPayment) order.status = "submitted";
  else order.status = ownPendingCodepay(order, opened) ? "pending_payment" : "submitted";
  order.submitted_at = stamp;
  order.y_m_d = businessDate;
  return { flagged, addedPayment, removedPending, before };
}

export function undoRound(order: JsonMap, mark: SubmitMark): void {
  for (const line of detailsOf(order)) {
    if (!mark.flagged.includes(String(line.id ?? ""))) continue;
    delete line.submitted;
    delete line.submitted_at;
  }
  if (mark.addedPayment && Array.isArray(order.data?.pay))
    order.data.pay = order.data.pay.filter((p: JsonMap) => !(isMap(p) && p.id === mark.addedPayment));
  // An updated open record gets its amount back.
  for (const before of mark.removedPending) {
    const p = listOf(order.data?.pay).find((x) => isMap(x) && x.id === before.id);
    if (p) Object.assign(p, { amount: before.amount, total: before.total });
  }
  for (const [k, v] of Object.entries(mark.before)) {
    if (v === undefined) delete order[k];
    else order[k] = v;
  }
}
