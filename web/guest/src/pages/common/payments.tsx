// The two card flows of the guest pages: the card form charged by "magensa-checkout",
// and the hosted checkout (CodePay) opened in a new tab while the page asks the backend
// for the payment's status every 3 s for up to 5 minutes.
import { useEffect, useRef, useState } from "preact/hooks";
import { tText } from "../../l10n/l10n";
import { cardNumberInput, cardNumberProblem, cvvInput, cvvProblem, expiryInput, expiryProblem, requiredProblem } from "../../order/card_entry";
import { localStamp } from "../../util/ids";
import { asText, fixed2 } from "../../util/money";
import type { JsonMap } from "../../order/types";
import { Icon } from "./icons";
import { openModal } from "./modal";
import { showSnack } from "./snack";

export interface CardFields {
  card_number: string;
  expiration: string;
  cvv: string;
  card_holder_name: string;
}

// withName false: the page asks for the holder's name itself ("Your Name").
export function CardFieldsForm({ value, onChange, errors, withName = true }: { value: CardFields; onChange: (v: CardFields) => void; errors: Partial<Record<keyof CardFields, string | null>>; withName?: boolean }) {
  const set = (k: keyof CardFields, v: string) => onChange({ ...value, [k]: v });
  return (
    <div class="stack" style={{ textAlign: "left" }}>
      <label>
        {tText("Card Number")}
        <input name="card_number" inputMode="numeric" autoComplete="cc-number" placeholder="1234 5678 9012 3456"
               value={value.card_number} onInput={(e) => set("card_number", cardNumberInput((e.target as HTMLInputElement).value))} />
        {errors.card_number && <div class="field-error">{tText(errors.card_number)}</div>}
      </label>
      <div class="row2">
        <label>
          {tText("Expiry")}
          <input name="expiration" inputMode="numeric" autoComplete="cc-exp" placeholder="MM/YY" value={value.expiration}
                 onInput={(e) => set("expiration", expiryInput((e.target as HTMLInputElement).value))} />
          {errors.expiration && <div class="field-error">{tText(errors.expiration)}</div>}
        </label>
        <label>
          {tText("CVV")}
          <input name="cvv" type="password" inputMode="numeric" autoComplete="cc-csc" placeholder="123" value={value.cvv}
                 onInput={(e) => set("cvv", cvvInput((e.target as HTMLInputElement).value))} />
          {errors.cvv && <div class="field-error">{tText(errors.cvv)}</div>}
        </label>
      </div>
      {withName && <label>
        {tText("Cardholder Name")}
        <input name="card_holder_name" autoComplete="cc-name" autoCapitalize="words" value={value.card_holder_name}
               onInput={(e) => set("card_holder_name", (e.target as HTMLInputElement).value)} />
        {errors.card_holder_name && <div class="field-error">{tText(errors.card_holder_name)}</div>}
      </label>}
    </div>
  );
}

export function cardErrors(v: CardFields, withExpiry = true) {
  return {
    card_number: cardNumberProblem(v.card_number),
    expiration: withExpiry ? expiryProblem(v.expiration) : v.expiration.replace("/", "").length === 4 ? null : "MM/YY",
    cvv: cvvProblem(v.cvv),
    card_holder_name: requiredProblem(v.card_holder_name),
  };
}

export const emptyCard: CardFields = { card_number: "", expiration: "", cvv: "", card_holder_name: "" };

// The card form dialog; resolves with the typed fields (blanks and "/" removed) or null.
export function askCardFields(amount: number): Promise<CardFields | null> {
  return openModal<CardFields>("dialog", (close) => <CardFormDialog amount={amount} close={close} />, false);
}

function CardFormDialog({ amount, close }: { amount: number; close: (v: CardFields | null) => void }) {
  const [card, setCard] = useState<CardFields>(emptyCard);
  const [errors, setErrors] = useState<ReturnType<typeof cardErrors> | Record<string, never>>({});
  const submit = (e: Event) => {
    e.preventDefault();
    const found = cardErrors(card);
    if (Object.values(found).some(Boolean)) {
      setErrors(found);
      return;
    }
    const ex = card.expiration.replace("/", "");
    close({ card_number: card.card_number.replace(/ /g, ""), expiration: ex, cvv: card.cvv.trim(),
            card_holder_name: card.card_holder_name.trim() });
  };
  return (
    <form onSubmit={submit} data-testid="card-form">
      <h2><Icon name="card" size={20} /> {tText("Secure Payment")}</h2>
      <CardFieldsForm value={card} onChange={setCard} errors={errors} />
      <div class="actions">
        <button type="button" class="btn-text" onClick={() => close(null)}>{tText("Cancel")}</button>
        <button type="submit" class="btn-filled">{`${tText("Pay")} $${fixed2(amount)}`}</button>
      </div>
    </form>
  );
}

// The backend's total is not the one the guest saw: the new figure, and a tap to pay it.
export function confirmNewTotal(amountDue: number, grandTotal: number | null, paid: number): Promise<boolean> {
  return openModal<boolean>("dialog", (close) => (
    <div data-testid="new-total">
      <h2>{tText("The total has changed")}</h2>
      {grandTotal !== null && <div class="row"><span>{tText("Total")}</span><span>{`$${fixed2(grandTotal)}`}</span></div>}
      {paid > 0 && <div class="row"><span>{tText("Paid")}</span><span>{`$${fixed2(paid)}`}</span></div>}
      <p>{`${tText("Amount due")}: $${fixed2(amountDue)}`}</p>
      <div class="actions">
        <button class="btn-text" onClick={() => close(false)}>{tText("Cancel")}</button>
        <button class="btn-filled" onClick={() => close(true)} data-testid="confirm-total">{`${tText("Pay")} $${fixed2(amountDue)}`}</button>
      </div>
    </div>
  ), false).then((v) => v === true);
}

