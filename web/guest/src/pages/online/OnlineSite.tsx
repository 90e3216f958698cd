// The store's online ordering site: the landing page at /online/<storeId>, the ordering
// page at /online/<storeId>/menu and the guest's profile at /online/<storeId>/profile,
// under one header with the account menu.
import type { ComponentChildren } from "preact";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { guestAuth, onlineApi } from "../../backend/guest_api";
import { t } from "../../l10n/l10n";
import { storeClock } from "../../order/checkout_rules";
import { catCountsForDraft, findSimpleDetailIdForItem, ItemCard, itemCountsForDraft, loadItemsForCategory, loadMenuCategories, MenuCategory, menuNode, menuOffers, subPricesForService } from "../../order/menu_data";
import { changeDetailQty, findLine, insertFromMenu, setDetailSubPrice } from "../../order/order_edits";
import { ensureOnlineFee } from "../../order/online_edits";
import { parseTipPresets } from "../../order/tip_rules";
import type { GuestOrderSession } from "../../order/session";
import { demoStoreId, type StoreContext } from "../../order/store_context";
import { detailsOf, isMap, JsonMap, lineQty, listOf } from "../../order/types";
import { loadOnce } from "../../util/load_once";
import { asText, badge, money, moneyCompact, safeFloat } from "../../util/money";
import { useNotifier, useWidth } from "../common/hooks";
import { Icon } from "../common/icons";
import { openModal } from "../common/modal";
import { lazyView, openLoaded } from "../common/lazy_view";
import { startOtpGate } from "../common/otp_gate_code";
import { showSnack } from "../common/snack";
import { placeHeldChargeOnce } from "../common/held_charge";
import { reasonText } from "../common/reason_texts";
import { itemEditor } from "../scan/item_editor_view";
import { AccordionMenu, cartTotal, Tile } from "../scan/menu_tiles";
import { cartPane } from "../scan/cart_view";
import type { Receipt } from "./Checkout";
import { identity, identityNotifier, restoreIdentity, setIdentity } from "./guest_identity";
import { navigate, onNavigate } from "./nav";
import { offerReceipt, onReceiptOffered, placedReceipt, takeOfferedReceipt } from "./placed_receipt";
import { landingAddress, landingHoursLines, mapLink, telLink } from "./online_format";
import { OIcon } from "./online_icons";
import { applyOnlineTheme, readable } from "./online_theme";
import "./online.css";

// "Try Demo": a key that names no store. The guest browses and fills a cart; the
// backend is asked nothing in its name and no order is placed.
export function isDemo(ctx: StoreContext): boolean {
  return ctx.storeId === demoStoreId;
}

function otpRequired(ctx: StoreContext): boolean {
  return !isDemo(ctx) && ctx.getSetting<unknown>("online_require_otp", true) === true;
}

async function ensureVerified(ctx: StoreContext): Promise<boolean> {
  if (!otpRequired(ctx) || identity()) return true;
  const gate = startOtpGate();
  if (await restoreIdentity()) return true;
  const OtpGate = await gate();
  if (!OtpGate) return false;
  const ok = await openModal<boolean>("sheet", (close) => (
    <OtpGate storeName={ctx.storeName || ctx.storeId} onVerified={(contact, email) => {
      setIdentity({ phone: email ? "" : contact, email: email ?? "" });
      close(true);
    }} />
  ));
  return ok === true;
}

// The guest's profile and past orders, loaded when the guest opens them.
const profile = lazyView(() => import("./Profile").then((m) => m.ProfileView),
                         () => <main class="center"><div role="status" aria-label={t("guest_loading")} class="spinner" /></main>);

// The checkout and its confirmation, loaded when the guest first opens the cart.
type CheckoutCode = typeof import("./Checkout");
const loadCheckout = loadOnce(() => import("./Checkout"));

