// The guest's cart: the lines (sent ones marked), the ticket summary with the backend's
// totals, the note, and the one action that fits the order: send, pay by card, or pay at
// the counter.
import { useEffect, useRef, useState } from "preact/hooks";
import { guestApi, isOffline } from "../../backend/guest_api";
import { t } from "../../l10n/l10n";
import { ticketFigures } from "../../order/pricing";
import { feeTextKey, type ShownFigures } from "../../order/quote";
import type { GuestOrderSession } from "../../order/session";
import { demoStoreId } from "../../order/store_context";
import { setOnlineOrderTip, tipPercentOf } from "../../order/online_edits";
import { cartPayOptions } from "../../order/pay_options";
import { isPendingCodepay, ownCheckoutToPay, pendingHostedPayment } from "../../order/submission";
import { cartTipAmount, effectiveTipPct } from "../../order/tip_rules";
import { detailsOf, isMap, JsonMap, lineQty, listOf } from "../../order/types";
import { asText, fixed2, money } from "../../util/money";
import { useNotifier } from "../common/hooks";
import { Icon } from "../common/icons";
import { openModal } from "../common/modal";
import { openBlankTab } from "../common/blank_tab";
import { offlineNotice } from "../common/offline";
import { loadPayCode, preloadPayCode } from "../common/pay_code";
import { showSnack } from "../common/snack";
import { reasonText } from "../common/reason_texts";
import { setDetailSubPrice } from "../../order/order_edits";
import { ClosedOrderNotice, VoidedPaymentsNotice } from "./closed_notice";
import { undonePayments } from "../../order/settled";
import { lineMissingChoice } from "../../order/editor_rules";
import { canEditLine, cartFigures, heldNote, lineName, linePrice, modifierChipText, shownLines, sizeChipText, sizeChoices } from "./cart_lines";

export interface CartProps {
  session: GuestOrderSession;
  // The page's kind of order: the other page's order in the same box is not shown.
  source: "scanorder" | "onlineorder";
  storeId: string;
  orderId: string | null;
  creating: boolean;
  phoneLast4: string;
  isPlacing: boolean;
  useLan2: boolean;
  onClear: () => Promise<void>;
  onPlaceOrder: () => Promise<boolean>;
  // The page's checks before a charge (the code, the phone, the store open, the table
  // open); false: nothing is charged.
  onReady?: () => Promise<boolean>;
  // The page's checks before a card pays the order's sent lines (the code, the phone).
  onReadyToPay?: () => Promise<boolean>;
  // Sends the order that holds the payment; throws the backend's refusal.
  onSubmitPaid?: () => Promise<void>;
  onChangeQty: (lineId: string, delta: number) => void;
  onEditItem: (lineId: string) => void;
  creditPay: boolean;
  cashPay: boolean;
  payBeforeOrder: boolean;
  returnUrl: string;
  // Tip percentages offered in the cart (the online page); none: no tip row.
  tipPresets?: number[];
}

export function CartPane(p: CartProps) {
  useNotifier(p.session);
  // Read fresh on every redraw: a sheet opened earlier still shows the current order.
  const held = p.session.snapshot();
  const order = held && (asText(held.source) === "onlineorder") === (p.source === "onlineorder") ? held : null;
  const orderId = order ? asText(order.uuid) : null;
  const lines = detailsOf(order);
  // Clear takes the lines not sent yet; the sent ones are the store's.
  const unsent = shownLines(order).fresh.length;
  const sentToo = shownLines(order).sent.length > 0;
  const clear = async () => {
    const yes = await openModal<boolean>("dialog", (close) => (
      <div>
        <h2>{t("guest_clear_cart_title")}</h2>
        <p>{t(sentToo ? "guest_clear_new_items_question" : "guest_clear_cart_question")}</p>
        <div class="actions">
          <button class="btn-text" onClick={() => close(false)}>{t("dialog_cancel")}</button>
          <button class="btn-filled" onClick={() => close(true)}>{t("clear")}</button>
        </div>
      </div>
    ));
    if (yes) await p.onClear();
  };
  return (
    <div class="cart" data-testid="cart">
      <div class="cart-head">
        <h2><Icon name="cart" size={20} /> {t("cart")}</h2>
        {p.phoneLast4 && <span class="muted">**** {p.phoneLast4}</span>}
        <button class="btn-text" title={t("guest_clear_cart_tooltip")} disabled={!unsent} onClick={() => void clear()} data-testid="clear-cart">
          {t("clear")}
        </button>
      </div>
      {p.source === "scanorder" && <ClosedOrderNotice session={p.session} />}
      {order && p.session.submittedItemCount() > 0 && <div class="notice">{t("guest_items_already_sent")}</div>}
      {p.creating && !orderId ? (
        <div class="center"><div class="spinner" /></div>
      ) : order ? (
        <LineList session={p.session} order={order} useLan2={p.useLan2} onChangeQty={p.onChangeQty} onEditItem={p.onEditItem} />
      ) : (
        <div class="center muted">{t("cart_empty_short")}</div>
      )}
      {order && lines.length > 0 && (p.tipPresets ?? []).length > 0 && <TipRow session={p.session} presets={p.tipPresets!} order={order} />}
      {orderId && <TicketSummary {...p} orderId={orderId} order={order} />}
    </div>
  );
}

