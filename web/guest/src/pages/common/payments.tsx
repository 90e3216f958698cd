// The two card flows of the guest pages: the card form charged by "magensa-checkout",
// and the hosted checkout (CodePay) opened in a new tab while the page asks the backend
// for the payment's status every 3 s for up to 5 minutes.
import { useEffect, useRef, useState } from "preact/hooks";
import { t } from "../../l10n/l10n";
import { ruleText } from "./rule_texts";
import { cardNumberInput, cardNumberProblem, cvvInput, cvvProblem, expiryInput, expiryProblem, requiredProblem } from "../../order/card_entry";
import { localStamp } from "../../util/ids";
import { asText, fixed2, money } from "../../util/money";
import type { JsonMap } from "../../order/types";
import { Icon } from "./icons";
import { openModal } from "./modal";
import { showSnack } from "./snack";
import { openBlankTab } from "./blank_tab";
import { emptyCard, type CardFields } from "./card_fields";

export { emptyCard, openBlankTab };
export type { CardFields };

let formSeq = 0;

// One card field: its label, the input, and its message tied to it.
function CardField({ id, label, error, children }: { id: string; label: string; error: string | null | undefined; children: (a: { id: string; "aria-invalid": boolean; "aria-describedby"?: string }) => preact.ComponentChildren }) {
  const errorId = `${id}-error`;
  return (
    <div class="field">
      <label class="field-label" for={id}>{label}</label>
      {children({ id, "aria-invalid": !!error, ...(error ? { "aria-describedby": errorId } : {}) })}
      {error && <div class="field-error" id={errorId}>{ruleText(error)}</div>}
    </div>
  );
}

