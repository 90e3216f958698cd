// The online checkout: service type, time, delivery address, payment, then the receipt
// in place of the steps once the order is placed and paid.
import { useEffect, useRef, useState } from "preact/hooks";
import { guestApi, isOffline, menuChangedReasons, onlineApi } from "../../backend/guest_api";
import { t } from "../../l10n/l10n";
import { availableSlots, exceedsRadius, formatSlot, intSetting, isOpenToday, routeOf, slotTime, storeClock } from "../../order/checkout_rules";
import { Address, setDeliveryAddress, setDeliveryFeeByDistance, setOnlineOrderKind, setServiceTime } from "../../order/online_edits";
import { lineTotal } from "../../order/pricing";
import { shownFigures, type Quote } from "../../order/quote";
import { FigureRows } from "../scan/Cart";
import type { GuestOrderSession } from "../../order/session";
import { demoStoreId } from "../../order/store_context";
import { ownCheckoutToPay } from "../../order/submission";
import { detailsOf, isMap, JsonMap, lineQty, mapOf } from "../../order/types";
import { asText, money, safeFloat } from "../../util/money";
import { useNotifier } from "../common/hooks";
import { offlineNotice, payByCard } from "../common/card_payment";
import { pushLayer } from "../common/back_layers";
import { sendingFigures } from "../../order/sending_figures";
import { failureText, reasonText } from "../common/reason_texts";
import { CardFields, CardFieldsForm, cardErrors, emptyCard, openBlankTab, showHostedCheckout } from "../common/payments";
import { Icon } from "../common/icons";
import { SmsDisclosure } from "../common/SmsDisclosure";
import { showSnack } from "../common/snack";
import { sendPublicEmailReceipt, sendPublicTextReceipt, withDomain } from "../../order/receipt_delivery";
import { placeAddress, readSuggestions, type Suggestion } from "./address_search";
import { deliveryAddressOf, orderTimeText, stepHoursLines } from "./online_format";
import { placedReceipt } from "./placed_receipt";
import { lineName } from "../scan/cart_lines";
import { OIcon } from "./online_icons";
import { methodAfterGateway, payButton, paymentParts, startMethod, type PayMethod } from "./payment_rules";
import { headingTakesFocus } from "./step_focus";

type Step = "type" | "time" | "address" | "payment";
const stepLabel: Record<Step, string> = {
  type: "online_step_service_type", time: "online_step_service_time", address: "online_step_delivery_address", payment: "payment",
};

export function onlineClosed(ctx: { getSetting<T>(k: string, d: T): T }): boolean {
  return ctx.getSetting<unknown>("online_open", true) === false;
}

// The order's item lines (a note or a separator is no item of the receipt).
function itemLines(order: JsonMap | null): JsonMap[] {
  return detailsOf(order).filter((l) => !["NOTE", "SEPARATOR"].includes(asText(l.kind).toUpperCase()));
}