// The order's lines in two groups, the new ones (changeable) and those sent to the kitchen.
function LineList({ session, order, useLan2, onChangeQty, onEditItem }: { session: GuestOrderSession; order: JsonMap; useLan2: boolean;
                   onChangeQty: (lineId: string, delta: number) => void; onEditItem: (lineId: string) => void }) {
  const { fresh, sent } = shownLines(order);
  if (!fresh.length && !sent.length) return <div class="center muted">{t("cart_empty_short")}</div>;
  const card = (l: JsonMap, locked: boolean) => (
    <LineCard key={asText(l.id)} line={l} locked={locked} useLan2={useLan2} onChangeQty={onChangeQty} onEditItem={onEditItem}
              onSize={(sp) => void session.edit((o) => setDetailSubPrice(o, asText(l.id), sp))} />
  );
  return (
    <div class="line-list">
      {fresh.length > 0 && (
        <section aria-labelledby="cart-new-head">
          <h3 class="line-head" id="cart-new-head"><Icon name="edit_note" size={18} /> {t("guest_new_items_count", fresh.length)}</h3>
          {fresh.map((l) => card(l, false))}
        </section>
      )}
      {sent.length > 0 && (
        <section aria-labelledby="cart-sent-head">
          <h3 class="line-head" id="cart-sent-head"><Icon name="check_circle" size={18} /> {t("guest_sent_to_kitchen_count", sent.length)}</h3>
          {sent.map((l) => card(l, true))}
        </section>
      )}
    </div>
  );
}

function LineCard({ line, locked, useLan2, onChangeQty, onEditItem, onSize }: { line: JsonMap; locked: boolean; useLan2: boolean;
                   onChangeQty: (lineId: string, delta: number) => void; onEditItem: (lineId: string) => void; onSize: (sp: JsonMap) => void }) {
  const id = asText(line.id);
  const qty = lineQty(line);
  const name = lineName(line, useLan2);
  const mods = listOf(line.subs).filter(isMap);
  const sizes = sizeChoices(line);
  return (
    <div class={`line ${locked ? "locked" : ""}`} data-testid="cart-line">
      <div class="line-top">
        <div class="what">{name}</div>
        <span class="amt">{money(linePrice(line))}</span>
      </div>
      {mods.length > 0 && (
        <div class="chips mods">{mods.map((m, i) => <span class="mod-chip" key={i}>{modifierChipText(m, useLan2, t("btn_modifier"))}</span>)}</div>
      )}
      {sizes.length > 0 && (
        <div class="chips" role="group" aria-label={t("guest_size_option")}>
          {sizes.map((sp) => {
            const on = asText(sp.id) === asText(line.sub_price_id);
            return (
              <button key={asText(sp.id)} class={`chip ${on ? "on" : ""}`} aria-pressed={on} disabled={locked || !id}
                      onClick={() => { if (!on && asText(sp.id)) onSize(sp); }}>{sizeChipText(line, sp, useLan2)}</button>
            );
          })}
        </div>
      )}
      {locked ? (
        <div class="muted line-qty">{t("guest_qty", qty)}</div>
      ) : (
        <div class="line-actions">
          <div class="qty" role="group" aria-label={name}>
            <button class="btn-outlined" aria-label={t("decrease")} title={t("decrease")} disabled={!id} onClick={() => onChangeQty(id, -1)}>−</button>
            <span class="n">{qty}</span>
            <button class="btn-outlined" aria-label={t("increase")} title={t("increase")} disabled={!id} onClick={() => onChangeQty(id, 1)}>+</button>
          </div>
          {canEditLine(line) && (
            <button class="btn-outlined edit-btn" disabled={!id} onClick={() => onEditItem(id)} data-testid="edit-line">
              <Icon name="tune" size={18} /> {t("edit")}
            </button>
          )}
        </div>
      )}
    </div>
  );
}