// withName false: the page asks for the holder's name itself ("Your Name"); nameFirst:
// the holder's name above the card (the tip page), else below it (the card form).
export function CardFieldsForm({ value, onChange, errors, withName = true, nameFirst = false }: { value: CardFields; onChange: (v: CardFields) => void; errors: Partial<Record<keyof CardFields, string | null>>; withName?: boolean; nameFirst?: boolean }) {
  const set = (k: keyof CardFields, v: string) => onChange({ ...value, [k]: v });
  const [seq] = useState(() => ++formSeq);
  const id = (k: string) => `card-${seq}-${k}`;
  const name = (
    <CardField id={id("name")} label={t("guest_cardholder_name")} error={errors.card_holder_name}>
      {(a) => (
        <span class="with-icon"><Icon name="person" size={20} />
          <input {...a} name="card_holder_name" autoComplete="cc-name" autoCapitalize="words" value={value.card_holder_name}
                 onInput={(e) => set("card_holder_name", (e.target as HTMLInputElement).value)} /></span>
      )}
    </CardField>
  );
  return (
    <div class="stack" style={{ textAlign: "left" }}>
      {withName && nameFirst && name}
      <CardField id={id("number")} label={t("guest_card_number")} error={errors.card_number}>
        {(a) => (
          <span class="with-icon"><Icon name="card" size={20} />
            <input {...a} name="card_number" inputMode="numeric" autoComplete="cc-number" placeholder="1234 5678 9012 3456"
                   value={value.card_number} onInput={(e) => {
                     const v = cardNumberInput((e.target as HTMLInputElement).value);
                     (e.target as HTMLInputElement).value = v;
                     set("card_number", v);
                   }} /></span>
        )}
      </CardField>
      <div class="row2">
        <CardField id={id("exp")} label={t("guest_expiry")} error={errors.expiration}>
          {(a) => (
            <input {...a} name="expiration" inputMode="numeric" autoComplete="cc-exp" placeholder={t("guest_mm_yy")} value={value.expiration}
                   onInput={(e) => {
                     const v = expiryInput((e.target as HTMLInputElement).value);
                     (e.target as HTMLInputElement).value = v;
                     set("expiration", v);
                   }} />
          )}
        </CardField>
        <CardField id={id("cvv")} label={t("guest_cvv")} error={errors.cvv}>
          {(a) => (
            <input {...a} name="cvv" type="password" inputMode="numeric" autoComplete="cc-csc" placeholder="123" value={value.cvv}
                   onInput={(e) => {
                     const v = cvvInput((e.target as HTMLInputElement).value);
                     (e.target as HTMLInputElement).value = v;
                     set("cvv", v);
                   }} />
          )}
        </CardField>
      </div>
      {withName && !nameFirst && name}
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

// The card form dialog's checks: those of the card fields, with a month out of 1-12 named
// "Invalid month".
export function cardFormErrors(v: CardFields) {
  const found = cardErrors(v);
  return { ...found, expiration: found.expiration === "Invalid" ? "Invalid month" : found.expiration };
}

// The card form dialog; resolves with the typed fields (blanks and "/" removed) or null.
export function askCardFields(amount: number): Promise<CardFields | null> {
  return openModal<CardFields>("dialog", (close) => <CardFormDialog amount={amount} close={close} />, false, "cancel");
}

function CardFormDialog({ amount, close }: { amount: number; close: (v: CardFields | null) => void }) {
  const [card, setCard] = useState<CardFields>(emptyCard);
  const [errors, setErrors] = useState<ReturnType<typeof cardErrors> | Record<string, never>>({});
  const submit = (e: Event) => {
    e.preventDefault();
    // The card form names a bad month as such.
    const found = cardFormErrors(card);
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
      <h2><Icon name="lock" size={20} /> {t("guest_secure_payment")}</h2>
      <CardFieldsForm value={card} onChange={setCard} errors={errors} />
      <div class="actions">
        <button type="button" class="btn-text" onClick={() => close(null)} data-testid="card-back">{t("guest_back_to_cart")}</button>
        <button type="submit" class="btn-filled"><Icon name="lock" size={18} /> {t("pay_amount", money(amount))}</button>
      </div>
    </form>
  );
}

// The backend's total is not the one the guest saw: the new figure, and a tap to pay it.
export function confirmNewTotal(amountDue: number, grandTotal: number | null, paid: number): Promise<boolean> {
  return openModal<boolean>("dialog", (close) => (
    <div data-testid="new-total">
      <h2>{t("guest_total_changed")}</h2>
      {grandTotal !== null && <div class="row"><span>{t("total")}</span><span>{money(grandTotal)}</span></div>}
      {paid > 0 && <div class="row"><span>{t("order_paid")}</span><span>{money(paid)}</span></div>}
      <p>{t("guest_amount_due", money(amountDue))}</p>
      <div class="actions">
        <button class="btn-text" onClick={() => close(false)}>{t("dialog_cancel")}</button>
        <button class="btn-filled" onClick={() => close(true)} data-testid="confirm-total">{t("pay_amount", money(amountDue))}</button>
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

// A checkout's end that pays nothing: declined or cancelled at the card's page, or
// approved and given back (it met a closed check, or the store voided it).
const refundedStatuses = ["REFUNDED", "VOIDED", "VOID"];
export function checkoutEnded(status: string): boolean {
  return status === "DECLINED" || status === "CANCELLED" || refundedStatuses.includes(status);
}

function checkoutEndText(status: string): string {
  if (status === "DECLINED") return t("guest_payment_status_declined");
  if (status === "CANCELLED") return t("guest_payment_status_cancelled");
  return t("guest_payment_status_refunded");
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
        } else if (checkoutEnded(status)) {
          done.current = true;
          clearInterval(poll);
          showSnack(checkoutEndText(status), 4000, "red");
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
        <h2>{t("guest_cancel_payment_q")}</h2>
        <p>{t(isPendingPayment ? "guest_cancel_not_placed" : "guest_cancel_placed")}</p>
        <div class="actions wrap">
          <button class="btn-text" onClick={() => setAsking(false)}>{t("guest_continue_payment")}</button>
          <button class="btn-filled" onClick={() => close(false)}>{t("dialog_cancel")}</button>
        </div>
      </div>
    );
  return (
    <div class="stack" style={{ textAlign: "center" }} data-testid="checkout-dialog">
      <div class={`round-badge ${confirmed ? "ok" : ""}`} aria-hidden="true"><Icon name={confirmed ? "check" : launched ? "open_in_new" : "card"} size={36} /></div>
      <h2>{t(confirmed ? "guest_payment_confirmed_title" : launched ? "guest_complete_payment" : "guest_opening_payment_page")}</h2>
      <p>
        {t(confirmed ? "guest_payment_processed" : launched ? "guest_new_window_opened" : "guest_could_not_open_payment_page")}
      </p>
      {!confirmed && !launched && (
        <a class="btn-filled btn-wide" href={url} target="_blank" rel="noopener noreferrer" data-testid="checkout-open"
           onClick={() => setLaunched(true)} style={{ textDecoration: "none", borderRadius: "10px" }}>{t("guest_open_payment_page")}</a>
      )}
      {!confirmed && launched && (
        <>
          <div class="muted poll-row" role="status">
            {timedOut ? <><Icon name="info" size={18} /> {t("guest_status_timed_out")}</> : <><span class="spinner small" /> {t("guest_waiting_for_payment")}</>}
          </div>
          <a class="btn-outlined btn-wide" href={url} target="_blank" rel="noopener noreferrer" data-testid="checkout-link"
             style={{ textDecoration: "none", borderRadius: "10px" }}><Icon name="refresh" size={18} /> {t("guest_reopen_payment_page")}</a>
        </>
      )}
      {!confirmed && <button class="btn-text btn-wide" onClick={() => setAsking(true)}>{t("dialog_cancel")}</button>}
      <div class="muted" style={{ fontSize: "12px" }}><Icon name="lock" size={14} /> {t("guest_codepay_secure")}</div>
    </div>
  );
}