export function approvedCardPayment(reply: JsonMap, paymentId: string, amount: number, orderId: string, now: Date): JsonMap {
  const id = asText(reply.customer_transaction_id) || paymentId;
  return {
    type: "DEBIT", kind: "magensa_manual", id, order_id: orderId, station: "", current_user: "", created_at: localStamp(now),
    action: "SALE", method: "CREDIT", mode: "CREDIT", amount: fixed2(amount), total: fixed2(amount), gateway: "magensa",
    status: "APPROVED", gw_kind: "MAGENSA", gw_action: "SALE", gw_status: "APPROVED", trans_id: asText(reply.transaction_id),
    msg: asText(reply.message), last4: asText(reply.last4), card_holder_name: asText(reply.card_holder_name),
  };
}

// A window opened inside the guest's tap, before the checkout's address is known: a
// phone's pop-up blocker lets only such a window through. Null when it was blocked.
export function openBlankTab(): Window | null {
  try {
    return window.open("", "_blank");
  } catch {
    return null;
  }
}

// The hosted checkout: the tab opened at the tap goes to the page, and the dialog waits
// for the backend's answer. Without a tab the dialog's main button opens the page.
export function showHostedCheckout(url: string, check: () => Promise<string | null>, isPendingPayment: boolean,
                                   tab: Window | null = null): Promise<boolean> {
  let opened = false;
  if (tab && !tab.closed) {
    try {
      // The checkout page gets no handle back to this page.
      tab.opener = null;
      tab.location.href = url;
      opened = true;
    } catch {
      opened = false;
    }
  }
  return openModal<boolean>("dialog", (close) => (
    <CheckoutDialog url={url} check={check} isPendingPayment={isPendingPayment} opened={opened} close={(v) => close(v)} />
  ), false).then((v) => v === true);
}

function CheckoutDialog({ url, check, isPendingPayment, opened, close }: { url: string; check: () => Promise<string | null>; isPendingPayment: boolean; opened: boolean; close: (v: boolean) => void }) {
  const [launched, setLaunched] = useState(opened);
  const [confirmed, setConfirmed] = useState(false);
  const [timedOut, setTimedOut] = useState(false);
  const [asking, setAsking] = useState(false);
  const done = useRef(false);

  useEffect(() => {
    const poll = setInterval(async () => {
      if (done.current) return;
      try {
        const status = await check();
        if (!status || done.current) return;
        if (status === "APPROVED") {
          done.current = true;
          clearInterval(poll);
          setConfirmed(true);
          setTimeout(() => close(true), 800);
        } else if (status === "DECLINED" || status === "CANCELLED") {
          done.current = true;
          clearInterval(poll);
          showSnack(`Payment ${status}`, 4000, "red");
          close(false);
        }
      } catch (e) {
        console.debug("CodePay poll error", e);
      }
    }, 3000);
    const timeout = setTimeout(() => {
      if (done.current) return;
      clearInterval(poll);
      setTimedOut(true);
      console.warn("CodePay poll", "Polling timed out after 5 minutes");
    }, 300000);
    return () => {
      done.current = true;
      clearInterval(poll);
      clearTimeout(timeout);
    };
  }, []);

  if (asking)
    return (
      <div data-testid="cancel-confirm">
        <h2>{tText("Cancel Payment?")}</h2>
        <p>{tText(isPendingPayment ? "Your order has not been placed yet. You can try again later." : "Your order has been placed. You can pay later at the counter if you cancel.")}</p>
        <div class="actions">
          <button class="btn-text" onClick={() => setAsking(false)}>{tText("Continue Payment")}</button>
          <button class="btn-filled" onClick={() => close(false)}>{tText("Cancel")}</button>
        </div>
      </div>
    );
  return (
    <div class="stack" style={{ textAlign: "center" }} data-testid="checkout-dialog">
      <h2>{tText(confirmed ? "Payment Confirmed!" : "Complete Your Payment")}</h2>
      <p>
        {tText(confirmed ? "Your payment has been processed successfully."
          : launched ? "A new window has opened for you to complete your payment securely. This dialog will close automatically once payment is confirmed."
          : "Could not open payment page")}
      </p>
      {!confirmed && !launched && (
        <a class="btn-filled btn-wide" href={url} target="_blank" rel="noopener noreferrer" data-testid="checkout-open"
           onClick={() => setLaunched(true)} style={{ textDecoration: "none", borderRadius: "10px" }}>{tText("Open Payment Page")}</a>
      )}
      {!confirmed && launched && (
        <>
          <div class="muted">{timedOut ? tText("Status check timed out") : tText("Waiting for payment...")}</div>
          <a class="btn-outlined btn-wide" href={url} target="_blank" rel="noopener noreferrer" data-testid="checkout-link"
             style={{ textDecoration: "none", borderRadius: "10px" }}>{tText("Reopen Payment Page")}</a>
        </>
      )}
      {!confirmed && <button class="btn-text btn-wide" onClick={() => setAsking(true)}>{tText("Cancel")}</button>}
      <div class="muted" style={{ fontSize: "12px" }}>🔒 {tText("Payments are processed securely by CodePay")}</div>
    </div>
  );
}