function useCheckoutCode(onFailure: (reason: string) => void): [CheckoutCode | null, () => void] {
  const [code, setCode] = useState<CheckoutCode | null>(null);
  const alive = useRef(true);
  useEffect(() => () => void (alive.current = false), []);
  const start = () => {
    if (code) return;
    loadCheckout().then((c) => alive.current && setCode(() => c),
                        (e: unknown) => alive.current && onFailure(String((e as Error)?.message ?? e)));
  };
  return [code, start];
}

export function OnlineSite({ ctx, session, sub }: { ctx: StoreContext; session: GuestOrderSession; sub: string }) {
  const [page, setPage] = useState(sub);
  useNotifier(ctx);
  useNotifier(identityNotifier);
  useEffect(() => {
    void restoreIdentity();
    return onNavigate(() => setPage(window.location.pathname.split("/").slice(3).join("/")));
  }, []);
  // The online colours, whatever theme the store's stations use.
  useLayoutEffect(() => applyOnlineTheme(document.documentElement), [ctx.theme]);
  // A web order holding an approved charge the backend has not taken is placed with it as
  // any page of the site opens and whenever the phone comes back online.
  useEffect(() => {
    let alive = true;
    const resume = () => {
      const o = session.currentOrder();
      if (!o || asText(o.source) !== "onlineorder") return;
      const run = placeHeldChargeOnce({ session, alive: () => alive, place: async () => {
        if (!(await session.submitOnlineOrder(false))) throw new Error(t("online_could_not_submit"));
      } });
      run?.then((r) => {
        if (r !== "placed") return;
        // The confirmation a direct placing opens: its number, figures and receipt offer.
        const receipt = placedReceipt(session, ctx, "card");
        showSnack(t("guest_payment_confirmed_thanks"), 4000, "green");
        if (!receipt) return;
        offerReceipt(receipt);
        if (!window.location.pathname.endsWith("/menu")) navigate(`/online/${encodeURIComponent(ctx.storeId)}/menu`);
      }, (e: unknown) => showSnack(t("online_failed_to_place", reasonText((e as Error)?.message ?? e)), 3000, "red"));
    };
    resume();
    window.addEventListener("online", resume);
    return () => {
      alive = false;
      window.removeEventListener("online", resume);
    };
  }, []);
  const base = `/online/${encodeURIComponent(ctx.storeId)}`;
  const who = identity();
  const logout = async () => {
    try {
      await guestAuth.signOut();
    } catch {
      /* the local sign-out happens anyway */
    }
    session.clearCurrentOrder();
    setIdentity(null);
    navigate(base);
  };
  // Signed in from the landing page, the guest goes on to the menu.
  const login = async (then?: string) => {
    if ((await ensureVerified(ctx)) && then) navigate(then);
  };
  const bar = { ctx, base, who, onLogout: () => void logout() };
  return page === "menu" ? <OrderingPage ctx={ctx} session={session} base={base} bar={bar} />
    : page === "profile" ? (
      <>
        <Bar {...bar} back={`${base}/menu`} onLogin={() => void login()} />
        {who ? <profile.View storeId={ctx.storeId} phone={who.phone} email={who.email}
                            onReorder={(lines, customer) => void reorder(ctx, session, lines, customer).then(() => navigate(`${base}/menu`))} />
          : <main class="center" data-testid="signed-out"><p>{t("online_sign_in_for_profile")}</p>
              <button class="btn-filled online-tap" onClick={() => void login()}>{t("online_login")}</button></main>}
      </>
    ) : (
      <>
        <Bar {...bar} mapLines={landingAddress(ctx.storeInfo())} onLogin={() => void login(`${base}/menu`)} />
        <Landing ctx={ctx} base={base} />
      </>
    );
}

interface BarProps {
  ctx: StoreContext;
  base: string;
  who: { phone: string; email: string } | null;
  onLogout: () => void;
  // Where the back arrow leads; no arrow without one.
  back?: string;
  mapLines?: string[];
  onLogin?: () => void;
  children?: ComponentChildren;
}