// The tip chosen in the cart: the first preset is written once when the cart opens, then
// whenever the guest chooses. A percentage is kept with the tip, so every change of the
// lines sets the tip again from the new subtotal: the row, the summary and the charge
// name one tip.
function TipRow({ session, presets, order }: { session: GuestOrderSession; presets: number[]; order: JsonMap }) {
  const [chosen, setChosen] = useState<number | null>(tipPercentOf(order));
  const [customMode, setCustomMode] = useState(false);
  const [custom, setCustom] = useState("");
  const autoApplied = useRef(false);
  const subTotal = ticketFigures(order).subTotal;
  const pct = effectiveTipPct(chosen, presets);
  const amount = pct > 0 && tipPercentOf(order) === pct ? ticketFigures(order).tip : cartTipAmount(pct, subTotal, custom);
  const apply = (value: number, sub: number) => {
    void session.edit((o) => setOnlineOrderTip(o, fixed2(cartTipAmount(value, sub, custom)), value > 0 ? value : null));
  };
  useEffect(() => {
    if (autoApplied.current || !(subTotal > 0)) return;
    autoApplied.current = true;
    apply(pct, subTotal);
  }, [subTotal > 0]);
  const choose = (value: number) => {
    setChosen(value);
    setCustomMode(value === -1);
    if (value >= 0) apply(value, ticketFigures(session.snapshot()).subTotal);
  };
  const chip = (label: string, value: number) => (
    <button key={label} class={`chip ${pct === value ? "on" : ""}`} aria-pressed={pct === value} onClick={() => choose(value)}>{label}</button>
  );
  const confirmCustom = () => {
    apply(-1, subTotal);
    setCustomMode(false);
  };
  return (
    <div class="stack" style={{ gap: "6px", marginTop: "8px" }} data-testid="tip-row">
      <div class="row2" style={{ justifyContent: "space-between" }}>
        <b style={{ flex: "none" }}>{t("tip")}</b>
        {amount > 0 && <span style={{ flex: "none" }} data-testid="tip-amount">{money(amount)}</span>}
      </div>
      <div class="chips">
        {presets.map((p) => chip(`${p}%`, p))}
        {chip(t("guest_other"), -1)}
        {chip(t("no_tip"), 0)}
      </div>
      {(customMode || pct === -1) && (
        <form class="row2" onSubmit={(e) => { e.preventDefault(); confirmCustom(); }}>
          <input name="custom-tip" inputMode="decimal" placeholder="$ 0.00" value={custom} aria-label={t("guest_custom_tip_label")}
                 onInput={(e) => setCustom((e.target as HTMLInputElement).value)} />
          <button type="submit" class="icon-btn" style={{ flex: "none" }} aria-label={t("guest_apply")} title={t("guest_apply")}><Icon name="check" /></button>
        </form>
      )}
    </div>
  );
}

