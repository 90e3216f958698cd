// The guest's card payment on both pages (the table's cart and the online checkout):
// the page's readiness first, then one charge, then the order placed. The charge's
// payment id is kept before the call and used again until an answer comes, so a lost
// reply never becomes a second charge; an order that holds an approved charge is only
// placed again, never charged again.
import { guestApi, isOffline } from "../../backend/guest_api";
import { t } from "../../l10n/l10n";
import type { GuestOrderSession } from "../../order/session";
import { detailsOf, JsonMap } from "../../order/types";
import { newPaymentId } from "../../util/ids";
import { asText, safeFloat } from "../../util/money";
import { amountDueOf } from "../../order/quote";
import { approvedCardPayment, CardFields, confirmNewTotal } from "./payments";
import { offlineNotice } from "./offline";
import { placeHeldChargeOnce } from "./held_charge";
import { reasonText } from "./reason_texts";
import { showSnack } from "./snack";

export { offlineNotice };

const alreadyCharged = "this payment was already charged";

export interface CardPaymentPlan {
  session: GuestOrderSession;
  storeId: string;
  // What the charge is for: the amount the page shows.
  amount: number;
  // The page's own checks before any charge (the code, the phone, the store open, the
  // table still taking payment); false stops with nothing charged.
  ready: () => Promise<boolean>;
  // The card for the amount it will be charged: the card form (table page) or the fields
  // typed in the step (online); null when the guest cancelled.
  card: (amount: number) => Promise<CardFields | null>;
  // Places (or sends again) the order holding the approved charge; throws the refusal.
  place: () => Promise<void>;
  // False once the page that started the payment has gone.
  alive: () => boolean;
  // Waits between placing attempts after a lost connection (tests shorten it).
  backoffMs?: number[];
}

export type CardPaymentResult = "placed" | "stopped" | "unplaced";

function reasonOf(e: unknown): string {
  return String((e as Error)?.message ?? e);
}

// The order's daily number once the backend gave it (when the order was placed).
export function guestDailySeq(session: GuestOrderSession): number | null {
  const o = session.currentOrder();
  return typeof o?.daily_seq === "number" && o.daily_seq > 0 ? o.daily_seq : null;
}

// The charge of the current order. The approved record is written into the order; a
// decline, a refusal or a lost connection is said and the result is false.
async function charge(plan: CardPaymentPlan, card: CardFields, amount: number): Promise<boolean | { amountDue: number }> {
  const { session } = plan;
  const o = session.currentOrder();
  if (!o) return false;
  const uuid = asText(o.uuid);
  const named: JsonMap = { order_id: uuid };
  // The backend prices lines it does not hold yet from the order itself.
  if (detailsOf(o).some((l) => l.submitted !== true)) named.order = o;
  // The table's token lets any guest at the table pay its order; the counter's its own.
  const token = session.linkTokenOf(o);
  if (token) named.table_token = token;
  // A placed order without an owner is its placer's by its secret, for a charge as for a
  // round.
  const secret = session.secretOf(uuid);
  if (secret) named.order_secret = secret;
  const paymentId = session.chargeAttemptId(uuid, newPaymentId);
  session.noteChargeAttemptAmount(uuid, amount);
  let r;
  try {
    r = await guestApi.magensaCheckout({ store_id: plan.storeId, amount, payment_id: paymentId, ...named, ...card });
  } catch (e) {
    // No answer: the charge may have happened; the same payment id is used again.
    showSnack(isOffline(e) ? t("guest_payment_reply_lost") : t("guest_payment_failed_reason", reasonText(reasonOf(e))), 4000, "red");
    return false;
  }
  const body = r.data ?? {};
  const approved = r.status === 200 && body.success === true && body.approved === true;
  // The reply of this very attempt was lost before: the backend holds its one charge.
  const chargedBefore = r.status === 409 && asText(body.error) === alreadyCharged;
  if (!approved && !chargedBefore) {
    session.endChargeAttempt(uuid);
    // Refused (another guest paid, the due changed): the table's order is read again, so
    // the cart shows what the backend holds, not the button it had.
    if (asText(o.table_id)) void session.refreshTable();
    // The backend's total is another than the one charged: the guest confirms the new one.
    const due = r.status === 409 ? amountDueOf(body) : null;
    if (due !== null) return { amountDue: due };
    const error = asText(body.error);
    if (r.status === 200 && body.success === true)
      showSnack(t("guest_declined_reason", asText(body.message) ? reasonText(body.message) : t("guest_payment_declined")), 4000, "red");
    else if (r.status === 200) showSnack(error ? reasonText(error) : t("guest_payment_processing_failed"), 4000, "red");
    else showSnack(error ? reasonText(error) : t("guest_payment_failed"), 4000, "red");
    return false;
  }
  const reply = approved ? body : { customer_transaction_id: paymentId };
  const record = approvedCardPayment(reply, paymentId, amount, uuid, new Date());
  await session.recordPayment(record, guestDailySeq(session));
  session.setUnplacedCharge(uuid, asText(record.id));
  session.endChargeAttempt(uuid);
  return true;
}

// Places the paid order (retried with growing waits while the page lives); an order the
// store can no longer take is reported with its charge and kept in the guest's history.
async function placePaid(plan: CardPaymentPlan): Promise<CardPaymentResult> {
  const run = placeHeldChargeOnce({ session: plan.session, place: plan.place, alive: plan.alive, backoffMs: plan.backoffMs });
  return run ?? "placed";
}


export async function payByCard(plan: CardPaymentPlan): Promise<CardPaymentResult> {
  if (!(await plan.ready()) || !plan.alive()) return "stopped";
  if (!plan.session.hasUnplacedCharge(asText(plan.session.currentOrder()?.uuid))) {
    // The charge is for the backend's figure as it stands now: the card is asked for that
    // amount (the page's own where the backend does not quote).
    const quote = await plan.session.quoteNow();
    // A charge whose answer was lost counts against the due already: it is asked again
    // under its own id and amount, and the backend answers for the charge it holds.
    const lost = plan.session.openChargeAttempt(asText(plan.session.currentOrder()?.uuid));
    let amount = lost ? lost.amount : quote ? quote.amountDue : plan.amount;
    if (!plan.alive()) return "stopped";
    // Another guest paid meanwhile: the order shows Paid, and no card is asked for.
    if (!lost && quote && Math.round(quote.amountDue * 100) <= 0) {
      showSnack(t("guest_reason_nothing_to_pay"), 3000);
      return "stopped";
    }
    const card = await plan.card(amount);
    if (!card || !plan.alive()) return "stopped";
    for (;;) {
      const r = await charge(plan, card, amount);
      if (r === true) break;
      if (r === false || !plan.alive()) return "stopped";
      const q = await plan.session.quoteNow();
      if (!(await confirmNewTotal(r.amountDue, q?.grandTotal ?? null, q?.paid ?? 0))) return "stopped";
      amount = r.amountDue;
    }
  }
  if (!plan.alive()) return "stopped";
  return placePaid(plan);
}

// The amount a charge is for: the backend's where it holds every line, else the page's.
export function chargeAmount(session: GuestOrderSession, shown: number): number {
  return session.backendAmountDue(session.currentOrder()) ?? safeFloat(shown);
}
