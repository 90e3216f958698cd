// Scan and order: the page a table's QR code opens on a guest's phone. The store's menu
// as an accordion, the cart in a bottom sheet (beside the menu from 900 px), the
// one-time code before the first order, and "Send Order" round by round.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { guestApi, guestAuth, isOffline, menuChangedReasons } from "../../backend/guest_api";
import { t } from "../../l10n/l10n";
import { catCountsForDraft, findSimpleDetailIdForItem, ItemCard, itemCountsForDraft, loadItemsForCategory, loadMenuCategories, MenuCategory, subPriceCountsForItem } from "../../order/menu_data";
import { changeDetailQty, findLine, insertFromMenu, setDetailSubPrice } from "../../order/order_edits";
import type { GuestOrderSession } from "../../order/session";
import { demoStoreId, type StoreContext } from "../../order/store_context";
import { detailsOf, isMap, JsonMap, listOf } from "../../order/types";
import { asText, badge, money, moneyCompact, safeFloat } from "../../util/money";
import { useNotifier, useWidth } from "../common/hooks";
import { Icon } from "../common/icons";
import { closeAllModals, openModal } from "../common/modal";
import { offlineNotice } from "../common/offline";
import { ruleText } from "../common/rule_texts";
import { OtpGate } from "../common/OtpGate";
import { showSnack } from "../common/snack";
import { CartPane, CartProps } from "./Cart";
import { ItemEditor } from "./ItemEditor";

// Where a hosted checkout returns: this table's page, with its link's token.
export function scanReturnUrl(base: string, storeId: string, tableId: string | null, token: string): string {
  const q = new URLSearchParams();
  if (tableId) q.set("table", tableId);
  if (tableId && token) q.set("token", token);
  q.set("payment", "success");
  return `${base.replace(/\/$/, "")}/scanorder/${encodeURIComponent(storeId)}?${q.toString()}`;
}