// The order's figures: the backend's quote, or the device's estimate marked as such. The
// total is what is left to pay; what was paid shows as its own row.
export function FigureRows({ f, totalTestId = "total", paidAsTotal = false }: { f: ShownFigures; totalTestId?: string; paidAsTotal?: boolean }) {
  return (
    <>
      <div class="row"><span>{t("subtotal")}</span><span>{money(f.subTotal)}</span></div>
      {f.discount > 0 && <div class="row"><span>{t("discount")}</span><span>-{money(f.discount)}</span></div>}
      {f.fees.map((x) => {
        const text = feeTextKey(x.key);
        return <div class="row" key={x.key || x.label} data-testid="fee-row"><span>{text ? t(text) : x.label}</span><span>{money(x.amount)}</span></div>;
      })}
      {f.serviceCharge > 0 && <div class="row"><span>{t("guest_service_charge")}</span><span>{money(f.serviceCharge)}</span></div>}
      <div class="row"><span>{t("tax_label")}</span><span>{money(f.tax)}</span></div>
      {f.tip > 0 && <div class="row"><span>{t("tip")}</span><span>{money(f.tip)}</span></div>}
      {paidAsTotal ? (
        <>
          <div class="row total"><span>{t("total")}</span><span data-testid={totalTestId}>{money(f.grandTotal)}</span></div>
          {f.paid > 0 && <div class="row" data-testid="paid-row"><span>{t("order_paid")}</span><span>{money(f.paid)}</span></div>}
        </>
      ) : (
        <>
          {f.paid > 0 && <div class="row" data-testid="paid-row"><span>{t("order_paid")}</span><span>-{money(f.paid)}</span></div>}
          <div class="row total">
            <span>{t("total")}{f.estimate && <small class="muted" data-testid="estimate"> ({t("guest_estimate")})</small>}</span>
            <span data-testid={totalTestId}>{money(f.amountDue)}</span>
          </div>
        </>
      )}
    </>
  );
}