export interface Receipt {
  order: JsonMap;
  method: "cash" | "card";
  dailySeq: number | null;
  // The backend's figures of the placed order, when it quotes.
  quote: Quote | null;
  // The store as it was when the order was placed.
  store: { name: string; address: string; phone: string };
  // The key an anonymous guest holds to the order: its receipt is asked with it.
  orderSecret?: string;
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
  const n = Math.min(at, steps.length - 1);
  const step = steps[n]!;
  const heading = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    if (headingTakesFocus(document.activeElement)) heading.current?.focus();
  }, [step]);

  const hours = isMap(s.store_hours) ? s.store_hours : null;
  const clock = storeClock(new Date(), asText(s.store_timezone) || undefined);
  const slots = isOpenToday(hours, clock) ? availableSlots(hours, clock, intSetting(s.online_time_slot_interval, 15), intSetting(s.online_lead_time_minutes, 30)) : [];
  const exceeds = miles !== null && exceedsRadius(miles, s.store_radius);
  const filled = (v: string) => v.trim().length > 0;
  const canContinue = step === "type" ? true
    : step === "time" ? slots.length > 0 && (asap || slot !== null)
    : step === "address" ? filled(addr.addr1) && filled(addr.city) && filled(addr.state) && filled(addr.zip) && miles !== null && !exceeds
    : false;

  const serviceTime = (): Date | null => (asap || !slot ? null : slotTime(clock, slot));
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
  const back = () => (at === 0 ? onBack() : setAt(n - 1));
  // The phone's Back goes one step back, from the first step back to the cart: one layer
  // for the whole checkout, reading the step it is on when Back comes.
  const atNow = useRef(at);
  atNow.current = at;
  const leave = useRef(onBack);
  leave.current = onBack;
  useEffect(
    () =>
      pushLayer(() => {
        if (atNow.current === 0) {
          leave.current();
          return false;
        }
        atNow.current -= 1;
        setAt(atNow.current);
        return true;
      }),
    [],
  );

  return (
    <div class="cart online-checkout" data-testid="checkout">
      <div class="cart-head online-step-head">
        <button class="icon-btn online-tap" aria-label={t("back")} title={t("back")} onClick={back}><Icon name="back" /></button>
        <h2 ref={heading} tabIndex={-1} style={{ flex: 1 }}>{t(stepLabel[step])}</h2>
        <span class="muted online-small">{t("online_step_of", n + 1, steps.length)}</span>
      </div>
      <progress class="online-progress" value={n + 1} max={steps.length} aria-label={t("online_step_of", n + 1, steps.length)} />
      {step === "type" && (
        <div class="stack" role="group" aria-labelledby="online-kind-q">
          <h3 id="online-kind-q" class="online-q">{t("online_how_order")}</h3>
          {pickupOn && <ServiceCard on={kind === "pickup"} icon="store" title={t("pickup")} subtitle={t("online_pickup_subtitle")} onPick={() => setKind("pickup")} />}
          {deliveryOn && <ServiceCard on={kind === "delivery"} icon="delivery" title={t("delivery")} subtitle={t("online_delivery_subtitle")} onPick={() => setKind("delivery")} />}
        </div>
      )}
      {step === "time" && (
        <div class="stack">
          <h3 id="online-time-q" class="online-q">{t("online_when_order")}</h3>
          {slots.length ? (
            <div class="chips" role="group" aria-labelledby="online-time-q" data-testid="slots">
              <button class={`chip online-chip ${asap ? "on" : ""}`} aria-pressed={asap} onClick={() => { setAsap(true); setSlot(null); }}>
                {asap && <OIcon name="bolt" size={16} />}{t("online_asap")}
              </button>
              {slots.map((x) => {
                const on = !asap && slot === x;
                return <button key={x} class={`chip online-chip ${on ? "on" : ""}`} aria-pressed={on} onClick={() => { setAsap(false); setSlot(x); }}>{formatSlot(x)}</button>;
              })}
            </div>
          ) : (
            <>
              <div class="err-box online-err" role="status"><Icon name="store" size={18} /> {t("online_not_accepting")}</div>
              {hours && <HoursBox hours={hours} today={clock.weekday} />}
            </>
          )}
        </div>
      )}
      {step === "address" && <AddressStep storeId={storeId} settings={s} value={addr} onChange={(a) => { typed.current = true; setAddr(a); }} miles={miles} onMiles={setMiles} exceeds={exceeds} />}
      {step === "payment" && <PaymentStep session={session} storeId={storeId} name={name} email={email} onPaid={onDone} beforePlace={report} verify={verify} />}
      {step !== "payment" && (
        <button class="btn-filled btn-wide" disabled={!canContinue} onClick={() => void next()} data-testid="continue">{t("online_continue")}</button>
      )}
    </div>
  );
}

// A service kind to choose: the whole card is the button, its state said in words too.
function ServiceCard({ on, icon, title, subtitle, onPick }: { on: boolean; icon: string; title: string; subtitle: string; onPick: () => void }) {
  return (
    <button class={`online-service ${on ? "on" : ""}`} aria-pressed={on} onClick={onPick}>
      <OIcon name={icon} size={28} />
      <span class="online-service-text"><b>{title}</b><small>{subtitle}</small></span>
      <OIcon name={on ? "check_circle" : "radio_off"} />
    </button>
  );
}

