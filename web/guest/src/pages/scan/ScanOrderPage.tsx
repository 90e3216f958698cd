// Scan and order: the page a table's QR code opens on a guest's phone. The store's menu
// as an accordion, the cart in a bottom sheet (beside the menu from 900 px), the
// one-time code before the first order, and "Send Order" round by round.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { afterShown } from "../../backend/client";
import { guestApi, guestAuth, isOffline, menuChangedReasons } from "../../backend/guest_api";
import { t } from "../../l10n/l10n";
import { ItemCard, loadMenuCategories } from "../../order/menu_data";
import { changeDetailQty, findLine, insertFromMenu, setDetailSubPrice } from "../../order/order_edits";
import type { GuestOrderSession } from "../../order/session";
import { demoStoreId, type StoreContext } from "../../order/store_context";
import { isMap, JsonMap, listOf } from "../../order/types";
import { asText, badge, money, moneyCompact, safeFloat } from "../../util/money";
import { useNotifier, useWidth } from "../common/hooks";
import { Icon } from "../common/icons";
import { closeAllModals, openModal } from "../common/modal";
import { offlineNotice } from "../common/offline";
import { startOtpGate } from "../common/otp_gate_code";
import { showSnack } from "../common/snack";
import { placeHeldChargeOnce } from "../common/held_charge";
import { refusalText } from "../common/reason_texts";
import { tableNameOf, tableTitle } from "./table_name";
import { cartFigures, heldNote, itemCount } from "./cart_lines";
import type { CartProps } from "./Cart";
import { cartPane } from "./cart_view";
import { openLoaded } from "../common/lazy_view";
import { itemEditor } from "./item_editor_view";
import { AccordionMenu } from "./menu_tiles";

// Where a hosted checkout returns: this table's page, with its link's token.
export function scanReturnUrl(base: string, storeId: string, tableId: string | null, token: string): string {
  const q = new URLSearchParams();
  if (tableId) q.set("table", tableId);
  if (tableId && token) q.set("token", token);
  q.set("payment", "success");
  return `${base.replace(/\/$/, "")}/scanorder/${encodeURIComponent(storeId)}?${q.toString()}`;
}

// "Added <name>", and for a size its label and compact price: the second-language label
// on a page not in English, the other one where the first is missing.
export function addedText(name: string, subPrice: JsonMap | undefined, useLan2: boolean): string {
  if (!subPrice) return name;
  const pick = (first: unknown, second: unknown) => asText(first === undefined || first === null ? second : first).trim();
  const label = useLan2 ? pick(subPrice.lan2, subPrice.size) : pick(subPrice.size, subPrice.lan2);
  const price = subPrice.price === undefined || subPrice.price === null ? "" : moneyCompact(safeFloat(subPrice.price));
  const rest = [label, price].filter(Boolean).join(" ");
  return rest ? `${name} ${rest}` : name;
}

