// The online checkout: service type, time, delivery address, payment, then the receipt
// in place of the steps once the order is placed and paid.
import { useEffect, useRef, useState } from "preact/hooks";
import { guestApi, isOffline, menuChangedReasons, onlineApi } from "../../backend/guest_api";
import { tText } from "../../l10n/l10n";
import { availableSlots, exceedsRadius, formatSlot, hoursLines, intSetting, isOpenToday, routeOf, storeClock } from "../../order/checkout_rules";
import { Address, setDeliveryAddress, setDeliveryFeeByDistance, setOnlineOrderKind, setServiceTime } from "../../order/online_edits";
import { lineTotal } from "../../order/pricing";
import { shownFigures, type Quote } from "../../order/quote";
import { FigureRows } from "../scan/Cart";
import type { GuestOrderSession } from "../../order/session";
import { demoStoreId } from "../../order/store_context";
import { pendingCodepayId } from "../../order/submission";
import { detailsOf, isMap, JsonMap, lineQty, listOf, mapOf } from "../../order/types";
import { asText, money, safeFloat } from "../../util/money";
import { useNotifier } from "../common/hooks";
import { offlineText, payByCard } from "../common/card_payment";
import { CardFields, CardFieldsForm, cardErrors, emptyCard, openBlankTab, showHostedCheckout } from "../common/payments";
import { Icon } from "../common/icons";
import { SmsDisclosure } from "../common/SmsDisclosure";
import { showSnack } from "../common/snack";
import { sendPublicEmailReceipt, sendPublicTextReceipt, withDomain } from "../../order/receipt_delivery";

type Step = "type" | "time" | "address" | "payment";

export function onlineClosed(ctx: { getSetting<T>(k: string, d: T): T }): boolean {
  return ctx.getSetting<unknown>("online_open", true) === false;
}

export interface Receipt {
  order: JsonMap;
  method: "cash" | "card";
  dailySeq: number | null;
  // The backend's figures of the placed order, when it quotes.
  quote: Quote | null;
}