export function HoursBox({ hours, today }: { hours: JsonMap | null; today: number }) {
  return (
    <div class="notice online-hours" data-testid="hours">
      <b><OIcon name="clock" size={16} /> {t("store_hours")}</b>
      {stepHoursLines(hours).map((l, i) => (
        <div key={l.day} class={i === today ? "online-today" : ""} aria-current={i === today ? "date" : undefined}>
          <span style={{ width: "90px", display: "inline-block" }}>{l.day}</span><span>{l.text}</span>
        </div>
      ))}
    </div>
  );
}

function AddressStep({ storeId, settings, value, onChange, miles, onMiles, exceeds }: {
  storeId: string; settings: JsonMap; value: Address; onChange: (a: Address) => void; miles: number | null; onMiles: (m: number | null) => void; exceeds: boolean;
}) {
  const [suggestions, setSuggestions] = useState<Suggestion[]>([]);
  const [line, setLine] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // What the places function could not do, said plainly.
  const [problem, setProblem] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const searches = useRef(0);
  const alive = useRef(true);
  useEffect(() => () => {
    alive.current = false;
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const storeLine = [settings.store_addr1, settings.store_city, settings.store_state, settings.store_zip].map(asText).filter(Boolean).join(", ");
  const location = settings.store_lat && settings.store_long ? `${asText(settings.store_lat)},${asText(settings.store_long)}` : undefined;
  const set = (k: keyof Address, v: string) => onChange({ ...value, [k]: v });
  const distanceNote = busy || !!line || !!problem;

  const search = (text: string) => {
    if (timer.current) clearTimeout(timer.current);
    // Only the newest search may show: on a slow network an earlier one can answer last.
    const asked = ++searches.current;
    timer.current = setTimeout(async () => {
      const q = text.trim();
      if (q.length < 3) return setSuggestions([]);
      try {
        const r = await onlineApi.places(storeId, { action: "autocomplete", query: q, ...(location ? { location } : {}) });
        if (!alive.current || asked !== searches.current) return;
        const found = readSuggestions(r);
        setProblem(found.problem);
        setSuggestions(found.suggestions);
      } catch {
        if (!alive.current || asked !== searches.current) return;
        setSuggestions([]);
        setProblem("online_search_unavailable");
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
        setLine(t("online_distance_line", route.miles.toFixed(1), route.minutes));
        onMiles(route.miles);
      }
    } catch {
      if (!alive.current) return;
      setLine(null);
      onMiles(null);
      setProblem("online_distance_failed");
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const pick = async (placeId: string) => {
    setSuggestions([]);
    if (!placeId) return;
    try {
      const place = placeAddress(await onlineApi.places(storeId, { action: "place-details", place_id: placeId }));
      if (!place) {
        // The fields stay as typed.
        if (alive.current) setProblem("online_search_unavailable");
        return;
      }
      const a = { ...value, ...place };
      onChange(a);
      void measure(a);
    } catch {
      // The fields stay as typed.
      if (alive.current) setProblem("online_search_unavailable");
    }
  };

  return (
    <div class="stack" style={{ textAlign: "left" }} data-testid="address-step">
      {storeLine && <div class="notice online-service-row"><Icon name="storefront" size={18} /> {storeLine}</div>}
      <h3 class="online-q">{t("online_step_delivery_address")}</h3>
      <label class="online-field">{t("online_street_required")}
        <input name="addr1" placeholder={t("online_start_typing")} value={value.addr1} autoComplete="address-line1" required
               aria-describedby={distanceNote ? "online-distance" : undefined} aria-invalid={exceeds ? true : undefined}
               onInput={(e) => { const v = (e.target as HTMLInputElement).value; set("addr1", v); onMiles(null); setLine(null); search(v); }} />
      </label>
      {suggestions.length > 0 && (
        <div class="notice" data-testid="suggestions" style={{ maxHeight: "200px", overflow: "auto" }}>
          {suggestions.map((p) => (
            <button key={p.placeId} class="btn-text online-suggestion" onClick={() => void pick(p.placeId)}><OIcon name="place" size={18} /> {p.description}</button>
          ))}
        </div>
      )}
      <label class="online-field">{t("online_apt")}<input name="addr2" placeholder={t("online_apt_hint")} autoComplete="address-line2" value={value.addr2} onInput={(e) => set("addr2", (e.target as HTMLInputElement).value)} /></label>
      <label class="online-field">{t("online_city_required")}<input name="city" autoComplete="address-level2" required value={value.city} onInput={(e) => set("city", (e.target as HTMLInputElement).value)} /></label>
      <div class="row2">
        <label class="online-field">{t("online_state_required")}<input name="state" autoComplete="address-level1" required value={value.state} onInput={(e) => set("state", (e.target as HTMLInputElement).value)} /></label>
        <label class="online-field">{t("online_zip_required")}<input name="zip" inputMode="numeric" autoComplete="postal-code" required value={value.zip} onInput={(e) => set("zip", (e.target as HTMLInputElement).value)} /></label>
      </div>
      <div id="online-distance" role="status">
        {busy ? <div class="muted"><span class="spinner small" /> {t("online_calculating")}</div>
          : line && (
            <div data-testid="distance" class={exceeds ? "online-exceeds" : ""}>
              <OIcon name={exceeds ? "warning" : "place"} size={18} /> {line}{exceeds ? ` — ${t("online_exceeds_area")}` : ""}
            </div>
          )}
        {problem && <div class="field-error" data-testid="places-problem">{t(problem)}</div>}
        {miles === null && value.addr1 && !busy && !line && <div class="muted online-small">{t("online_choose_suggestion")}</div>}
      </div>
    </div>
  );
}

function PaymentStep({ session, storeId, name: initialName, email, onPaid, beforePlace, verify }: {
  session: GuestOrderSession; storeId: string; name: string; email: string; onPaid: (r: Receipt) => void; beforePlace: () => Promise<void>;
  verify: () => Promise<boolean>;
}) {
  useNotifier(session);
  const ctx = session.ctx;
  const cashPay = ctx.getSetting<unknown>("cash_pay", true) === true;
  const creditPay = ctx.getSetting<unknown>("credit_pay", true) === true;
  const [gateway, setGateway] = useState("magensa");
  const [configured, setConfigured] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const [method, setMethod] = useState<PayMethod>(() => startMethod(creditPay));
  const [name, setName] = useState(initialName);
  const [note, setNote] = useState("");
  const [card, setCard] = useState<CardFields>(emptyCard);
  const [errors, setErrors] = useState<Partial<ReturnType<typeof cardErrors>> & { name?: string | null }>({});
  const [busy, setBusy] = useState(false);
  const alive = useRef(true);
  useEffect(() => () => void (alive.current = false), []);
  useEffect(() => {
    if (storeId === demoStoreId) return void setLoaded(true);
    guestApi.gatewayInfo(storeId).then((r) => {
      if (!alive.current) return;
      if (isMap(r)) {
        const ok = r.cc_gateway_configured === true;
        setGateway(asText(r.payment_gateway) || "magensa");
        setConfigured(ok);
        setMethod((m) => methodAfterGateway(m, ok, cashPay));
      }
      // A reply that is no map settles as a failed request does.
      setLoaded(true);
    }).catch((e) => {
      console.warn("Could not fetch gateway info: " + String(e));
      if (alive.current) setLoaded(true);
    });
  }, [storeId]);
  const order = session.snapshot();
  const backendDue = session.backendAmountDue(order);
  const f = shownFigures(session.quoteFor(order), order);
  const due = f.estimate ? (backendDue ?? f.amountDue) : f.amountDue;
  // A charge on its way to the order: not paid yet, and the due shown is what is left after it.
  const heldId = session.unplacedChargeId(asText(order?.uuid));
  const shown = heldId ? sendingFigures(f, order, heldId, backendDue) : { ...f, amountDue: due };
  // The step's figures are the backend's: asked for as the step opens.
  useEffect(() => session.scheduleQuote(0), []);
  const button = payButton({ method, configured, cashPay, gateway, processing: busy, name, card });
  const parts = paymentParts(creditPay, cashPay, configured, method, gateway);

  const place = async (withCard: boolean) => {
    await beforePlace();
    if (name.trim()) session.setCustomerInfo({ name: name.trim() });
    if (email) session.setCustomerInfo({ email });
    if (!(await session.submitOnlineOrder(withCard))) throw new Error(t("online_could_not_submit"));
  };
  // Before anything is charged or placed: the store still takes online orders, and the
  // guest has the code where the store asks for one.
  const ready = async (): Promise<boolean> => {
    if (onlineClosed(ctx)) {
      showSnack(t("online_not_available"), 2000);
      return false;
    }
    return verify();
  };
  const finish = (m: "cash" | "card") => {
    const r = placedReceipt(session, ctx, m);
    if (r) onPaid(r);
  };

  const failed = (e: unknown) => {
    const reason = String((e as Error).message ?? e);
    // The menu changed under the guest: show the store's menu as it is now.
    if (menuChangedReasons.includes(reason)) ctx.refreshSettings();
    showSnack(isOffline(e) ? offlineNotice() : t("online_failed_to_place", reasonText(reason)), 3000, "red");
  };

  const run = async () => {
    if (busy || !button.enabled) return;
    // The hosted checkout's window opens inside this tap, or a phone blocks it.
    const tab = button.cardMode && gateway !== "magensa" ? openBlankTab() : null;
    setBusy(true);
    try {
      if (!button.cardMode) {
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
        // Its open checkout, or its declined one opened again for the same lines.
        const id = o ? ownCheckoutToPay(o, session.openedCheckoutIds(o.uuid)) : null;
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
          showSnack(asText(body.error) ? reasonText(body.error) : t(r.status === 200 ? (body.success === true ? "online_no_checkout_url" : "online_checkout_failed") : "online_create_checkout_failed"), 4000, "red");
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

  if (!loaded) return <div class="center" data-testid="payment-step"><div class="spinner" role="status" aria-label={t("online_loading")} /></div>;
  const kind = asText(order?.kind) || "pickup";
  const deliveryAddress = deliveryAddressOf(order);
  const nameError = errors.name ? t("online_required") : null;
  return (
    <div class="stack" style={{ textAlign: "left" }} data-testid="payment-step">
      <label class="online-field">
        <span class="online-q">{t("online_your_name")}</span>
        <input name="name" placeholder={t("online_enter_name")} autoCapitalize="words" autoComplete="name" value={name}
               aria-invalid={nameError ? true : undefined} aria-describedby={nameError ? "online-name-error" : undefined}
               onInput={(e) => setName((e.target as HTMLInputElement).value)} />
        {nameError && <div class="field-error" id="online-name-error">{nameError}</div>}
      </label>
      <label class="online-field">
        <span class="online-sr">{t("online_note_hint")}</span>
        <textarea name="note" rows={2} placeholder={t("online_note_hint")} value={note} data-testid="order-note"
                  onInput={(e) => {
                    const v = (e.target as HTMLTextAreaElement).value;
                    setNote(v);
                    session.setCustomerInfo({ custMsg: v });
                  }} />
      </label>
      <h3 class="online-q">{t("online_order_summary")}</h3>
      <div class="notice online-summary">
        <div class="online-service-row" data-testid="pay-service">
          <OIcon name={kind === "delivery" ? "delivery" : "store"} size={18} />
          <b>{t(kind === "delivery" ? "delivery" : "pickup")}</b><span aria-hidden="true">·</span><b>{orderTimeText(order, ctx.locale, true)}</b>
        </div>
        {kind === "delivery" && deliveryAddress && <div class="muted online-small online-indent">{deliveryAddress}</div>}
        <div class="summary">
          {itemLines(order).map((l) => <div class="row" key={asText(l.id)}><span>{`${lineQty(l)}x ${lineName(l, ctx.isLan2())}`}</span><span>{money(lineTotal(l))}</span></div>)}
          <FigureRows f={shown} totalTestId="pay-total" />
        </div>
      </div>
      {parts.selector && (
        <>
          <h3 class="online-q" id="online-method-q">{t("online_payment_method")}</h3>
          <div class="online-segments" role="group" aria-labelledby="online-method-q">
            <button class={method === "card" ? "on" : ""} aria-pressed={method === "card"} onClick={() => setMethod("card")}>
              <Icon name="card" size={18} /> {t("online_credit_card")}
            </button>
            <button class={method === "cash" ? "on" : ""} aria-pressed={method === "cash"} onClick={() => setMethod("cash")}>
              <Icon name="store" size={18} /> {t("online_pay_in_store")}
            </button>
          </div>
        </>
      )}
      {parts.notConfigured && <div class="online-warn" role="status"><Icon name="info" size={18} /> {t("online_card_not_configured")}</div>}
      {parts.cardFields && (
        <>
          <h3 class="online-q">{t("online_card_information")}</h3>
          <CardFieldsForm value={card} onChange={setCard} errors={errors} withName={false} />
        </>
      )}
      <button class="btn-filled btn-wide" disabled={!button.enabled} onClick={() => void run()} data-testid="place-order">
        {button.icon === "spinner" ? <span class="spinner small" /> : button.icon === "lock" ? <OIcon name="lock" size={18} /> : button.icon === "card" ? <Icon name="card" size={18} /> : <OIcon name="payments" size={18} />}
        {heldId ? t("guest_sending_payment") : t(button.labelKey, money(due))}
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
      if (isEmail) await sendPublicEmailReceipt(to, receipt.order, storeId, storeName, receipt.orderSecret);
      else await sendPublicTextReceipt(receipt.order, to, storeId, storeName, receipt.orderSecret);
      if (alive.current) setMode("sent");
    } catch (e) {
      if (!alive.current) return;
      setMode(isEmail ? "email" : "sms");
      setError(failureText(e));
    }
  };
  const back = () => {
    setMode("choose");
    setContact("");
    setError(null);
    setConsent(false);
  };
  if (mode === "sending") return <div class="center muted" role="status"><span class="spinner small" /> {t("sending_receipt")}</div>;
  if (mode === "sent") return <div class="center online-sent" role="status" data-testid="receipt-sent"><OIcon name="check_circle" /> {t("receipt_sent")}</div>;
  if (mode === "choose") {
    return (
      <div class="stack" data-testid="receipt-offer">
        <div style={{ fontWeight: 500, textAlign: "center" }}>{t("online_need_receipt")}</div>
        <div class="row2">
          {emailReceipt && <button class="btn-outlined btn-wide" onClick={() => setMode("email")} data-testid="receipt-email"><Icon name="email" size={18} /> {t("email_label")}</button>}
          {textReceipt && <button class="btn-outlined btn-wide" onClick={() => setMode("sms")} data-testid="receipt-text"><Icon name="message" size={18} /> {t("online_by_text")}</button>}
        </div>
      </div>
    );
  }
  const isEmail = mode === "email";
  const canSend = isEmail || consent;
  const chip = (domain: string) => setContact(withDomain(contact, domain));
  const hint = isEmail ? t("online_enter_email") : t("enter_phone");
  return (
    <form class="stack" onSubmit={(e) => { e.preventDefault(); if (canSend) void send(isEmail); }} data-testid="receipt-form">
      <input autoFocus name="receipt-contact" type="text" inputMode={isEmail ? "email" : "tel"} aria-label={hint}
             placeholder={hint} value={contact} aria-invalid={error ? true : undefined} aria-describedby={error ? "online-receipt-error" : undefined}
             onInput={(e) => setContact((e.target as HTMLInputElement).value)} />
      {error && <div class="field-error" id="online-receipt-error" role="alert">{error}</div>}
      {isEmail && (
        <div class="chips">{emailDomains.map((d) => <button type="button" key={d} class="chip online-chip" onClick={() => chip(d)}>{d}</button>)}</div>
      )}
      {!isEmail && <SmsDisclosure purpose={t("guest_sms_purpose_receipt")} value={consent} onChange={setConsent} />}
      <div class="row2" style={{ justifyContent: "space-between", alignItems: "center" }}>
        <button type="button" class="btn-text online-tap" style={{ flex: "none" }} onClick={back}>{t("back_arrow")}</button>
        <button type="submit" class="btn-filled online-tap" style={{ flex: "none", minWidth: "120px", minHeight: "48px" }} disabled={!canSend} data-testid="receipt-send">{t("send")}</button>
      </div>
    </form>
  );
}

export function ReceiptView({ receipt, storeId, storeName, emailReceipt, textReceipt, customerEmail, locale, useLan2, onBack }: {
  receipt: Receipt; storeId: string; storeName: string; emailReceipt: boolean; textReceipt: boolean;
  customerEmail: string; locale: string; useLan2: boolean; onBack: () => void;
}) {
  const o = receipt.order;
  // The order's total and what was paid, not what is left.
  const f = shownFigures(receipt.quote, o);
  const kind = asText(o.kind) || "pickup";
  const addr = deliveryAddressOf(o);
  const card = receipt.method === "card";
  const title = useRef<HTMLHeadingElement>(null);
  useEffect(() => title.current?.focus(), []);
  return (
    <div class="cart" data-testid="receipt">
      <div style={{ display: "flex", justifyContent: "flex-end" }}>
        <button class="icon-btn online-tap" aria-label={t("online_back_to_menu")} title={t("online_back_to_menu")} onClick={onBack} data-testid="back-to-menu">
          <Icon name="close" />
        </button>
      </div>
      <div class="center online-confirm">
        <span class="online-check"><OIcon name="check_circle" size={64} /></span>
        <h2 ref={title} tabIndex={-1}>{t("online_order_confirmed")}</h2>
        <div class="muted">{t(card ? "online_payment_received" : "online_pay_on_receipt")}</div>
        {receipt.dailySeq !== null && receipt.dailySeq > 0 && <b data-testid="order-number">{t("order_num", receipt.dailySeq)}</b>}
        {receipt.store.name && <b class="online-small" data-testid="receipt-store">{receipt.store.name}</b>}
        {receipt.store.address && <div class="muted online-small" data-testid="receipt-store-address">{receipt.store.address}</div>}
        {receipt.store.phone && <div class="muted online-small">{receipt.store.phone}</div>}
      </div>
      <div class="notice online-service-box">
        <div class="online-service-row"><OIcon name={kind === "delivery" ? "delivery" : "store"} size={18} /><b>{t(kind === "delivery" ? "delivery" : "pickup")}</b></div>
        <div data-testid="receipt-time">{orderTimeText(o, locale, false)}</div>
        {addr && <div class="muted online-small">{addr}</div>}
      </div>
      <h3 class="online-q">{t("online_items")}</h3>
      <div class="summary">
        {itemLines(o).map((l) => (
          <div class="row" key={asText(l.id)}>
            <span><b class="online-qty">{`${lineQty(l)}x`}</b> {lineName(l, useLan2) || asText(l.item_name)}</span><span>{money(lineTotal(l))}</span>
          </div>
        ))}
        <FigureRows f={f} totalTestId="receipt-total" paidAsTotal />
      </div>
      <div class="online-pay-line" data-testid="receipt-pay-line">
        <span class="muted online-small">{t(card ? "online_paid_with" : "online_pay_with")}</span>
        <span>{card ? <Icon name="card" size={18} /> : <Icon name="store" size={18} />} {t(card ? "online_credit_card" : "online_pay_in_store")}</span>
      </div>
      {(emailReceipt || textReceipt) && (
        <ReceiptSection receipt={receipt} storeId={storeId} storeName={storeName} emailReceipt={emailReceipt}
                        textReceipt={textReceipt} customerEmail={customerEmail} />
      )}
    </div>
  );
}