export function ScanOrderPage({ ctx, session, tableId, tableToken }: { ctx: StoreContext; session: GuestOrderSession; tableId: string | null; tableToken: string }) {
  useNotifier(ctx);
  useNotifier(session);
  const width = useWidth();
  const wide = width >= 900;
  const narrow = width < 600;
  const [cartOpen, setCartOpen] = useState(false);
  // The cart's code once the menu is drawn: off the first draw's path, there by the first tap.
  useEffect(() => afterShown(() => void cartPane.start().catch(() => undefined)), []);
  const [phone, setPhone] = useState("");
  const [verified, setVerified] = useState(false);
  const [placing, setPlacing] = useState(false);
  const [loadingTable, setLoadingTable] = useState(!!tableId && !session.openedEarly(tableId));
  const [menuOpen, setMenuOpen] = useState(false);
  const moreRef = useRef<HTMLButtonElement>(null);
  const creation = useRef<Promise<string> | null>(null);
  // The store's card gateway is a hosted checkout (not the card form).
  const hostedGateway = useRef(false);
  const placingRef = useRef(false);

  const menu = ctx.menu;
  const cats = useMemo(() => (menu ? loadMenuCategories(menu) : null), [menu]);
  const useLan2 = ctx.isLan2();
  const storeName = ctx.storeName || ctx.storeId;
  const settingOpen = ctx.getSetting<unknown>("scan_order_open", true) !== false;
  const pay = {
    creditPay: ctx.getSetting<unknown>("credit_pay", true) === true,
    cashPay: ctx.getSetting<unknown>("cash_pay", true) === true,
    payBeforeOrder: ctx.getSetting<unknown>("pay_before_order", false) === true,
  };
  // The online site's web order shares the box; it is not this page's order.
  const held = session.currentOrder();
  const order = held && asText(held.source) !== "onlineorder" ? session.snapshot() : null;
  const orderId = order ? asText(order.uuid) : null;
  const lineCount = itemCount(order);
  // A send that found no connection is kept with the order: a reload still shows it.
  const sendPending = !!orderId && session.hasPendingSend(orderId);
  const heldCharge = !!orderId && session.hasUnplacedCharge(orderId);

  const restore = async () => {
    try {
      const who = await guestAuth.phoneOrEmail();
      if (!who || (!who.phone && !who.email)) return;
      setVerified(true);
      if (who.phone) setPhone((p) => p || who.phone);
    } catch {
      /* a guest without a session signs in when ordering */
    }
  };

  useEffect(() => {
    if (ctx.storeId === demoStoreId) return;
    guestApi.gatewayInfo(ctx.storeId)
      .then((r) => void (hostedGateway.current = isMap(r) && r.cc_gateway_configured === true && (asText(r.payment_gateway) || "magensa") !== "magensa"))
      .catch(() => undefined);
  }, [ctx.storeId]);

  // A table's orders need the token its code carries; a link without one (and none kept
  // in this browser for the table) is said at once, not after the cart and the code.
  const linkInvalid = !!tableId && !tableToken && !session.tokenFor(tableId);

  useEffect(() => {
    void restore();
    if (tableId && tableToken && session.tokenFor(tableId) !== tableToken) session.setTableToken(tableId, tableToken);
    // The counter's link: its token goes with the counter's orders.
    if (!tableId && tableToken && session.counterToken !== tableToken) session.setCounterToken(tableToken);
    if (linkInvalid) {
      setLoadingTable(false);
      return;
    }
    if (!tableId) {
      session.load();
      session.notify();
      return;
    }
    session.openTable(tableId)
      .catch((e) => console.error("Error initializing order for table:", e))
      .finally(() => {
        setLoadingTable(false);
        resume();
      });
  }, [tableId]);

  // The table's order is read again whenever the phone shows the page again (woken,
  // unfrozen, back from another tab or app) or comes back online: other guests may have
  // sent rounds or paid meanwhile.
  useEffect(() => {
    if (!tableId || linkInvalid) return;
    const again = () => {
      if (document.visibilityState === "visible" && !placingRef.current) void session.refreshTable();
    };
    document.addEventListener("visibilitychange", again);
    document.addEventListener("resume", again);
    window.addEventListener("pageshow", again);
    window.addEventListener("online", again);
    return () => {
      document.removeEventListener("visibilitychange", again);
      document.removeEventListener("resume", again);
      window.removeEventListener("pageshow", again);
      window.removeEventListener("online", again);
    };
  }, [tableId, linkInvalid]);

  const closed = () => showSnack(t("guest_ordering_unavailable"), 2000);

  const ensureDraft = async (): Promise<string> => {
    const held = session.currentOrder();
    if (held && asText(held.source) !== "onlineorder" && (asText(held.table_id) || null) === (tableId || null))
      return asText(held.uuid);
    if (!creation.current) {
      creation.current = session.ensureDraft(tableId).then((id) => {
        if (!id) throw new Error("Failed to create draft order");
        return id;
      }).finally(() => (creation.current = null));
    }
    const id = await creation.current;
    if (phone) session.setCustomerInfo({ phone });
    return id;
  };

  const openEditor = (lineId: string) =>
    openLoaded(itemEditor.start, () => openModal<boolean>("sheet", (close) => (
      <itemEditor.View session={session} lineId={lineId} useLan2={useLan2} onDone={() => close(true)} />
    )));

  const addItem = async (card: ItemCard, subPrice?: JsonMap) => {
    if (!settingOpen) return closed();
    if (!card.category) return;
    itemEditor.start().catch(() => undefined);
    await ensureDraft();
    const kind = asText(session.currentOrder()?.kind);
    const lineId = await session.edit((o) => {
      const id = insertFromMenu(o, menu ?? {}, card.category, card.id, 1, kind, new Date());
      if (subPrice) setDetailSubPrice(o, id, subPrice);
      return id;
    });
    if (!lineId) return;
    const line = findLine(session.currentOrder() ?? {}, lineId);
    if (line && line.has_mods === true && listOf(line.mod_groups).length) {
      await openEditor(lineId);
      return;
    }
    showSnack(t("guest_added", addedText((useLan2 && card.lan2) || card.name, subPrice, useLan2)), 1000);
  };

  const changeQty = (lineId: string, delta: number) => void session.edit((o) => changeDetailQty(o, lineId, delta));

  const ensureVerified = async (): Promise<boolean> => {
    if (verified) return true;
    const gate = startOtpGate();
    await restore();
    const who = await guestAuth.phoneOrEmail().catch(() => null);
    if (who && (who.phone || who.email)) return true;
    const OtpGate = await gate();
    if (!OtpGate) return false;
    const ok = await openModal<boolean>("sheet", (close) => (
      <OtpGate storeName={storeName} onVerified={(contact, email) => {
        setVerified(true);
        if (!email && contact) setPhone(contact);
        close(true);
      }} />
    ));
    return ok === true;
  };

  const promptPhone = async (): Promise<boolean> => {
    const value = await openModal<string>("dialog", (close) => <PhonePrompt initial={phone} close={close} />, false, "cancel");
    if (value === null) return false;
    const digits = value.replace(/\D/g, "");
    if (!digits) {
      showSnack(t("guest_phone_required_to_order"), 2000);
      return false;
    }
    setPhone(digits);
    if (session.currentOrder()) session.setCustomerInfo({ phone: digits });
    return true;
  };

  // Everything the order needs before it is placed or paid for: the store open, the
  // code, the phone the store asks for, and a table whose order the store has not closed.
  const readyToPlace = async (): Promise<boolean> => {
    if (!session.currentOrder()) return false;
    if (!settingOpen) {
      closed();
      return false;
    }
    if (!(await ensureVerified())) return false;
    if (ctx.getSetting<unknown>("require_phone", false) === true && !phone && !(await promptPhone())) return false;
    // An order holding an approved charge is not let go here: placing it tells the store
    // of a closed check, so the charge is refunded.
    const holdsCharge = session.hasUnplacedCharge(asText(session.currentOrder()?.uuid));
    // The store closed or voided it: the lines not sent yet start the table's next order,
    // which the guest sends with its own figures shown.
    const rounds = tableId && session.submittedItemCount() > 0 && !holdsCharge ? await session.roundsState() : "open";
    if (rounds !== "open") {
      await session.leaveClosedOrder(rounds);
      showSnack(t(session.currentOrder() ? "guest_order_closed_carried" : "guest_order_closed_new"), 3000);
      return false;
    }
    return true;
  };

  // Before a card pays the order, whoever at the table pays it: the code and the phone
  // the store asks for, as before a round.
  const readyToPay = async (): Promise<boolean> => {
    if (!session.currentOrder()) return false;
    if (!(await ensureVerified())) return false;
    return !(ctx.getSetting<unknown>("require_phone", false) === true && !phone && !(await promptPhone()));
  };

  // Sends the new lines; throws the backend's refusal. A hosted-checkout record goes with
  // them only where the store's card gateway is a hosted checkout.
  const submit = async (): Promise<void> => {
    if (phone) session.setCustomerInfo({ phone });
    const withCard = pay.creditPay && !pay.payBeforeOrder && hostedGateway.current;
    if (!(await session.submitOrder(withCard))) {
      // Every line sent already, with a charge the backend has not taken: the order is
      // sent again as it stands.
      const held = session.currentOrder();
      if (!held || !session.hasUnplacedCharge(asText(held.uuid)) || !(await session.persistOrderUpdate()))
        throw new Error(t("guest_could_not_submit"));
    }
    ctx.refreshSettings();
    showSnack(t("guest_order_placed"), 2000);
  };

  const failed = (e: unknown) => {
    const reason = String((e as Error).message ?? e);
    // The menu changed under the guest: show the store's menu as it is now.
    if (menuChangedReasons.includes(reason)) ctx.refreshSettings();
    showSnack(isOffline(e) ? offlineNotice() : t("guest_failed_to_place", refusalText(reason, heldNote(session.currentOrder()))), 3000, "red");
  };

  // A send without a connection: the lines' ids make a resend safe, so it goes again
  // once the phone is back online.
  const sendNow = async (): Promise<boolean> => {
    placingRef.current = true;
    setPlacing(true);
    const uuid = asText(session.currentOrder()?.uuid);
    try {
      await submit();
      session.setPendingSend(uuid, false);
      return true;
    } catch (e) {
      session.setPendingSend(uuid, isOffline(e));
      failed(e);
      return false;
    } finally {
      placingRef.current = false;
      setPlacing(false);
    }
  };

  const placeOrder = async (): Promise<boolean> => {
    if (!session.currentOrder() || placingRef.current) return false;
    if (!(await readyToPlace())) return false;
    return sendNow();
  };

  useEffect(() => {
    if (!sendPending) return;
    const again = () => {
      if (!placingRef.current && session.currentOrder()) void sendNow();
    };
    window.addEventListener("online", again);
    const timer = setInterval(again, 10000);
    // Kept from before a reload: sent as soon as the page can.
    if (navigator.onLine !== false && !loadingTable) again();
    return () => {
      window.removeEventListener("online", again);
      clearInterval(timer);
    };
  }, [sendPending, loadingTable]);

  // An order holding an approved charge the backend has not taken (the placing was cut
  // off by a reload or the connection) is placed with it as the page opens and whenever
  // the phone comes back online. One the store can no longer take goes to the history and
  // the table goes on with the backend's order.
  const alive = useRef(true);
  useEffect(() => () => void (alive.current = false), []);
  function resume(): void {
    const run = placeHeldChargeOnce({ session, place: submit, alive: () => alive.current });
    if (!run) return;
    run.then((r) => {
      if (r === "placed") {
        // A table's paid order stays on show (its number, what was paid, its lines) until
        // the guest starts a new round.
        if (!tableId) session.clearCurrentOrder();
        showSnack(t("guest_payment_confirmed_thanks"), 4000, "green");
      } else if (r === "unplaced" && tableId) {
        void session.openTable(tableId).catch(() => undefined);
      }
    }, failed);
  }
  useEffect(() => {
    const again = () => resume();
    window.addEventListener("online", again);
    if (!tableId) resume();
    return () => window.removeEventListener("online", again);
  }, [tableId]);

  const cartProps: CartProps = {
    session, source: "scanorder", storeId: ctx.storeId, orderId, creating: creation.current !== null, phoneLast4: phone.replace(/\D/g, "").slice(-4),
    isPlacing: placing, useLan2, onClear: () => session.clearUnsentLines(), onPlaceOrder: placeOrder,
    onReady: readyToPlace, onReadyToPay: readyToPay, onSubmitPaid: submit,
    onChangeQty: changeQty, onEditItem: (id) => void openEditor(id), ...pay,
    returnUrl: scanReturnUrl(asText(ctx.getSetting("site_url", "")) || window.location.origin, ctx.storeId, tableId, tableToken || session.tokenFor(tableId)),
  };

  const toggleCart = () => {
    if (wide || cartOpen) {
      setCartOpen(!cartOpen);
      return;
    }
    // One sheet for taps made while its code still loads (or while it is open).
    void openLoaded(cartPane.start, () => openModal("sheet", (close) => (
      <cartPane.View {...cartProps} onPlaceOrder={async () => {
        const ok = await placeOrder();
        close(null);
        return ok;
      }} />
    )), true);
  };
  useEffect(() => () => closeAllModals(), []);

  const tableName = tableId ? tableNameOf(ctx.settings, order, tableId) : "";
  const tableShown = tableTitle(tableName, t("table_name_label"));
  const title = wide || !narrow
    ? tableId ? (tableShown === tableName ? `${tableName} - ${storeName}` : t("guest_table_store_title", tableName, storeName)) : t("guest_scan_store_title", storeName)
    : tableId ? tableShown : storeName;
  const cartLabel = t(cartOpen ? "hide_cart" : "guest_show_cart");

  return (
    <>
      <header class="appbar">
        <h1 data-testid="title">{title}</h1>
        {!narrow && (
          <>
            <button class="icon-btn" title={t("guest_language")} aria-label={t("guest_language")} onClick={() => ctx.toggleLocale()}><Icon name="translate" /></button>
            <button class="icon-btn" title={t("guest_theme")} aria-label={t("guest_theme")} onClick={() => ctx.nextTheme()}><Icon name="palette" /></button>
          </>
        )}
        <button class="icon-btn" title={cartLabel} onClick={toggleCart} data-testid="cart-button"
                aria-label={lineCount > 0 ? `${cartLabel} ${badge(lineCount)}` : cartLabel}>
          <Icon name={cartOpen ? "cart" : "cart_outline"} />
          {lineCount > 0 && <span class="badge">{badge(lineCount)}</span>}
        </button>
        {narrow && (
          <button ref={moreRef} class="icon-btn" title={t("guest_more")} aria-label={t("guest_more")} aria-haspopup="menu" aria-expanded={menuOpen}
                  onClick={() => setMenuOpen(!menuOpen)}><Icon name="more" /></button>
        )}
        {narrow && menuOpen && (
          <OverflowMenu opener={moreRef} close={() => { setMenuOpen(false); moreRef.current?.focus(); }}
                        entries={[[t("guest_language"), () => ctx.toggleLocale()], [t("guest_theme"), () => ctx.nextTheme()]]} />
        )}
      </header>
      {heldCharge && (
        <div class="banner" role="status" data-testid="sending-payment"><Icon name="info" /> {t("guest_sending_payment")}</div>
      )}
      {sendPending && !heldCharge && (
        <div class="banner" data-testid="send-pending"><Icon name="info" /> {offlineNotice()}</div>
      )}
      {!settingOpen && (
        <div class="banner"><Icon name="info" /> {t("guest_ordering_unavailable_browse")}</div>
      )}
      <div class="main-row">
        <main class="menu-area">
          {linkInvalid ? (
            <div class="center" data-testid="table-link-invalid"><Icon name="info" /><p>{t("guest_table_link_invalid")}</p></div>
          ) : loadingTable ? (
            <div class="center" role="status"><div class="spinner" /><p>{t("guest_loading_table_order", tableId ?? "")}</p></div>
          ) : cats && cats.categories.length ? (
            <AccordionMenu menu={menu!} categories={cats.categories} order={order} useLan2={useLan2} compact={narrow}
                           onAdd={(c, sp) => void addItem(c, sp)} onQty={changeQty} />
          ) : (
            <div class="center muted">{t("no_menu_categories")}</div>
          )}
        </main>
        {wide && cartOpen && <aside class="cart-side"><cartPane.View {...cartProps} /></aside>}
      </div>
      {!wide && lineCount > 0 && (
        <button class="bottom-bar" onClick={toggleCart} data-testid="bottom-bar">
          <span>{t(lineCount === 1 ? "guest_cart_bar_one" : "guest_cart_bar_many", lineCount, money(cartFigures(session, order).amountDue))}</span>
          <span class="bar-end">
            {t("guest_view_cart")}
            <span class="icon-badge"><Icon name="cart" size={22} /><span class="badge" data-testid="bar-badge">{badge(lineCount)}</span></span>
          </span>
        </button>
      )}
    </>
  );
}