export function cartTotal(order: JsonMap | null): number {
  const o = order?.data?.order ?? {};
  return safeFloat(o.balance ?? o.grand_total ?? o.sub_total);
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
  const [phone, setPhone] = useState("");
  const [verified, setVerified] = useState(false);
  const [placing, setPlacing] = useState(false);
  const [sendPending, setSendPending] = useState(false);
  const [loadingTable, setLoadingTable] = useState(!!tableId);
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
  const lineCount = detailsOf(order).length;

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
    if (tableId && tableToken) session.setTableToken(tableId, tableToken);
    if (linkInvalid) {
      setLoadingTable(false);
      return;
    }
    if (!tableId) {
      session.load();
      session.notify();
      return;
    }
    session.initializeOrderForTable(tableId)
      .catch((e) => console.error("Error initializing order for table:", e))
      .finally(() => setLoadingTable(false));
  }, [tableId]);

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
    openModal<boolean>("sheet", (close) => (
      <ItemEditor session={session} lineId={lineId} useLan2={useLan2} onDone={() => close(true)} />
    ));

  const addItem = async (card: ItemCard, subPrice?: JsonMap) => {
    if (!settingOpen) return closed();
    if (!card.category) return;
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
    await restore();
    const who = await guestAuth.phoneOrEmail().catch(() => null);
    if (who && (who.phone || who.email)) return true;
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
    const value = await openModal<string>("dialog", (close) => <PhonePrompt initial={phone} close={close} />, false);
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
    if (tableId && session.submittedItemCount() > 0 && !(await session.isCurrentOrderOpen())) {
      session.clearCurrentOrder();
      showSnack(t("guest_order_closed_new"), 3000);
      return false;
    }
    return true;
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
    showSnack(isOffline(e) ? offlineNotice() : t("guest_failed_to_place", reason), 3000, "red");
  };

  // A send without a connection: the lines' ids make a resend safe, so it goes again
  // once the phone is back online.
  const sendNow = async (): Promise<boolean> => {
    placingRef.current = true;
    setPlacing(true);
    try {
      await submit();
      setSendPending(false);
      return true;
    } catch (e) {
      if (isOffline(e)) setSendPending(true);
      else setSendPending(false);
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
    return () => {
      window.removeEventListener("online", again);
      clearInterval(timer);
    };
  }, [sendPending]);

  const cartProps: CartProps = {
    session, source: "scanorder", storeId: ctx.storeId, orderId, creating: creation.current !== null, phoneLast4: phone.replace(/\D/g, "").slice(-4),
    isPlacing: placing, useLan2, onClear: async () => session.clearCurrentOrder(), onPlaceOrder: placeOrder,
    onReady: readyToPlace, onSubmitPaid: submit,
    onChangeQty: changeQty, onEditItem: (id) => void openEditor(id), ...pay,
    returnUrl: scanReturnUrl(asText(ctx.getSetting("site_url", "")) || window.location.origin, ctx.storeId, tableId, tableToken || session.tokenFor(tableId)),
  };

  const toggleCart = () => {
    if (wide || cartOpen) {
      setCartOpen(!cartOpen);
      return;
    }
    void openModal("sheet", (close) => (
      <CartPane {...cartProps} onPlaceOrder={async () => {
        const ok = await placeOrder();
        close(null);
        return ok;
      }} />
    ));
  };
  useEffect(() => () => closeAllModals(), []);

  const title = wide || !narrow
    ? tableId ? t("guest_table_store_title", tableId, storeName) : t("guest_scan_store_title", storeName)
    : tableId ? t("table_name_label", tableId) : storeName;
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
        <button class="icon-btn" title={cartLabel} onClick={toggleCart} data-testid="cart-button">
          <span class="visually-hidden">{cartLabel}</span>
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
      {sendPending && (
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
        {wide && cartOpen && <aside class="cart-side"><CartPane {...cartProps} /></aside>}
      </div>
      {!wide && lineCount > 0 && (
        <button class="bottom-bar" onClick={toggleCart} data-testid="bottom-bar">
          <span>{t(lineCount === 1 ? "guest_cart_bar_one" : "guest_cart_bar_many", lineCount, money(session.quoteFor(order)?.amountDue ?? cartTotal(order)))}</span>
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

// The line a tile's minus changes: for a quick item its plain line, else the item's last
// line not yet sent (a sent line's count is the store's).
function minusLineFor(order: JsonMap | null, card: ItemCard, count: number): string | null {
  if (card.quickEligible && count > 0) return findSimpleDetailIdForItem(order, card.id);
  if (count < 1) return null;
  return lastUnsentLine(order, (l) => asText(l.item_id) === card.id);
}

function lastUnsentLine(order: JsonMap | null, match: (l: JsonMap) => boolean): string | null {
  const lines = detailsOf(order);
  for (let i = lines.length - 1; i >= 0; --i) {
    const l = lines[i]!;
    if (l.submitted !== true && match(l) && asText(l.id)) return asText(l.id);
  }
  return null;
}

export function AccordionMenu({ menu, categories, order, useLan2, compact, onAdd, onQty, serviceType = "pickup" }: {
  menu: JsonMap; categories: MenuCategory[]; order: JsonMap | null; useLan2: boolean; compact: boolean;
  onAdd: (c: ItemCard, sp?: JsonMap) => void; onQty: (lineId: string, d: number) => void; serviceType?: string;
}) {
  // Every category starts closed; at most one is open.
  const [open, setOpen] = useState<string | null>(null);
  const catCounts = catCountsForDraft(order);
  const itemCounts = itemCountsForDraft(order);
  return (
    <div data-testid="menu" class="menu-list" style={{ padding: compact ? "0" : "8px" }}>
      {categories.map((c) => {
        const isOpen = open === c.id;
        const items = isOpen ? loadItemsForCategory(menu, c.id, serviceType) : [];
        const name = (useLan2 && asText(menu.menu?.[c.id]?.lan2)) || c.name;
        const count = catCounts[c.id] ?? 0;
        const bodyId = `cat-body-${c.id}`;
        return (
          <section class={`cat ${isOpen ? "open" : ""}`} key={c.id}>
            <h2 class="cat-title">
              <button class="cat-head" aria-expanded={isOpen} aria-controls={bodyId} onClick={() => setOpen(isOpen ? null : c.id)}>
                <Icon name="restaurant_menu" />
                <span class="cat-text">
                  <span class="name">{name}</span>
                  <span class="cat-sub">{c.description ? t("guest_items_desc", c.itemCount, c.description) : t("guest_items_n", c.itemCount)}</span>
                </span>
                {count > 0 && <span class="count-chip" data-testid="cat-count">{badge(count)}</span>}
                <Icon name={isOpen ? "collapse" : "expand"} />
              </button>
            </h2>
            {isOpen && (
              <div class="tiles" id={bodyId} style={{ gap: compact ? "8px" : "16px" }}>
                {items.length ? items.map((it) => {
                  const n = itemCounts[it.id] ?? 0;
                  const sizeLine = (sp: JsonMap) =>
                    lastUnsentLine(order, (l) => asText(l.item_id) === it.id && asText(l.sub_price_id) === asText(sp.id ?? ""));
                  return (
                    <Tile key={it.id} card={it} count={n} useLan2={useLan2}
                          simpleLine={minusLineFor(order, it, n)}
                          subPriceCounts={it.hasMultiPrice ? subPriceCountsForItem(order, it.id) : {}}
                          onRemoveSubPrice={(sp) => {
                            const line = sizeLine(sp);
                            if (line) onQty(line, -1);
                          }}
                          subPriceLines={(sp) => sizeLine(sp) !== null}
                          onAdd={onAdd} onQty={onQty} compact={compact} />
                  );
                }) : <div class="center muted" data-testid="no-items">{t("no_items_category")}</div>}
              </div>
            )}
          </section>
        );
      })}
    </div>
  );
}

// The tile's picture: an icon address first, then the first gallery picture, then the
// item's picture address.
export function tilePicture(card: ItemCard): string | null {
  const web = (u: string | null | undefined) => !!u && /^https?:\/\//.test(u.trim());
  if (web(card.icon)) return card.icon.trim();
  const gallery = card.gallery.map((u) => u.trim()).filter((u) => web(u));
  if (gallery.length) return gallery[0]!;
  return web(card.imageUrl) ? card.imageUrl!.trim() : null;
}

function QtyControl({ count, name, onMinus, onPlus }: { count: number; name: string; onMinus: (() => void) | null; onPlus: () => void }) {
  return (
    <div class="qty" role="group" aria-label={name}>
      <button class="btn-outlined" aria-label={t("decrease")} title={t("decrease")} disabled={!onMinus} onClick={() => onMinus?.()}>−</button>
      <span class="n" aria-live="polite">{count}</span>
      <button class="btn-outlined" aria-label={t("increase")} title={t("increase")} onClick={onPlus}>+</button>
    </div>
  );
}

export function Tile({ card, count, useLan2, simpleLine, onAdd, onQty, subPriceCounts = {}, onRemoveSubPrice, compact = false, subPriceLines }: {
  card: ItemCard; count: number; useLan2: boolean; simpleLine: string | null;
  onAdd: (c: ItemCard, sp?: JsonMap) => void; onQty: (lineId: string, d: number) => void;
  subPriceCounts?: Record<string, number>; onRemoveSubPrice?: (sp: JsonMap) => void; compact?: boolean;
  // Whether the size has a line the tile may change (one not yet sent).
  subPriceLines?: (sp: JsonMap) => boolean;
}) {
  const name = (useLan2 && card.lan2) || card.name;
  const [broken, setBroken] = useState(false);
  const picture = tilePicture(card);
  const gallery = card.gallery.map((u) => u.trim()).filter((u) => /^https?:\/\//.test(u));
  const multi = card.hasMultiPrice && card.subPrices.length > 1;
  const pic = picture && !broken
    ? <img class="pic" src={picture} alt="" loading="lazy" onError={() => setBroken(true)} />
    : <div class="pic" aria-hidden="true">{picture || !card.icon ? <Icon name="restaurant" size={28} /> : card.icon}</div>;
  return (
    <div class={`tile ${compact ? "compact" : ""}`} data-testid="tile" data-item={card.id}>
      {count === 0 && !multi && (
        // The whole card adds one for a pointer; the add button is the control itself.
        <button class="tile-tap" tabIndex={-1} aria-hidden="true" onClick={() => onAdd(card)} />
      )}
      {gallery.length ? (
        <button class="pic-btn" aria-label={t("guest_pictures_of", name)} onClick={() => void showGallery(name, gallery, () => onAdd(card))}>{pic}</button>
      ) : pic}
      <div class="info">
        <div class="title">{name}</div>
        {card.description.trim() && !compact && <div class="desc">{card.description.trim()}</div>}
        {multi ? (
          <div class="sp-rows">
            {card.subPrices.map((raw) => {
              const sp = { ...raw };
              const lan2 = asText(sp.lan2).trim();
              const size = asText(sp.size).trim();
              const label = useLan2 ? lan2 || size : size || lan2;
              const price = moneyCompact(safeFloat(sp.price));
              const text = [label, price].filter(Boolean).join("  ");
              const n = subPriceCounts[asText(sp.id ?? "")] ?? 0;
              return (
                <div class="sp-row" key={asText(sp.id)}>
                  <span class="sp-text">{text}</span>
                  {n !== 0 && onRemoveSubPrice && subPriceLines?.(raw) ? (
                    <QtyControl count={n} name={`${name} ${label}`} onMinus={() => onRemoveSubPrice({ ...raw })} onPlus={() => onAdd(card, { ...raw })} />
                  ) : (
                    <span class="add-with-count">
                      {n > 0 && <span class="tile-count">{`× ${n}`}</span>}
                      <button class="add-btn small" aria-label={t("guest_add_named", `${name} ${text}`)} title={t("guest_add_named", `${name} ${text}`)}
                              onClick={() => onAdd(card, { ...raw })}>+</button>
                    </span>
                  )}
                </div>
              );
            })}
          </div>
        ) : (
          <div class="price-row">
            <span class="price">{card.priceLabel ? ruleText(card.priceLabel) : "$0.00"}</span>
            {count > 0 && simpleLine ? (
              <QtyControl count={count} name={name} onMinus={() => onQty(simpleLine, -1)} onPlus={() => onAdd(card)} />
            ) : (
              // Only sent lines (or lines the tile may not change): the count and a plus, no
              // stepper whose minus does nothing.
              <span class="add-with-count">
                {count > 0 && <span class="tile-count" data-testid="tile-count">{`× ${count}`}</span>}
                <button class="add-btn" aria-label={t("guest_add_named", name)} title={t("guest_add_named", name)} onClick={() => onAdd(card)}>+</button>
              </span>
            )}
          </div>
        )}
      </div>
    </div>
  );
}

// The item's pictures at full width, with its add-to-cart.
function showGallery(name: string, urls: string[], onAdd: () => void): Promise<unknown> {
  if (!urls.length) return Promise.resolve(null);
  return openModal("dialog", (close) => (
    <div data-testid="gallery" style={{ maxHeight: "700px" }}>
      <h2 class="visually-hidden">{name}</h2>
      <div class="actions" style={{ marginTop: 0, justifyContent: "flex-start" }}>
        <button class="btn-filled" onClick={() => {
          try {
            onAdd();
            close(null);
          } catch (e) {
            showSnack(t("guest_failed_to_add", String((e as Error).message ?? e)), 2000);
          }
        }}><Icon name="cart" size={18} /> {t("guest_add_to_cart")}</button>
      </div>
      {urls.map((u) => <GalleryPicture key={u} url={u} />)}
    </div>
  ));
}

function GalleryPicture({ url }: { url: string }) {
  const [broken, setBroken] = useState(false);
  return broken ? <div class="center muted" style={{ height: "200px" }}><Icon name="broken_image" size={48} /></div>
    : <img src={url} alt="" style={{ width: "100%", objectFit: "cover", marginTop: "8px", borderRadius: "10px" }} onError={() => setBroken(true)} />;
}
