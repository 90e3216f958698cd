// The tip page a receipt's QR code opens: the order's total, 15, 18 or 20 % or a custom
// amount, paid by card through "tip-checkout"; the thank-you view after.
import { useEffect, useRef, useState } from "preact/hooks";
import { guestApi } from "../../backend/guest_api";
import { t } from "../../l10n/l10n";
import { canPayTip, filterCustomAmount, presetTiles, tipAmount } from "../../order/tip_rules";
import { isMap } from "../../order/types";
import { tipAttempts } from "./tip_attempt";
import { asText, money, safeFloat } from "../../util/money";
import type { StoreContext } from "../../order/store_context";
import { useNotifier } from "../common/hooks";
import { Icon } from "../common/icons";
import { reasonText } from "../common/reason_texts";
import { openBlankTab } from "../common/blank_tab";
import { emptyCard, type CardFields } from "../common/card_fields";
import { loadPayCode, type PayCode } from "../common/pay_code";
import type { cardErrors } from "../common/payments";

const alreadyCharged = "this tip was already charged";
const alreadyStarted = "this tip was already started";

export function TipPage({ ctx, storeId, orderId, seq }: { ctx?: StoreContext; storeId: string; orderId: string; seq: string }) {
  useNotifier(ctx ?? null);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [storeName, setStoreName] = useState("");
  const [daily, setDaily] = useState("");
  const [total, setTotal] = useState(0);
  const [gateway, setGateway] = useState("");
  const [gatewayKnown, setGatewayKnown] = useState(false);
  const [preset, setPreset] = useState<number | null>(null);
  const [custom, setCustom] = useState(false);
  const [customText, setCustomText] = useState("");
  const [card, setCard] = useState<CardFields>(emptyCard);
  const [cardErr, setCardErr] = useState<Partial<ReturnType<typeof cardErrors>>>({});
  const [paying, setPaying] = useState(false);
  const [paid, setPaid] = useState(false);
  // The tip the thank-you names: the one charged, whatever the form shows since.
  const [paidAmount, setPaidAmount] = useState(0);
  const [payError, setPayError] = useState<string | null>(null);
  // The card form and the hosted checkout's dialog, loaded once the gateway is known.
  const [payCode, setPayCode] = useState<PayCode | null>(null);
  const alive = useRef(true);
  // The tip charge whose answer has not come, with its id and amount: a tap after a lost
  // answer sends the same id, which the backend charges once, until the card's approval or
  // decline is known. Kept in the page's box, so a reload in between still sends that id.
  const attempt = useRef(tipAttempts(ctx?.box ?? null, orderId));
  const cardBox = useRef<HTMLFormElement>(null);
  // After a failed check the first field with a message takes the focus.
  const focusFirstError = () => setTimeout(() => cardBox.current?.querySelector<HTMLElement>('[aria-invalid="true"]')?.focus(), 0);

  useEffect(() => {
    guestApi.orderForTip(storeId, orderId)
      .then((r) => {
        if (!alive.current) return;
        if (r === null || r === undefined) setLoadError(t("guest_order_not_found"));
        else if (!isMap(r)) setLoadError(t("guest_failed_load_order"));
        else {
          setStoreName(asText(r.store_name));
          setDaily(r.daily_seq !== undefined && r.daily_seq !== null ? asText(r.daily_seq) : seq);
          setTotal(safeFloat(asText(r.grand_total)));
        }
      })
      .catch(() => alive.current && setLoadError(t("guest_failed_load_order")))
      .finally(() => alive.current && setLoading(false));
    guestApi.gatewayInfo(storeId)
      .then((r) => {
        if (!alive.current || !isMap(r)) return;
        setGateway(asText(r.payment_gateway) || "codepay");
        setGatewayKnown(true);
      })
      .catch((e) => {
        console.warn("Could not fetch gateway info: " + String(e));
        if (!alive.current) return;
        setGateway("codepay");
        setGatewayKnown(true);
      });
    return () => void (alive.current = false);
  }, [storeId, orderId]);
  useEffect(() => {
    if (!gatewayKnown) return;
    loadPayCode()
      .then((code) => alive.current && setPayCode(code))
      .catch((e) => alive.current && setPayError(t("guest_error", reasonText((e as Error).message ?? e))));
  }, [gatewayKnown]);

  const isMagensa = gateway === "magensa";
  const amount = tipAmount(custom, customText, preset);
  const canPay = canPayTip(amount, isMagensa, { number: card.card_number, expiry: card.expiration, cvv: card.cvv });

  const pay = async () => {
    if (paying || !canPay) return;
    // The hosted checkout's window opens inside this tap, or a phone blocks it.
    const tab = isMagensa ? null : openBlankTab();
    setPaying(true);
    setPayError(null);
    try {
      const { cardErrors, showHostedCheckout } = await loadPayCode();
      if (isMagensa) {
        const errs = cardErrors(card);
        setCardErr(errs);
        if (Object.values(errs).some(Boolean)) {
          focusFirstError();
          return;
        }
      }
      // Made (and kept) only for a tap that sends.
      const sent = attempt.current.take(amount);
      const paymentId = sent.id;
      const body: Record<string, unknown> = { store_id: storeId, order_id: orderId, tip_amount: amount, payment_id: paymentId };
      if (isMagensa) {
        Object.assign(body, { card_number: card.card_number.replace(/ /g, ""), expiration: card.expiration.replace("/", ""),
                              cvv: card.cvv.trim(), card_holder_name: card.card_holder_name.trim() });
      }
      body.return_url = `${window.location.origin}/tip/${storeId}?order_id=${orderId}&seq=${seq}&status=success`;
      const r = await guestApi.tipCheckout(body);
      const data = r.data;
      // A hosted checkout started under this id before, its answer lost: its page was never
      // shown, so it is paid only if the backend says so; else the next tap is a new attempt.
      if (!isMagensa && r.status === 409 && asText(data?.error) === alreadyStarted) {
        const approved = asText(await guestApi.tipPaymentStatus(paymentId).catch(() => null)) === "APPROVED";
        attempt.current.end();
        tab?.close();
        if (!alive.current) return;
        if (approved) return void (setPaidAmount(sent.amount), setPaid(true));
        return void setPayError(t("guest_payment_failed"));
      }
      // A hosted checkout keeps its own record under the id: a new attempt is a new id.
      if (!isMagensa) attempt.current.end();
      if (!alive.current) return void tab?.close();
      const tipPaid = (tip: number) => {
        attempt.current.end();
        setPaidAmount(tip);
        setPaid(true);
      };
      // Its own id charged before, its answer lost: this tip is paid.
      if (isMagensa && r.status === 409 && asText(data?.error) === alreadyCharged) return tipPaid(sent.amount);
      const ok2xx = r.status === 200 && !!data && data.success === true && (isMagensa || !!asText(data.checkout_url));
      if (!ok2xx) tab?.close();
      if (r.status < 200 || r.status > 299) {
        setPayError(t("guest_error", asText(data?.error) ? reasonText(data?.error) : String(r.status)));
        return;
      }
      if (r.status !== 200 || !data || data.success !== true) {
        setPayError(asText(data?.error) ? reasonText(data?.error) : t("guest_payment_failed"));
        return;
      }
      if (isMagensa) {
        if (data.approved === true) return tipPaid(amount);
        attempt.current.end();
        setPayError(asText(data.message) ? reasonText(data.message) : t("guest_payment_declined"));
        return;
      }
      const url = asText(data.checkout_url);
      if (!url) {
        setPayError(t("guest_no_checkout_url"));
        return;
      }
      const ok = await showHostedCheckout(url, async () => {
        const s = await guestApi.tipPaymentStatus(paymentId);
        return s === null || s === undefined ? null : asText(s);
      }, false, tab);
      if (!alive.current) return;
      if (ok) tipPaid(amount);
      else setPayError(t("guest_payment_cancelled"));
    } catch (e) {
      tab?.close();
      setPayError(t("guest_error", reasonText((e as Error).message ?? e)));
    } finally {
      if (alive.current) setPaying(false);
    }
  };

  if (loading) return <div class="center" role="status" aria-label={t("guest_loading")}><div class="spinner" /></div>;
  if (loadError) return <div class="center error-text" role="alert" style={{ fontSize: "16px" }}>{loadError}</div>;
  if (paid)
    return (
      <div class="center" data-testid="tip-thanks">
        <div class="check-big" aria-hidden="true"><Icon name="check" size={44} /></div>
        <h1>{t("thank_you")}</h1>
        <p role="status">{t("guest_tip_received", money(paidAmount), daily)}</p>
      </div>
    );
  return (
    <main class="tip-page" data-testid="tip-page">
      {ctx && (
        <div style={{ display: "flex", justifyContent: "flex-end" }}>
          <button class="icon-btn" title={t("guest_language")} aria-label={t("guest_language")} onClick={() => ctx.toggleLocale()}
                  data-testid="language"><Icon name="translate" /></button>
        </div>
      )}
      <h1 class="tip-store" data-store-text>{storeName}</h1>
      <div class="muted" style={{ textAlign: "center" }}>{t("order_num", daily)}</div>
      <div style={{ textAlign: "center" }}>{t("guest_total_amount", money(total))}</div>
      <h2 class="tip-head" id="tip-presets-head">{t("guest_add_a_tip")}</h2>
      <div class="tip-tiles" role="group" aria-labelledby="tip-presets-head">
        {presetTiles(total).map((tile) => {
          const on = !custom && preset === tile.amount;
          return (
            <button key={tile.label} class={`tip-tile ${on ? "on" : ""}`} aria-pressed={on}
                    onClick={() => { setCustom(false); setPreset(tile.amount); }}>
              <b>{tile.label}</b>
              <small>{money(tile.amount)}</small>
            </button>
          );
        })}
      </div>
      <div class="custom-row">
        <label><input type="checkbox" class="check-input" checked={custom}
                      onChange={(e) => setCustom((e.target as HTMLInputElement).checked)} />{t("guest_custom_amount")}</label>
        <div class="money-input">
          <span aria-hidden="true">$</span>
          <input name="custom_tip" inputMode="decimal" placeholder="0.00" disabled={!custom} value={customText}
                 aria-label={t("guest_custom_tip_label")}
                 onInput={(e) => {
                   const v = filterCustomAmount((e.target as HTMLInputElement).value);
                   (e.target as HTMLInputElement).value = v;
                   setCustomText(v);
                 }} />
        </div>
      </div>
      {gatewayKnown && isMagensa && (
        <form ref={cardBox} onSubmit={(e) => { e.preventDefault(); void pay(); }}>
          <h2 class="tip-head">{t("guest_card_information")}</h2>
          {payCode ? <payCode.CardFieldsForm value={card} onChange={setCard} errors={cardErr} nameFirst />
            : <div class="center" role="status" aria-label={t("guest_loading")}><div class="spinner" /></div>}
        </form>
      )}
      {payError && <div class="err-box" role="alert" data-testid="pay-error">{payError}</div>}
      {gatewayKnown && (
        <button class="btn-filled btn-wide" disabled={!canPay || paying} onClick={() => void pay()} data-testid="pay-tip">
          {paying ? <span class="spinner small" /> : amount > 0 ? t("guest_pay_tip", money(amount)) : t("guest_select_tip_amount")}
        </button>
      )}
    </main>
  );
}