function TicketSummary(p: CartProps & { order: JsonMap | null }) {
  const [processing, setProcessing] = useState(false);
  const [gateway, setGateway] = useState("magensa");
  const [ccConfigured, setCcConfigured] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    if (p.storeId === demoStoreId) {
      setLoaded(true);
      return () => void (alive.current = false);
    }
    guestApi.gatewayInfo(p.storeId)
      .then((r) => {
        if (!alive.current || !isMap(r)) return;
        setGateway(asText(r.payment_gateway) || "magensa");
        setCcConfigured(r.cc_gateway_configured === true);
      })
      .catch((e) => console.warn("Could not fetch gateway info: " + String(e)))
      .finally(() => alive.current && setLoaded(true));
    return () => void (alive.current = false);
  }, [p.storeId]);

  const order = p.order;
  const f = cartFigures(p.session, order);
  useEffect(() => {
    if (order && detailsOf(order).length) p.session.scheduleQuote(0);
  }, [asText(order?.uuid)]);
  const lines = detailsOf(order);
  const newCount = lines.filter((l) => l.submitted !== true).length;
  const hasSent = lines.some((l) => l.submitted === true);
  const busy = p.isPlacing || processing;
  const cardReady = p.creditPay && ccConfigured;
  // "Paid" is the backend's amount due being nothing, not any approved charge: a later
  // round at the table is paid by whoever pays it.
  const pay = cartPayOptions({ lineCount: lines.length, newCount, heldCharge: p.session.hasUnplacedCharge(asText(order?.uuid)),
                               amountDue: f.amountDue, cardReady, cashPay: p.cashPay });
  // The card's code comes once the cart can take a card, before the guest taps.
  useEffect(() => {
    if (cardReady) preloadPayCode();
  }, [cardReady]);
  const payOptions = pay.payCard || pay.payCounter;
  const allowNote = p.session.ctx.getSetting<unknown>("allow_customer_note", false) === true;

  const ready = p.onReady ?? (async () => true);
  const submitPaid = p.onSubmitPaid ?? (async () => void (await p.session.persistOrderUpdate()));

  // A hosted checkout: the window opened at the guest's tap is sent to the page's address.
  const checkout = async (paymentId: string, amount: number, pending: boolean, tab: Window | null): Promise<boolean> => {
    // The dialog's code before the checkout is made: a failed load leaves nothing half done.
    const { showHostedCheckout } = await loadPayCode();
    const o = p.session.currentOrder();
    const token = p.session.linkTokenOf(o);
    const r = await guestApi.codepayCheckout({ store_id: p.storeId, order_id: asText(o?.uuid), payment_id: paymentId, amount,
                                               return_url: p.returnUrl, store_name: p.session.ctx.storeName,
                                               ...(token ? { table_token: token } : {}) });
    const body = r.data ?? {};
    if (r.status === 200 && body.success === true) {
      const url = asText(body.checkout_url);
      if (!url) {
        tab?.close();
        showSnack(t("guest_no_checkout_url"), 4000, "red");
        return false;
      }
      const uuid = asText(o?.uuid);
      const paid = await showHostedCheckout(url, async () => {
        const s = await guestApi.paymentStatus(uuid, paymentId, p.session.secretOf(uuid), token);
        return isMap(s) ? String(s.status ?? "").toUpperCase() : typeof s === "string" ? s.toUpperCase() : null;
      }, pending, tab);
      // Declined or left: the table's order as the backend holds it now, so the guest's
      // declined checkout is paid again for its lines.
      if (!paid && asText(o?.table_id)) await p.session.refreshTable();
      return paid;
    }
    tab?.close();
    showSnack(asText(body.error) ? reasonText(body.error) : t(r.status === 200 ? "guest_checkout_creation_failed" : "guest_failed_to_create_checkout"), 4000, "red");
    return false;
  };

  // A table's paid order stays on show (its number, what was paid, its lines) until the
  // guest starts a new round; any other is done with.
  const confirmed = () => {
    if (!asText(p.session.currentOrder()?.table_id)) p.session.clearCurrentOrder();
    showSnack(t("guest_payment_confirmed_thanks"), 4000, "green");
  };

  const run = async (fn: () => Promise<void>, tab: Window | null = null) => {
    setProcessing(true);
    try {
      await fn();
    } catch (e) {
      tab?.close();
      showSnack(isOffline(e) ? offlineNotice() : t("guest_error", reasonText((e as Error).message ?? e)), 4000, "red");
    } finally {
      if (alive.current) setProcessing(false);
    }
  };

  // The card form's charge, then the order placed with it (the page's checks first).
  const byCard = async (amount: number, place: () => Promise<void>, ready: () => Promise<boolean>) => {
    const { askCardFields, payByCard } = await loadPayCode();
    const result = await payByCard({
      session: p.session, storeId: p.storeId, amount, ready, place, alive: () => alive.current,
      card: (due) => askCardFields(due),
    });
    if (result === "placed" && alive.current) confirmed();
  };

  const prepay = (amount: number) => {
    const tab = gateway === "magensa" ? null : openBlankTab();
    return run(async () => {
      if (gateway === "magensa") return byCard(amount, submitPaid, ready);
      // The checkout's code before the order is placed: a failed load places nothing.
      await loadPayCode();
      if (!(await ready())) return void tab?.close();
      const uuid = asText(p.session.currentOrder()?.uuid);
      const record = pendingHostedPayment(uuid, amount, new Date());
      // This guest's checkout: its new lines wait for it alone.
      p.session.noteOpenedCheckout(uuid, record.id);
      const opened = p.session.openedCheckoutIds(uuid);
      await p.session.edit((o) => {
        o.data.pay = listOf(o.data.pay).filter((x) => !(isPendingCodepay(x) && opened.includes(asText(x.id)) && x.id !== record.id));
        o.data.pay.push(record);
      });
      await submitPaid();
      if (await checkout(record.id, amount, true, tab)) confirmed();
    }, tab);
  };

  // Every line sent: the table must still be taking payment before any charge.
  const stillOpen = async (): Promise<boolean> => {
    const closed = await p.session.closedStatusAtStore();
    if (!closed) return true;
    await p.session.leaveClosedOrder(closed);
    showSnack(t(p.session.currentOrder() ? "guest_order_closed_carried" : "guest_order_closed_new"), 3000);
    return false;
  };

  // Any guest at the table pays: signed in (and the phone given) as for a round, first.
  const readyToPay = async (): Promise<boolean> => (await (p.onReadyToPay ?? (async () => true))()) && stillOpen();

  const payWithCard = (amount: number) => {
    const tab = gateway === "magensa" ? null : openBlankTab();
    return run(async () => {
      if (gateway === "magensa") return byCard(amount, async () => void (await p.session.persistOrderUpdate()), readyToPay);
      if (!(await readyToPay())) return void tab?.close();
      const held = p.session.currentOrder() ?? {};
      const uuid = asText(held.uuid);
      // This guest's own checkout (a declined one opened again for its lines); another
      // guest's is never named: without one of its own the guest adds one.
      let id = ownCheckoutToPay(held, p.session.openedCheckoutIds(uuid));
      if (!id) {
        if (!uuid) throw new Error(t("guest_no_pending_payment"));
        const record = pendingHostedPayment(uuid, amount, new Date());
        p.session.noteOpenedCheckout(uuid, record.id);
        await p.session.edit((o) => void (o.data.pay = [...listOf(o.data.pay), record]), true);
        try {
          await p.session.persistOrderUpdate();
        } catch (e) {
          // Not stored: the record goes, so the next tap does not name a checkout the backend lacks.
          await p.session.edit((o) => void (o.data.pay = listOf(o.data.pay).filter((x) => !(isMap(x) && x.id === record.id))), true);
          throw e;
        }
        id = record.id as string;
      }
      if (await checkout(id, amount, false, tab)) confirmed();
    }, tab);
  };

  const main = async () => {
    // The approved charge is placed again now (after the page's checks, a sign-in among
    // them); it is never charged again.
    if (pay.sendingPayment) return run(() => byCard(f.amountDue, submitPaid, ready));
    // A dish still missing a required choice is named and its editor opened; nothing is sent.
    const missing = lineMissingChoice(p.session.ctx.menu, p.session.currentOrder());
    if (missing) {
      showSnack(t("guest_choose_required_for", lineName(missing, p.useLan2)), 3000);
      p.onEditItem(asText(missing.id));
      return;
    }
    if (p.payBeforeOrder && p.creditPay && ccConfigured) await prepay(f.amountDue);
    else await p.onPlaceOrder();
  };

  if (!loaded) return <div class="center"><div class="spinner" /></div>;
  let label: string;
  let enabled = true;
  if (busy) [label, enabled] = [t("processing"), false];
  else if (!lines.length) [label, enabled] = [t("cart_empty_short"), false];
  else if (hasSent && newCount > 0) label = t(newCount > 1 ? "guest_send_new_items" : "guest_send_new_item", newCount);
  else if (newCount > 0 && p.payBeforeOrder && cardReady) label = t("guest_checkout_amount", money(f.amountDue));
  else if (newCount > 0) label = t("guest_send_order_amount", money(f.amountDue));
  else if (pay.sendingPayment) label = t("guest_sending_payment");
  else if (pay.paid) [label, enabled] = [t("order_paid"), false];
  else [label, enabled] = [t("guest_all_items_sent"), false];

  const number = typeof order?.daily_seq === "number" && order.daily_seq > 0 ? order.daily_seq : null;
  return (
    <div class="summary" data-testid="summary">
      <VoidedPaymentsNotice order={order} />
      {pay.paid && f.paid > 0 && !undonePayments(order).length && (
        <div class="notice paid-note" role="status" data-testid="paid-confirmation">
          <Icon name="check_circle" size={20} />
          {number !== null && <b data-testid="order-number">{t("order_num", number)}</b>}
          <b data-testid="paid-amount">{t("order_paid")} {money(f.paid)}</b>
        </div>
      )}
      <FigureRows f={f} />
      {allowNote && (
        <textarea rows={2} placeholder={t("guest_add_note")} aria-label={t("guest_add_note")} data-testid="note"
                  value={heldNote(order)}
                  onInput={(e) => p.session.setCustomerInfo({ custMsg: (e.target as HTMLTextAreaElement).value })} />
      )}
      {payOptions ? (
        <div class="stack">
          {p.creditPay && !ccConfigured && <div class="notice">{t("guest_cc_not_configured")}</div>}
          {pay.payCard && (
            <button class="btn-filled btn-wide" disabled={busy} onClick={() => void payWithCard(f.amountDue)} data-testid="pay-card"
                    aria-busy={busy} aria-label={busy ? t("processing") : undefined}>
              {busy ? <span class="spinner small" /> : <><Icon name="card" size={20} /> {t("pay_amount", money(f.amountDue))}</>}
            </button>
          )}
          {pay.payCounter && (
            <button class="btn-outlined btn-wide" disabled={busy} onClick={() => showSnack(t("guest_pay_at_counter_note"), 2000)}>
              <Icon name="store" size={20} /> {t("guest_pay_at_counter")}
            </button>
          )}
        </div>
      ) : (
        <button class="btn-filled btn-wide" disabled={!enabled} onClick={() => void main()} data-testid="main-action">
          {busy ? <span class="spinner small" /> : <Icon name={!lines.length ? "cart" : newCount > 0 ? "send" : "check"} size={20} />} {label}
        </button>
      )}
    </div>
  );
}
