// The tip page a receipt's QR code opens: the order's total, 15, 18 or 20 % or a custom
// amount, paid by card through "tip-checkout"; the thank-you view after.
import { useEffect, useRef, useState } from "preact/hooks";
import { guestApi } from "../../backend/guest_api";
import { tText } from "../../l10n/l10n";
import { canPayTip, filterCustomAmount, payTipLabel, presetTiles, tipAmount } from "../../order/tip_rules";
import { isMap } from "../../order/types";
import { newPaymentId } from "../../util/ids";
import { asText, fixed2, safeFloat } from "../../util/money";
import { CardFields, CardFieldsForm, cardErrors, emptyCard, openBlankTab, showHostedCheckout } from "../common/payments";

export function TipPage({ storeId, orderId, seq }: { storeId: string; orderId: string; seq: string }) {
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
  const [payError, setPayError] = useState<string | null>(null);
  const alive = useRef(true);

  useEffect(() => {
    guestApi.orderForTip(storeId, orderId)
      .then((r) => {
        if (!alive.current) return;
        if (r === null || r === undefined) setLoadError("Order not found");
        else if (!isMap(r)) setLoadError("Failed to load order");
        else {
          setStoreName(asText(r.store_name));
          setDaily(r.daily_seq !== undefined && r.daily_seq !== null ? asText(r.daily_seq) : seq);
          setTotal(safeFloat(asText(r.grand_total)));
        }
      })
      .catch(() => alive.current && setLoadError("Failed to load order"))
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
      const paymentId = newPaymentId();
      const body: Record<string, unknown> = { store_id: storeId, order_id: orderId, tip_amount: amount, payment_id: paymentId };
      if (isMagensa) {
        const errs = cardErrors(card);
        setCardErr(errs);
        if (Object.values(errs).some(Boolean)) return;
        Object.assign(body, { card_number: card.card_number.replace(/ /g, ""), expiration: card.expiration.replace("/", ""),
                              cvv: card.cvv.trim(), card_holder_name: card.card_holder_name.trim() });
      }
      body.return_url = `${window.location.origin}/tip/${storeId}?order_id=${orderId}&seq=${seq}&status=success`;
      const r = await guestApi.tipCheckout(body);
      if (!alive.current) return void tab?.close();
      const data = r.data;
      const ok2xx = r.status === 200 && !!data && data.success === true && (isMagensa || !!asText(data.checkout_url));
      if (!ok2xx) tab?.close();
      if (r.status < 200 || r.status > 299) {
        setPayError(`Error: ${asText(data?.error) || `status ${r.status}`}`);
        return;
      }
      if (r.status !== 200 || !data || data.success !== true) {
        setPayError(asText(data?.error) || "Payment failed");
        return;
      }
      if (isMagensa) {
        if (data.approved === true) setPaid(true);
        else setPayError(asText(data.message) || "Payment declined");
        return;
      }
      const url = asText(data.checkout_url);
      if (!url) {
        setPayError("No checkout URL returned");
        return;
      }
      const ok = await showHostedCheckout(url, async () => {
        const s = await guestApi.tipPaymentStatus(paymentId);
        return s === null || s === undefined ? null : asText(s);
      }, false, tab);
      if (!alive.current) return;
      setPaid(ok);
      if (!ok) setPayError("Payment cancelled");
    } catch (e) {
      tab?.close();
      setPayError(`Error: ${String((e as Error).message ?? e)}`);
    } finally {
      if (alive.current) setPaying(false);
    }
  };

  if (loading) return <div class="center"><div class="spinner" /></div>;
  if (loadError) return <div class="center" style={{ color: "var(--error)", fontSize: "16px" }}>{tText(loadError)}</div>;
  if (paid)
    return (
      <div class="center" data-testid="tip-thanks">
        <div class="check-big">✓</div>
        <h1>{tText("Thank you!")}</h1>
        <p>{`Your tip of $${fixed2(amount)} for order #${daily} has been received.`}</p>
      </div>
    );
  return (
    <div class="tip-page" data-testid="tip-page">
      <h2 style={{ textAlign: "center", margin: 0 }}>{storeName}</h2>
      <div class="muted" style={{ textAlign: "center" }}>{`Order #${daily}`}</div>
      <div style={{ textAlign: "center" }}>{`Total: $${fixed2(total)}`}</div>
      <h3 style={{ margin: "8px 0 0" }}>{tText("Add a tip")}</h3>
      <div class="tip-tiles">
        {presetTiles(total).map((tile) => (
          <button key={tile.label} class={`tip-tile ${!custom && preset === tile.amount ? "on" : ""}`}
                  onClick={() => { setCustom(false); setPreset(tile.amount); }}>
            <b>{tile.label}</b>
            <small>${fixed2(tile.amount)}</small>
          </button>
        ))}
      </div>
      <div class="custom-row">
        <label><input type="checkbox" style={{ width: "auto" }} checked={custom}
                      onChange={(e) => setCustom((e.target as HTMLInputElement).checked)} />{tText("Custom amount")}</label>
        <div class="money-input">
          <span>$</span>
          <input name="custom_tip" inputMode="decimal" placeholder="0.00" disabled={!custom} value={customText}
                 onInput={(e) => {
                   const v = filterCustomAmount((e.target as HTMLInputElement).value);
                   (e.target as HTMLInputElement).value = v;
                   setCustomText(v);
                 }} />
        </div>
      </div>
      {gatewayKnown && isMagensa && (
        <>
          <h3 style={{ margin: "8px 0 0" }}>{tText("Card Information")}</h3>
          <CardFieldsForm value={card} onChange={setCard} errors={cardErr} />
        </>
      )}
      {payError && <div class="err-box" data-testid="pay-error">{tText(payError)}</div>}
      {gatewayKnown && (
        <button class="btn-filled btn-wide" disabled={!canPay || paying} onClick={() => void pay()} data-testid="pay-tip">
          {paying ? <span class="spinner small" /> : payTipLabel(amount)}
        </button>
      )}
    </div>
  );
}