export function CheckoutPanel({ session, storeId, name, email, profile, onBack, onDone, verify }: {
  session: GuestOrderSession; storeId: string; name: string; email: string; profile: JsonMap | null; onBack: () => void;
  onDone: (r: Receipt) => void; verify: () => Promise<boolean>;
}) {
  useNotifier(session);
  const ctx = session.ctx;
  const s = ctx.settings;
  const pickupOn = ctx.getSetting<unknown>("online_pickup_enabled", true) === true;
  const deliveryOn = ctx.getSetting<unknown>("online_delivery_enabled", true) === true;
  const order = session.snapshot();
  const [kind, setKind] = useState<string>(asText(order?.kind) === "delivery" && deliveryOn ? "delivery" : pickupOn ? "pickup" : "delivery");
  const [asap, setAsap] = useState(true);
  const [slot, setSlot] = useState<string | null>(null);
  // The order's address, each empty field from the stored profile (the profile has no second line).
  const fromProfile = (p: JsonMap | null): Address => {
    const c = mapOf(order?.data?.customer);
    return { addr1: asText(c.addr1) || asText(p?.street), addr2: asText(c.addr2), city: asText(c.city) || asText(p?.city),
             state: asText(c.state) || asText(p?.state), zip: asText(c.zip) || asText(p?.zip) };
  };
  const [addr, setAddr] = useState<Address>(() => fromProfile(profile));
  const typed = useRef(false);
  useEffect(() => {
    // A profile read after the panel opened fills in only while the guest has typed nothing.
    if (profile && !typed.current) setAddr(fromProfile(profile));
  }, [profile]);
  const [miles, setMiles] = useState<number | null>(null);
  const steps: Step[] = kind === "delivery" ? ["type", "time", "address", "payment"] : ["type", "time", "payment"];
  const [at, setAt] = useState(0);
  const step = steps[Math.min(at, steps.length - 1)]!;

  const hours = isMap(s.store_hours) ? s.store_hours : null;
  const clock = storeClock(new Date(), asText(s.store_timezone) || undefined);
  const slots = isOpenToday(hours, clock) ? availableSlots(hours, clock, intSetting(s.online_time_slot_interval, 15), intSetting(s.online_lead_time_minutes, 30)) : [];
  const exceeds = miles !== null && exceedsRadius(miles, s.store_radius);
  const canContinue = step === "type" ? (kind === "pickup" ? pickupOn : deliveryOn)
    : step === "time" ? slots.length > 0
    : step === "address" ? !!(addr.addr1 && addr.city && addr.state && addr.zip) && miles !== null && !exceeds
    : false;

  const serviceTime = (): Date | null => {
    if (asap || !slot) return null;
    const [h, m] = slot.split(":").map(Number);
    const d = new Date();
    d.setHours(h ?? 0, m ?? 0, 0, 0);
    return d;
  };
  // What the guest chose goes into the order on every step.
  const report = async () => {
    await session.edit((o) => {
      if (o.kind !== kind) setOnlineOrderKind(o, kind, s);
      setServiceTime(o, serviceTime(), asap, new Date());
      if (kind === "delivery") {
        setDeliveryAddress(o, addr);
        if (miles !== null) setDeliveryFeeByDistance(o, miles, s);
      }
    });
  };
  const next = async () => {
    await report();
    setAt(at + 1);
  };
  const back = () => (at === 0 ? onBack() : setAt(at - 1));

  return (
    <div class="cart" data-testid="checkout">
      <div class="cart-head">
        <h2>{tText(step === "type" ? "Service Type" : step === "time" ? "Service Time" : step === "address" ? "Delivery Address" : "Payment")}</h2>
        <span class="muted">{`Step ${at + 1} of ${steps.length}`}</span>
      </div>
      {step === "type" && (
        <div class="stack">
          <div>{tText("How would you like your order?")}</div>
          {pickupOn && (
            <button class={`chip ${kind === "pickup" ? "on" : ""}`} style={{ textAlign: "left", padding: "12px" }} onClick={() => setKind("pickup")}>
              <b>{tText("Pickup")}</b><br /><small>{tText("Pick up at the store")}</small>
            </button>
          )}
          {deliveryOn && (
            <button class={`chip ${kind === "delivery" ? "on" : ""}`} style={{ textAlign: "left", padding: "12px" }} onClick={() => setKind("delivery")}>
              <b>{tText("Delivery")}</b><br /><small>{tText("Delivered to your address")}</small>
            </button>
          )}
        </div>
      )}
      {step === "time" && (
        <div class="stack">
          <div>{tText("When would you like your order?")}</div>
          {slots.length ? (
            <div class="chips" data-testid="slots">
              <button class={`chip ${asap ? "on" : ""}`} onClick={() => { setAsap(true); setSlot(null); }}>{asap ? "⚡ " : ""}{tText("ASAP")}</button>
              {slots.map((x) => (
                <button key={x} class={`chip ${!asap && slot === x ? "on" : ""}`} onClick={() => { setAsap(false); setSlot(x); }}>{formatSlot(x)}</button>
              ))}
            </div>
          ) : (
            <>
              <div class="err-box">{tText("Not accepting orders right now")}</div>
              {hours && <HoursBox hours={hours} today={clock.weekday} />}
            </>
          )}
        </div>
      )}
      {step === "address" && <AddressStep storeId={storeId} settings={s} value={addr} onChange={(a) => { typed.current = true; setAddr(a); }} miles={miles} onMiles={setMiles} exceeds={exceeds} />}
      {step === "payment" && <PaymentStep session={session} storeId={storeId} name={name} email={email} onPaid={onDone} beforePlace={report} verify={verify} />}
      <div class="row2" style={{ marginTop: "8px" }}>
        <button class="btn-outlined" onClick={back}>{tText("Back")}</button>
        {step !== "payment" && <button class="btn-filled" disabled={!canContinue} onClick={() => void next()} data-testid="continue">{tText("Continue")}</button>}
      </div>
    </div>
  );
}