// One line at any width: back, the store, the page's own actions, and the account menu.
function Bar({ ctx, base, who, onLogout, back, mapLines, onLogin, children }: BarProps) {
  const icon = asText(ctx.settings.store_icon);
  const [broken, setBroken] = useState(false);
  return (
    <header class="appbar online-bar">
      {back && <button class="icon-btn online-tap" aria-label={t("back")} title={t("back")} onClick={() => navigate(back)}><Icon name="back" /></button>}
      <button class="online-title" onClick={() => navigate(base)} data-testid="store-title">
        {icon && !broken ? <img src={icon} alt="" onError={() => setBroken(true)} /> : <Icon name="storefront" />}
        <span>{ctx.storeName || ctx.storeId}</span>
      </button>
      {mapLines && mapLines.length > 0 && (
        <a class="icon-btn online-tap" target="_blank" rel="noopener noreferrer" href={mapLink(mapLines)}
           aria-label={t("online_view_on_map")} title={t("online_view_on_map")} data-testid="view-on-map"><OIcon name="place" /></a>
      )}
      {children}
      {!who && onLogin && <button class="btn-text online-tap online-bar-text" onClick={onLogin} data-testid="login">{t("online_login")}</button>}
      <AccountMenu ctx={ctx} base={base} who={who} onLogout={onLogout} />
    </header>
  );
}

// "My Profile" and "Logout" for a signed-in guest, "Language" always.
function AccountMenu({ ctx, base, who, onLogout }: { ctx: StoreContext; base: string; who: unknown; onLogout: () => void }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    list.current?.querySelector<HTMLElement>("[role=menuitem]")?.focus();
    const away = (e: PointerEvent) => {
      if (!list.current?.contains(e.target as Node) && !button.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", away);
    return () => document.removeEventListener("pointerdown", away);
  }, [open]);
  const close = () => {
    setOpen(false);
    button.current?.focus();
  };
  const choose = (run: () => void) => () => {
    close();
    run();
  };
  const keys = (e: KeyboardEvent) => {
    const items = [...(list.current?.querySelectorAll<HTMLElement>("[role=menuitem]") ?? [])];
    const at = items.indexOf(document.activeElement as HTMLElement);
    if (e.key === "Escape") {
      e.preventDefault();
      close();
    } else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      items[(at + (e.key === "ArrowDown" ? 1 : items.length - 1)) % items.length]?.focus();
    } else if (e.key === "Tab") {
      setOpen(false);
    }
  };
  return (
    <div class="online-account">
      <button ref={button} class="icon-btn online-tap" aria-label={t("online_account_menu")} title={t("online_account_menu")}
              aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)} data-testid="account-menu"><Icon name="more" /></button>
      {open && (
        <div ref={list} class="menu-pop online-menu" role="menu" aria-label={t("online_account_menu")} onKeyDown={keys}>
          {who && (
            <button role="menuitem" onClick={choose(() => navigate(`${base}/profile`))} data-testid="my-profile">
              <OIcon name="person" /> {t("online_my_profile")}
            </button>
          )}
          <button role="menuitem" onClick={choose(() => ctx.toggleLocale())} data-testid="language">
            <Icon name="translate" /> {t("online_language")}
          </button>
          {who && <hr role="separator" />}
          {who && (
            <button role="menuitem" onClick={choose(onLogout)} data-testid="logout">
              <OIcon name="logout" /> {t("online_logout")}
            </button>
          )}
        </div>
      )}
    </div>
  );
}

// The web order with the guest who signed in just now, made when there is none.
async function ensureOnlineDraft(ctx: StoreContext, session: GuestOrderSession): Promise<string> {
  const id = await session.ensureWebDraft();
  if (!id) throw new Error("Failed to create draft order");
  const now = identity();
  const phone = now?.phone ?? "";
  await session.edit((o) => {
    ensureOnlineFee(o, ctx.settings);
    o.data.customer = { ...o.data.customer, phone, normed_phone: phone.replace(/\D/g, ""), cust_phone: phone,
                        ...(now?.email ? { email: now.email, cust_email: now.email } : {}) };
  });
  return id;
}