// The narrow bar's overflow menu: focus on its first entry, Escape or a tap elsewhere
// closes it and focus goes back to its button.
function OverflowMenu({ entries, close, opener }: { entries: Array<[string, () => void]>; close: () => void; opener: { current: HTMLElement | null } }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.querySelector<HTMLElement>("button")?.focus();
    const outside = (e: PointerEvent) => {
      const at = e.target as Node;
      // A tap on the menu's own button is that button's toggle.
      if (box.current && !box.current.contains(at) && !opener.current?.contains(at)) close();
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, []);
  return (
    <div class="menu-pop" role="menu" ref={box} onKeyDown={(e) => { if (e.key === "Escape") close(); }}>
      {entries.map(([label, run]) => <button key={label} role="menuitem" onClick={() => { close(); run(); }}>{label}</button>)}
    </div>
  );
}

function PhonePrompt({ initial, close }: { initial: string; close: (v: string | null) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <form onSubmit={(e) => { e.preventDefault(); close(value); }}>
      <h2>{t("guest_phone_required_title")}</h2>
      <p id="phone-prompt-text">{t("guest_phone_for_updates")}</p>
      <label class="field">
        <span class="field-label">{t("customer_phone_label")}</span>
        <span class="with-icon">
          <Icon name="phone" size={20} />
          <input autoFocus type="tel" inputMode="tel" autoComplete="tel" placeholder={t("enter_phone")} value={value}
                 aria-describedby="phone-prompt-text"
                 onInput={(e) => {
                   const digits = (e.target as HTMLInputElement).value.replace(/\D/g, "").slice(0, 15);
                   (e.target as HTMLInputElement).value = digits;
                   setValue(digits);
                 }} />
        </span>
      </label>
      <div class="actions">
        <button type="button" class="btn-text" onClick={() => close(null)}>{t("dialog_cancel")}</button>
        <button type="submit" class="btn-filled">{t("guest_continue")}</button>
      </div>
    </form>
  );
}