export function HoursBox({ hours, today }: { hours: JsonMap | null; today: number }) {
  return (
    <div class="notice" data-testid="hours">
      <b>🕒 {tText("Store Hours")}</b>
      {hoursLines(hours).map((l, i) => (
        <div key={l.day} style={{ display: "flex", color: i === today ? "var(--primary)" : undefined, fontWeight: i === today ? 700 : 400 }}>
          <span style={{ width: "90px" }}>{tText(l.day)}</span><span>{tText(l.text)}</span>
        </div>
      ))}
    </div>
  );
}

function AddressStep({ storeId, settings, value, onChange, miles, onMiles, exceeds }: {
  storeId: string; settings: JsonMap; value: Address; onChange: (a: Address) => void; miles: number | null; onMiles: (m: number | null) => void; exceeds: boolean;
}) {
  const [suggestions, setSuggestions] = useState<{ description: string; placeId: string }[]>([]);
  const [line, setLine] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // What the places function could not do, said plainly.
  const [problem, setProblem] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const alive = useRef(true);
  useEffect(() => () => {
    alive.current = false;
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const storeLine = [settings.store_addr1, settings.store_city, settings.store_state, settings.store_zip].map(asText).filter(Boolean).join(", ");
  const location = settings.store_lat && settings.store_long ? `${asText(settings.store_lat)},${asText(settings.store_long)}` : undefined;
  const set = (k: keyof Address, v: string) => onChange({ ...value, [k]: v });

  const search = (text: string) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(async () => {
      const q = text.trim();
      if (q.length < 3) return setSuggestions([]);
      try {
        const r = await onlineApi.places(storeId, { action: "autocomplete", query: q, ...(location ? { location } : {}) });
        if (!alive.current) return;
        setProblem(null);
        setSuggestions(listOf(mapOf(r).predictions).filter(isMap).map((p) => ({ description: asText(p.description), placeId: asText(p.place_id) })));
      } catch {
        if (!alive.current) return;
        setSuggestions([]);
        setProblem("Address search is not available right now");
      }
    }, 500);
  };

  const measure = async (a: Address) => {
    if (!a.addr1 || !a.city || !a.state || !asText(settings.store_addr1) || !asText(settings.store_city)) return;
    setBusy(true);
    try {
      const r = await onlineApi.places(storeId, {
        action: "distance", destination: `${a.addr1}, ${a.city}, ${a.state} ${a.zip}`,
        origin: `${asText(settings.store_addr1)}, ${asText(settings.store_city)}, ${asText(settings.store_state)} ${asText(settings.store_zip)}`,
      });
      const route = routeOf(r);
      if (!alive.current) return;
      if (!route) {
        setLine(null);
        onMiles(null);
      } else {
        setLine(`${route.miles.toFixed(1)} mi • ${route.minutes} mins`);
        onMiles(route.miles);
      }
    } catch {
      if (!alive.current) return;
      setLine(null);
      onMiles(null);
      setProblem("Could not measure the distance to this address");
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const pick = async (placeId: string) => {
    setSuggestions([]);
    if (!placeId) return;
    try {
      const r = mapOf(await onlineApi.places(storeId, { action: "place-details", place_id: placeId }));
      const comps = listOf(mapOf(r.result).address_components);
      if (r.status !== "OK" || !comps.length) return;
      const got: Record<string, string> = { street_number: "", route: "", locality: "", administrative_area_level_1: "", postal_code: "" };
      for (const c of comps.filter(isMap)) {
        const type = ["street_number", "route", "locality", "administrative_area_level_1", "postal_code"].find((x) => listOf(c.types).includes(x));
        if (type) got[type] = asText(type === "administrative_area_level_1" ? c.short_name : c.long_name);
      }
      const a = { ...value, addr1: got.street_number ? `${got.street_number} ${got.route}` : got.route!, city: got.locality!,
                  state: got.administrative_area_level_1!, zip: got.postal_code! };
      onChange(a);
      void measure(a);
    } catch {
      // The fields stay as typed.
      if (alive.current) setProblem("Address search is not available right now");
    }
  };

  return (
    <div class="stack" style={{ textAlign: "left" }} data-testid="address-step">
      {storeLine && <div class="notice">🏪 {storeLine}</div>}
      <label>{tText("Street Address *")}
        <input name="addr1" placeholder={tText("Start typing to search...")} value={value.addr1}
               onInput={(e) => { const v = (e.target as HTMLInputElement).value; set("addr1", v); onMiles(null); setLine(null); search(v); }} />
      </label>
      {suggestions.length > 0 && (
        <div class="notice" data-testid="suggestions" style={{ maxHeight: "200px", overflow: "auto" }}>
          {suggestions.map((p) => (
            <button key={p.placeId} class="btn-text" style={{ display: "block", width: "100%", textAlign: "left" }} onClick={() => void pick(p.placeId)}>📍 {p.description}</button>
          ))}
        </div>
      )}
      <label>{tText("Apt / Suite / Floor")}<input name="addr2" placeholder="Apt 4B" value={value.addr2} onInput={(e) => set("addr2", (e.target as HTMLInputElement).value)} /></label>
      <label>{tText("City *")}<input name="city" value={value.city} onInput={(e) => set("city", (e.target as HTMLInputElement).value)} /></label>
      <div class="row2">
        <label>{tText("State *")}<input name="state" value={value.state} onInput={(e) => set("state", (e.target as HTMLInputElement).value)} /></label>
        <label>{tText("ZIP Code *")}<input name="zip" inputMode="numeric" value={value.zip} onInput={(e) => set("zip", (e.target as HTMLInputElement).value)} /></label>
      </div>
      {busy ? <div class="muted">{tText("Calculating distance...")}</div>
        : line && <div data-testid="distance" style={{ color: exceeds ? "var(--error)" : undefined }}>🛣 {line}{exceeds ? ` — ${tText("Exceeds delivery area")}` : ""}</div>}
      {problem && <div class="field-error" data-testid="places-problem">{tText(problem)}</div>}
      {miles === null && value.addr1 && !busy && !line && <div class="muted" style={{ fontSize: "12px" }}>{tText("Choose the address from the suggestions to check the distance.")}</div>}
    </div>
  );
}

function PaymentStep({ session, storeId, name: initialName, email, onPaid, beforePlace, verify }: {
  session: GuestOrderSession; storeId: string; name: string; email: string; onPaid: (r: Receipt) => void; beforePlace: () => Promise<void>;
  verify: () => Promise<boolean>;
}) {
  useNotifier(session);
  const ctx = session.ctx;
  const [gateway, setGateway] = useState("magensa");
  const [configured, setConfigured] = useState(false);
  const cashPay = ctx.getSetting<unknown>("cash_pay", true) === true;
  const creditPay = ctx.getSetting<unknown>("credit_pay", true) === true;
  const [method, setMethod] = useState<"cash" | "card">(cashPay ? "cash" : "card");
  const [name, setName] = useState(initialName);
  const [card, setCard] = useState<CardFields>(emptyCard);
  const [errors, setErrors] = useState<Partial<ReturnType<typeof cardErrors>> & { name?: string | null }>({});
  const [busy, setBusy] = useState(false);
  const alive = useRef(true);
  useEffect(() => () => void (alive.current = false), []);
  useEffect(() => {
    if (storeId === demoStoreId) return;
    guestApi.gatewayInfo(storeId).then((r) => {
      if (!isMap(r)) return;
      setGateway(asText(r.payment_gateway) || "magensa");
      setConfigured(r.cc_gateway_configured === true);
    }).catch((e) => console.warn("Could not fetch gateway info: " + String(e)));
  }, [storeId]);
  const order = session.snapshot();
  const f = shownFigures(session.quoteFor(order), order);
  const due = f.estimate ? (session.backendAmountDue(order) ?? f.amountDue) : f.amountDue;
  const cardReady = creditPay && configured;
  // The step's figures are the backend's: asked for as the step opens.
  useEffect(() => session.scheduleQuote(0), []);

  const place = async (withCard: boolean) => {
    await beforePlace();
    if (name.trim()) session.setCustomerInfo({ name: name.trim() });
    if (email) session.setCustomerInfo({ email });
    if (!(await session.submitOnlineOrder(withCard))) throw new Error("Could not submit order");
  };
  // Before anything is charged or placed: the store still takes online orders, and the
  // guest has the code where the store asks for one.
  const ready = async (): Promise<boolean> => {
    if (onlineClosed(ctx)) {
      showSnack("Online ordering is currently not available", 2000);
      return false;
    }
    return verify();
  };
  const finish = (m: "cash" | "card") => {
    const o = session.snapshot()!;
    const quote = session.quoteFor(o);
    session.clearCurrentOrder();
    onPaid({ order: o, method: m, dailySeq: typeof o.daily_seq === "number" ? o.daily_seq : null, quote });
  };

  const failed = (e: unknown) => {
    const reason = String((e as Error).message ?? e);
    // The menu changed under the guest: show the store's menu as it is now.
    if (menuChangedReasons.includes(reason)) ctx.refreshSettings();
    showSnack(isOffline(e) ? offlineText : `Failed to place order: ${reason}`, 3000, "red");
  };

  const run = async () => {
    if (busy) return;
    // The hosted checkout's window opens inside this tap, or a phone blocks it.
    const tab = method === "card" && gateway !== "magensa" ? openBlankTab() : null;
    setBusy(true);
    try {
      if (method === "cash") {
        if (!(await ready())) return;
        await place(false);
        finish("cash");
      } else if (gateway === "magensa") {
        const result = await payByCard({
          session, storeId, amount: due, alive: () => alive.current,
          ready: async () => {
            const errs = { ...cardErrors({ ...card, card_holder_name: name }), name: name.trim() ? null : "Required" };
            setErrors(errs);
            if (Object.values(errs).some(Boolean)) return false;
            if (!(await ready())) return false;
            await beforePlace();
            return true;
          },
          card: async () => ({ card_number: card.card_number.replace(/ /g, ""), expiration: card.expiration.replace("/", ""),
                               cvv: card.cvv.trim(), card_holder_name: name.trim() }),
          place: () => place(false),
        });
        if (result === "placed") finish("card");
      } else {
        if (!(await ready())) return void tab?.close();
        await place(true);
        const o = session.currentOrder();
        const id = o ? pendingCodepayId(o) : null;
        if (!id) {
          tab?.close();
          return finish("card");
        }
        const amount = session.quoteFor(o)?.amountDue ?? session.backendAmountDue(o) ?? safeFloat(o!.data?.order?.balance ?? o!.data?.order?.grand_total);
        const r = await guestApi.codepayCheckout({ store_id: storeId, order_id: o!.uuid, payment_id: id, amount,
          return_url: `${(asText(ctx.getSetting("site_url", "")) || location.origin).replace(/\/$/, "")}/online/${storeId}?payment=success`,
          store_name: ctx.storeName });
        const body = r.data ?? {};
        if (!(r.status === 200 && body.success === true && asText(body.checkout_url))) {
          tab?.close();
          showSnack(asText(body.error) || (r.status === 200 ? (body.success === true ? "No checkout URL returned" : "Checkout creation failed") : "Failed to create checkout"), 4000, "red");
          return;
        }
        const uuid = asText(o!.uuid);
        const ok = await showHostedCheckout(asText(body.checkout_url), async () => {
          const st = await guestApi.paymentStatus(uuid, id, session.secretOf(uuid));
          return isMap(st) ? String(st.status ?? "").toUpperCase() : typeof st === "string" ? st.toUpperCase() : null;
        }, true, tab);
        if (!ok) return;
        try {
          const seq = await onlineApi.orderDailySeq(uuid, session.secretOf(uuid));
          if (typeof seq === "number" && seq > 0) await session.edit((x) => void (x.daily_seq = seq));
        } catch (e) {
          console.warn("Could not fetch daily_seq after CodePay payment: " + String(e));
        }
        finish("card");
      }
    } catch (e) {
      tab?.close();
      failed(e);
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  return (
    <div class="stack" style={{ textAlign: "left" }} data-testid="payment-step">
      <h3 style={{ margin: 0 }}>{tText("Order Summary")}</h3>
      <div class="summary">
        {detailsOf(order).map((l) => <div class="row" key={asText(l.id)}><span>{`${lineQty(l)}x ${asText(l.name)}`}</span><span>{money(lineTotal(l))}</span></div>)}
        <FigureRows f={{ ...f, amountDue: due }} totalTestId="pay-total" />
      </div>
      <label>{tText("Your Name")}<input name="name" placeholder={tText("Enter your name")} autoCapitalize="words" value={name}
                                  onInput={(e) => setName((e.target as HTMLInputElement).value)} />
        {errors.name && <div class="field-error">{tText(errors.name)}</div>}
      </label>
      <h3 style={{ margin: 0 }}>{tText("Payment Method")}</h3>
      <div class="chips">
        {cashPay && <button class={`chip ${method === "cash" ? "on" : ""}`} onClick={() => setMethod("cash")}>{tText("Pay in Store")}</button>}
        {creditPay && <button class={`chip ${method === "card" ? "on" : ""}`} disabled={!configured} onClick={() => setMethod("card")}>{tText("Credit Card")}</button>}
      </div>
      {creditPay && !configured && <div class="notice">{tText("Credit card payment is not configured. Please contact the store.")}</div>}
      {method === "card" && cardReady && gateway === "magensa" && (
        <>
          <h3 style={{ margin: 0 }}>{tText("Card Information")}</h3>
          <CardFieldsForm value={card} onChange={setCard} errors={errors} withName={false} />
        </>
      )}
      <button class="btn-filled btn-wide" disabled={busy || (method === "card" && !cardReady)} onClick={() => void run()} data-testid="place-order">
        {busy ? <span class="spinner small" /> : method === "cash" ? `${tText("Place Order")} (${money(due)})` : `Pay with Card (${money(due)})`}
      </button>
    </div>
  );
}

const emailDomains = ["@gmail.com", "@yahoo.com", "@outlook.com", "@icloud.com"];

type ReceiptMode = "choose" | "email" | "sms" | "sending" | "sent";

// "Need a receipt?": the order's receipt by e-mail or text, as far as the store allows.
function ReceiptSection({ receipt, storeId, storeName, emailReceipt, textReceipt, customerEmail }: {
  receipt: Receipt; storeId: string; storeName: string; emailReceipt: boolean; textReceipt: boolean; customerEmail: string;
}) {
  const startEmail = !!customerEmail && emailReceipt;
  const [mode, setMode] = useState<ReceiptMode>(startEmail ? "email" : "choose");
  const [contact, setContact] = useState(startEmail ? customerEmail : "");
  const [error, setError] = useState<string | null>(null);
  const [consent, setConsent] = useState(false);
  const alive = useRef(true);
  useEffect(() => () => void (alive.current = false), []);
  const send = async (isEmail: boolean) => {
    const to = contact.trim();
    if (!to || !receipt.order) return;
    setMode("sending");
    setError(null);
    try {
      if (isEmail) await sendPublicEmailReceipt(to, receipt.order, storeId, storeName);
      else await sendPublicTextReceipt(receipt.order, to, storeId, storeName);
      if (alive.current) setMode("sent");
    } catch (e) {
      if (!alive.current) return;
      setMode(isEmail ? "email" : "sms");
      setError(String((e as Error).message ?? e));
    }
  };
  const back = () => {
    setMode("choose");
    setContact("");
    setError(null);
    setConsent(false);
  };
  if (mode === "sending") return <div class="center muted"><span class="spinner small" /> {tText("Sending receipt...")}</div>;
  if (mode === "sent") return <div class="center" style={{ color: "var(--primary)", fontWeight: 500 }} data-testid="receipt-sent">✓ {tText("Receipt sent!")}</div>;
  if (mode === "choose") {
    return (
      <div class="stack" data-testid="receipt-offer">
        <div style={{ fontWeight: 500, textAlign: "center" }}>{tText("Need a receipt?")}</div>
        <div class="row2">
          {emailReceipt && <button class="btn-outlined btn-wide" onClick={() => setMode("email")} data-testid="receipt-email"><Icon name="email" size={18} /> {tText("Email")}</button>}
          {textReceipt && <button class="btn-outlined btn-wide" onClick={() => setMode("sms")} data-testid="receipt-text"><Icon name="message" size={18} /> {tText("Text")}</button>}
        </div>
      </div>
    );
  }
  const isEmail = mode === "email";
  const canSend = isEmail || consent;
  const chip = (domain: string) => setContact(withDomain(contact, domain));
  return (
    <form class="stack" onSubmit={(e) => { e.preventDefault(); if (canSend) void send(isEmail); }} data-testid="receipt-form">
      <input autoFocus name="receipt-contact" type="text" inputMode={isEmail ? "email" : "tel"}
             placeholder={tText(isEmail ? "Enter email" : "Enter phone number")} value={contact}
             onInput={(e) => setContact((e.target as HTMLInputElement).value)} />
      {error && <div class="field-error">{error}</div>}
      {isEmail && (
        <div class="chips">{emailDomains.map((d) => <button type="button" key={d} class="chip" onClick={() => chip(d)}>{d}</button>)}</div>
      )}
      {!isEmail && <SmsDisclosure purpose="a receipt" value={consent} onChange={setConsent} />}
      <div class="row2" style={{ justifyContent: "space-between", alignItems: "center" }}>
        <button type="button" class="btn-text" onClick={back}>{tText("← Back")}</button>
        <button type="submit" class="btn-filled" style={{ minHeight: "48px" }} disabled={!canSend} data-testid="receipt-send">{tText("Send")}</button>
      </div>
    </form>
  );
}

export function ReceiptView({ receipt, storeInfo, storeId, storeName, emailReceipt, textReceipt, customerEmail, onBack }: {
  receipt: Receipt; storeInfo: JsonMap; storeId: string; storeName: string; emailReceipt: boolean; textReceipt: boolean;
  customerEmail: string; onBack: () => void;
}) {
  const o = receipt.order;
  // The order's total and what was paid, not what is left.
  const f = shownFigures(receipt.quote, o);
  const kind = asText(o.kind) || "pickup";
  const c = mapOf(o.data?.customer);
  const addr = kind === "delivery" ? [c.addr1, c.addr2, c.city, `${asText(c.state)} ${asText(c.zip)}`.trim()].map(asText).filter(Boolean).join(", ") : "";
  return (
    <div class="cart" data-testid="receipt">
      <div class="center" style={{ padding: "8px" }}>
        <div class="check-big">✓</div>
        <h2>{tText("Order Confirmed!")}</h2>
        {receipt.dailySeq !== null && <div data-testid="order-number">{`Order #${receipt.dailySeq}`}</div>}
        <div class="muted">{tText(kind === "delivery" ? "Delivery" : "Pickup")} · {tText(asText(o.service_kind) === "ASAP" ? "ASAP" : "Scheduled")}</div>
        {addr && <div class="muted">{addr}</div>}
      </div>
      <div class="summary">
        {detailsOf(o).map((l) => <div class="row" key={asText(l.id)}><span>{`${lineQty(l)}x ${asText(l.name)}`}</span><span>{money(lineTotal(l))}</span></div>)}
        <FigureRows f={f} totalTestId="receipt-total" paidAsTotal />
      </div>
      <div class="notice">{receipt.method === "card" ? `${tText("Paid with")} ${tText("Credit Card")} · ${tText("Payment received")}` : `${tText("Pay in Store")} · ${tText("Pay when you receive your order")}`}</div>
      {asText(storeInfo.phone) && <div class="muted">{asText(storeInfo.name)} · {asText(storeInfo.phone)}</div>}
      {(emailReceipt || textReceipt) && (
        <ReceiptSection receipt={receipt} storeId={storeId} storeName={storeName} emailReceipt={emailReceipt}
                        textReceipt={textReceipt} customerEmail={customerEmail} />
      )}
      <button class="btn-filled btn-wide" onClick={onBack} data-testid="back-to-menu">{tText("Back to Menu")}</button>
    </div>
  );
}