// Puts a past order's items back in the cart at today's prices, through the page's own
// draft step; what the menu no longer offers is left out and named.
async function reorder(ctx: StoreContext, session: GuestOrderSession, lines: JsonMap[], customer: JsonMap | null) {
  try {
    await ensureOnlineDraft(ctx, session);
  } catch {
    return showSnack(t("online_draft_failed"), 3000, "red");
  }
  const menu = ctx.menu ?? {};
  const missing: string[] = [];
  let added = 0;
  await session.edit((o) => {
    if (customer && asText(customer.addr1)) {
      o.data.customer = { ...o.data.customer, addr1: asText(customer.addr1), addr2: asText(customer.addr2), city: asText(customer.city),
                          state: asText(customer.state), zip: asText(customer.zip) };
    }
    const kind = asText(o.kind) || "pickup";
    for (const l of lines) {
      const item = asText(l.item_id);
      const cat = asText(l.cat_id);
      const size = asText(l.sub_price_id);
      const sizes = menuOffers(menu, cat, item) ? subPricesForService(menuNode(menu, "menu", item), kind) : [];
      const sizeNode = size ? sizes.find((x) => asText(x.id) === size) : undefined;
      if (!menuOffers(menu, cat, item) || (size && !sizeNode)) {
        missing.push(asText(l.name) || item);
        continue;
      }
      const id = insertFromMenu(o, menu, cat, item, lineQty(l), kind, new Date());
      if (sizeNode) setDetailSubPrice(o, id, sizeNode);
      added += 1;
    }
  });
  // What went into the cart, not what the past order held.
  const n = added;
  const text = t(n === 1 ? "online_reorder_added_one" : "online_reorder_added_many", n);
  showSnack(missing.length ? `${text} ${t("online_reorder_missing", missing.join(", "))}` : text, 4000, added ? "green" : "red");
}

// Card brands in their own colours, as dark as white text needs.
const brands: ReadonlyArray<readonly [string, string]> = [
  ["Amex", readable("#2e77bc", ["#ffffff"], 4.5)], ["Visa", readable("#1a1f71", ["#ffffff"], 4.5)],
  ["Discover", readable("#e55c20", ["#ffffff"], 4.5)], ["Mastercard", readable("#eb001b", ["#ffffff"], 4.5)],
];

function Landing({ ctx, base }: { ctx: StoreContext; base: string }) {
  const s = ctx.settings;
  const info = ctx.storeInfo();
  const name = asText(info.name);
  const gallery = listOf(s.store_gallery).map(asText).filter((u) => /^https?:\/\//.test(u));
  const phone = asText(info.phone);
  const email = asText(s.store_email);
  const hours = isMap(info.hours) && Object.keys(info.hours).length ? info.hours : null;
  const today = storeClock(new Date(), asText(s.store_timezone) || undefined).weekday;
  const address = landingAddress(info);
  const width = useWidth();
  const wide = width >= 900;
  const heroHeight = wide ? Math.min(550, Math.max(400, Math.round(window.innerHeight * 0.55))) : width < 600 ? 350 : 400;
  return (
    <main class="tip-page online-landing" data-testid="landing">
      <section class="hero" style={{ height: `${heroHeight}px` }}>
        {gallery.length > 0 ? <Gallery pictures={gallery} /> : <div class="hero-plain" />}
        <div class="hero-shade" />
        <div class="hero-text">
          <h1 style={{ margin: "8px 0", fontSize: wide ? "40px" : "28px" }}>{t("online_welcome_to", name)}</h1>
          <div class="row2" style={{ justifyContent: "center" }}>
            {phone && <a class="btn-outlined hero-btn online-tap" href={telLink(phone)}>{t("online_call_us")}</a>}
            <button class="btn-filled hero-btn online-tap" onClick={() => navigate(`${base}/menu`)} data-testid="order-online">{t("online_order_online")}</button>
          </div>
        </div>
      </section>
      <div class={wide ? "online-info wide" : "online-info"}>
        <div class="stack">
          {(phone || email) && (
            <section>
              <h2 class="online-h">{t("online_contact")}</h2>
              {email && <div>{t("online_email_line", email)}</div>}
              {phone && <div>{t("online_phone_line", phone)}</div>}
            </section>
          )}
          {address.length > 0 && (
            <section>
              <h2 class="online-h">{t("online_address")}</h2>
              {address.map((a) => <div key={a}>{a}</div>)}
            </section>
          )}
          <section>
            <h2 class="online-h">{t("online_payment_accepted")}</h2>
            <ul class="online-brands">
              {brands.map(([brand, colour]) => (
                <li key={brand} style={{ background: colour }}><Icon name="card" size={16} /> {brand}</li>
              ))}
            </ul>
          </section>
        </div>
        {hours && (
          <section data-testid="hours">
            <h2 class="online-h">{t("store_hours")}</h2>
            {landingHoursLines(hours).map((line, i) => (
              <div key={i} class={i === today ? "online-today" : ""} aria-current={i === today ? "date" : undefined}>{line}</div>
            ))}
          </section>
        )}
      </div>
    </main>
  );
}

// The store's pictures, one per page, turned by the guest only; dots when there are more.
function Gallery({ pictures }: { pictures: string[] }) {
  const [at, setAt] = useState(0);
  const [broken, setBroken] = useState<Set<number>>(new Set());
  const onScroll = (e: Event) => {
    const el = e.currentTarget as HTMLElement;
    const page = el.clientWidth ? Math.round(el.scrollLeft / el.clientWidth) : 0;
    setAt(Math.max(0, Math.min(pictures.length - 1, page)));
  };
  return (
    <>
      <div class="hero-pages" onScroll={onScroll} data-testid="gallery" role="region" aria-label={t("online_store_pictures")} tabIndex={0}>
        {pictures.map((src, i) => (
          <div class="hero-page" key={i}>
            {broken.has(i) ? <div class="hero-broken" data-testid="broken-picture"><Icon name="broken_image" size={48} /></div>
              : <img src={src} alt="" onError={() => setBroken((b) => new Set(b).add(i))} />}
          </div>
        ))}
      </div>
      {pictures.length > 1 && (
        <div class="hero-dots" aria-hidden="true">{pictures.map((_, i) => <span key={i} class={i === at ? "on" : ""} data-testid="gallery-dot" />)}</div>
      )}
    </>
  );
}

function OrderingPage({ ctx, session, base, bar }: { ctx: StoreContext; session: GuestOrderSession; base: string; bar: BarProps }) {
  useNotifier(session);
  const width = useWidth();
  const wide = width >= 900;
  const [checkout, setCheckout] = useState(false);
  const [receipt, setReceipt] = useState<Receipt | null>(takeOfferedReceipt);
  // A confirmation the resume made (the order placed after a reload): shown here.
  useEffect(() => onReceiptOffered(() => {
    const r = takeOfferedReceipt();
    if (!r) return;
    loadCheckoutCode();
    setCheckout(false);
    setReceipt(r);
  }), []);
  useEffect(() => {
    if (receipt) loadCheckoutCode();
  }, []);
  // Without its code the checkout cannot open: the guest stays at the cart and may tap again.
  const [checkoutCode, loadCheckoutCode] = useCheckoutCode((reason) => {
    setCheckout(false);
    showSnack(t("guest_error", reason), 3000, "red");
  });
  const menu = ctx.menu;
  const cats = useMemo(() => (menu ? loadMenuCategories(menu) : null), [menu]);
  const useLan2 = ctx.isLan2();
  const open = ctx.getSetting<unknown>("online_open", true) !== false;
  const held = session.currentOrder();
  const order = held && asText(held.source) === "onlineorder" ? session.snapshot() : null;
  const kind = asText(order?.kind) || "pickup";
  const lineCount = detailsOf(order).length;
  const who = identity();
  const tipPresets = parseTipPresets(ctx.getSetting<unknown>("tip_presets", undefined));
  // The guest's stored profile at the store (by the proven phone): its name and address
  // fill what the checkout has not been given yet.
  const [profile, setProfile] = useState<JsonMap | null>(null);
  const profilePhone = who?.phone ?? "";
  useEffect(() => {
    setProfile(null);
    if (!profilePhone) return;
    let alive = true;
    onlineApi.profileRead(ctx.storeId, profilePhone)
      .then((p) => { if (alive && isMap(p)) setProfile(p); })
      .catch(() => undefined);
    return () => void (alive = false);
  }, [ctx.storeId, profilePhone, checkout]);

  useEffect(() => {
    // A draft of the scan page is not this site's order.
    if (held && asText(held.source) !== "onlineorder") session.load();
  }, []);
  const heldCharge = !!order && session.hasUnplacedCharge(asText(order.uuid));
  // The cart's code once it holds a line; from 900 px the cart then stands open beside the
  // menu, and the checkout's code comes too.
  useEffect(() => {
    if (lineCount > 0) cartPane.start().catch(() => undefined);
    if (wide && lineCount > 0) loadCheckoutCode();
  }, [wide, lineCount > 0]);

  const closed = () => showSnack(t("online_not_available"), 2000);
  const demoNoOrders = () => {
    showSnack(t("online_demo_no_orders"), 3000);
    return false;
  };
  // Who signed in just now, not who was there when the page drew.
  const ensureDraft = () => ensureOnlineDraft(ctx, session);
  const editor = (lineId: string) =>
    openLoaded(itemEditor.start, () => openModal<boolean>("sheet", (close) => <itemEditor.View session={session} lineId={lineId} useLan2={useLan2} onDone={() => close(true)} />));
  const add = async (card: ItemCard, sp?: JsonMap) => {
    if (!open) return closed();
    if (!(await ensureVerified(ctx))) return;
    itemEditor.start().catch(() => undefined);
    try {
      await ensureDraft();
    } catch {
      return showSnack(t("online_draft_failed"), 3000, "red");
    }
    const lineId = await session.edit((o) => {
      const id = insertFromMenu(o, menu ?? {}, card.category, card.id, 1, kind, new Date());
      if (sp) setDetailSubPrice(o, id, sp);
      return id;
    });
    const line = lineId ? findLine(session.currentOrder() ?? {}, lineId) : null;
    if (line && line.has_mods === true && listOf(line.mod_groups).length) return void (await editor(lineId!));
    const name = (useLan2 && card.lan2) || card.name;
    if (!sp) return showSnack(t("online_added", name), 1000);
    const size = (useLan2 && asText(sp.lan2)) || asText(sp.size) || asText(sp.lan2);
    showSnack(t("online_added_size", name, size, moneyCompact(safeFloat(sp.price))), 1000);
  };
  const qty = (id: string, d: number) => void session.edit((o) => changeDetailQty(o, id, d));
  const done = (r: Receipt) => {
    setCheckout(false);
    setReceipt(r);
    ctx.refreshSettings();
  };
  const cart = (
    <cartPane.View session={session} source="onlineorder" storeId={ctx.storeId} orderId={order ? asText(order.uuid) : null} creating={false}
              phoneLast4={(who?.phone ?? "").replace(/\D/g, "").slice(-4)} isPlacing={false} useLan2={useLan2}
              onClear={async () => void (await session.edit((o) => void (o.data.details = [])))}
              onPlaceOrder={async () => {
                if (!open) {
                  closed();
                  return false;
                }
                if (isDemo(ctx)) return demoNoOrders();
                loadCheckoutCode();
                setCheckout(true);
                return true;
              }}
              onChangeQty={qty} onEditItem={(id) => void editor(id)}
              creditPay={ctx.getSetting<unknown>("credit_pay", true) === true} cashPay={ctx.getSetting<unknown>("cash_pay", true) === true}
              payBeforeOrder={false} returnUrl={`${location.origin}${base}?payment=success`} tipPresets={tipPresets} />
  );
  const { CheckoutPanel, ReceiptView } = checkoutCode ?? {};
  const side = receipt && ReceiptView ? <ReceiptView receipt={receipt} locale={ctx.locale} useLan2={useLan2} storeId={ctx.storeId} storeName={ctx.storeName}
                                       emailReceipt={ctx.getSetting<unknown>("email_receipt", true) === true}
                                       textReceipt={ctx.getSetting<unknown>("text_receipt", true) === true}
                                       customerEmail={who?.email ?? ""} onBack={() => setReceipt(null)} />
    : checkout && order && !CheckoutPanel ? <div class="center" role="status" aria-label={t("guest_loading")}><div class="spinner" /></div>
    : checkout && order && CheckoutPanel ? <CheckoutPanel session={session} storeId={ctx.storeId} name={asText(order.data?.customer?.name) || asText(profile?.name)}
                                         email={who?.email ?? ""} profile={profile}
                                         onBack={() => setCheckout(false)} onDone={done} verify={() => ensureVerified(ctx)} />
    : cart;
  const showSide = wide || checkout || receipt;
  // From 900 px the checkout and its confirmation are the whole body, centred.
  const alone = wide && (checkout || receipt);
  return (
    <>
      <Bar {...bar} back={base}>
        {lineCount > 0 && !checkout && !receipt && (
          <button class="icon-btn online-tap" aria-label={`${t("cart")} ${badge(lineCount)}`} title={t("guest_view_cart")} data-testid="bar-cart"
                  onClick={() => (wide ? document.querySelector(".cart-side")?.scrollIntoView() : openCartSheet())}>
            <Icon name="cart" /><span class="badge">{badge(lineCount)}</span>
          </button>
        )}
      </Bar>
      {!open && (!wide || !checkout) && <div class="banner" role="status"><Icon name="info" /> {t("online_closed_banner")}</div>}
      {heldCharge && <div class="banner" role="status" data-testid="sending-payment"><Icon name="info" /> {t("guest_sending_payment")}</div>}
      <div class="main-row">
        {(!showSide || wide) && !alone && (
          <main class="menu-area">
            {!cats || !cats.categories.length ? <div class="center muted">{t("no_menu_categories")}</div>
              : wide ? (
                <DesktopMenu menu={menu!} categories={cats.categories} order={order} useLan2={useLan2} serviceType={kind}
                             onAdd={(c, sp) => void add(c, sp)} onQty={qty} />
              ) : (
                <AccordionMenu menu={menu!} categories={cats.categories} order={order} useLan2={useLan2} compact={width < 600}
                               onAdd={(c, sp) => void add(c, sp)} onQty={qty} serviceType={kind} />
              )}
          </main>
        )}
        {showSide && <aside class={alone ? "online-alone" : wide ? "cart-side" : ""} style={wide ? {} : { width: "100%" }}>{side}</aside>}
      </div>
      {!wide && !checkout && !receipt && lineCount > 0 && (
        <button class="bottom-bar" onClick={openCartSheet} data-testid="bottom-bar">
          <span>{t(lineCount === 1 ? "online_cart_bar_one" : "online_cart_bar_many", lineCount, money(session.quoteFor(order)?.amountDue ?? cartTotal(order)))}</span>
          <span style={{ display: "flex", alignItems: "center", gap: "6px" }}>{t("guest_view_cart")} <Icon name="cart" size={20} /><span class="badge" style={{ position: "static" }}>{badge(lineCount)}</span></span>
        </button>
      )}
    </>
  );

  function openCartSheet() {
    loadCheckoutCode();
    void openLoaded(cartPane.start, () => openModal("sheet", (close) => (
      <cartPane.View session={session} source="onlineorder" storeId={ctx.storeId} orderId={order ? asText(order.uuid) : null} creating={false}
                phoneLast4={(who?.phone ?? "").replace(/\D/g, "").slice(-4)} isPlacing={false} useLan2={useLan2}
                onClear={async () => void (await session.edit((o) => void (o.data.details = [])))}
                onPlaceOrder={async () => {
                  close(null);
                  if (!open) {
                    closed();
                    return false;
                  }
                  if (isDemo(ctx)) return demoNoOrders();
                  loadCheckoutCode();
                  setCheckout(true);
                  return true;
                }}
                onChangeQty={qty} onEditItem={(id) => void editor(id)}
                creditPay={ctx.getSetting<unknown>("credit_pay", true) === true} cashPay={ctx.getSetting<unknown>("cash_pay", true) === true}
                payBeforeOrder={false} returnUrl={`${location.origin}${base}?payment=success`} tipPresets={tipPresets} />
    )), true);
  }
}

// From 900 px: the categories in a column, the chosen one's items beside them.
function DesktopMenu({ menu, categories, order, useLan2, serviceType, onAdd, onQty }: {
  menu: JsonMap; categories: MenuCategory[]; order: JsonMap | null; useLan2: boolean; serviceType: string;
  onAdd: (c: ItemCard, sp?: JsonMap) => void; onQty: (lineId: string, d: number) => void;
}) {
  const [selected, setSelected] = useState<string>(categories[0]!.id);
  const cat = categories.find((c) => c.id === selected);
  const items = useMemo(() => (cat ? loadItemsForCategory(menu, cat.id, serviceType) : []), [menu, cat?.id, serviceType]);
  const catCounts = catCountsForDraft(order);
  const itemCounts = itemCountsForDraft(order);
  return (
    <div style={{ display: "flex", gap: "12px" }} data-testid="menu">
      <nav aria-label={t("categories")} style={{ width: "200px", flex: "none", borderRight: "1px solid var(--outline-variant)" }}>
        {categories.map((c) => (
          <button key={c.id} class="cat-head" onClick={() => setSelected(c.id)} aria-current={c.id === selected ? "true" : undefined}
                  style={{ color: c.id === selected ? "var(--primary)" : undefined, fontWeight: c.id === selected ? 700 : 500 }}>
            <span class="name" style={{ fontWeight: "inherit" }}>{(useLan2 && asText(menu.menu?.[c.id]?.lan2)) || c.name}</span>
            {(catCounts[c.id] ?? 0) > 0 && <span class="count-chip">{badge(catCounts[c.id]!)}</span>}
          </button>
        ))}
      </nav>
      <section style={{ flex: 1, minWidth: 0, overflow: "hidden" }}>
        {cat ? (
          <>
            <h2 style={{ color: "var(--primary)", margin: "8px 0 0" }}>{(useLan2 && asText(menu.menu?.[cat.id]?.lan2)) || cat.name}</h2>
            {cat.description && <div class="muted">{cat.description}</div>}
            <div class="muted" style={{ marginBottom: "8px" }}>{t(cat.itemCount === 1 ? "online_n_item_title" : "online_n_items", cat.itemCount)}</div>
            {items.length ? (
              <div class="tiles" style={{ padding: 0, gridTemplateColumns: "repeat(auto-fill, minmax(240px, 1fr))" }}>
                {items.map((it) => (
                  <Tile key={it.id} card={it} count={itemCounts[it.id] ?? 0} useLan2={useLan2}
                        simpleLine={it.quickEligible ? findSimpleDetailIdForItem(order, it.id) : null} onAdd={onAdd} onQty={onQty} />
                ))}
              </div>
            ) : <div class="center muted">{t("no_items_category")}</div>}
          </>
        ) : <div class="center muted">{t("online_select_category")}</div>}
      </section>
    </div>
  );
}
