// Scan and order: the page a table's QR code opens on a guest's phone. The store's menu
// as an accordion, the cart in a bottom sheet (beside the menu from 900 px), the
// one-time code before the first order, and "Send Order" round by round.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { guestApi, guestAuth, isOffline, menuChangedReasons } from "../../backend/guest_api";
import { tText } from "../../l10n/l10n";
import { catCountsForDraft, findSimpleDetailIdForItem, ItemCard, itemCountsForDraft, loadItemsForCategory, loadMenuCategories, MenuCategory } from "../../order/menu_data";
import { changeDetailQty, findLine, insertFromMenu, setDetailSubPrice } from "../../order/order_edits";
import type { GuestOrderSession } from "../../order/session";
import { demoStoreId, type StoreContext } from "../../order/store_context";
import { detailsOf, isMap, JsonMap, listOf } from "../../order/types";
import { asText, badge, money, safeFloat } from "../../util/money";
import { useNotifier, useWidth } from "../common/hooks";
import { Icon } from "../common/icons";
import { closeAllModals, openModal } from "../common/modal";
import { offlineText } from "../common/card_payment";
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
  const creation = useRef<Promise<string> | null>(null);
  // The store's card gateway is a hosted checkout (not the card form).
  const hostedGateway = useRef(false);
  const placingRef = useRef(false);

  const menu = ctx.menu;
  const cats = useMemo(() => (menu ? loadMenuCategories(menu) : null), [menu]);
  const useLan2 = ctx.isLan2();
  const storeName = ctx.storeName || "Store";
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

  const closed = () => showSnack("Ordering is currently not available", 2000);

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
    if (!subPrice) showSnack(`Added ${(useLan2 && card.lan2) || card.name}`, 1000);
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
      showSnack("Phone number is required to place order", 2000);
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
      showSnack("This order has been closed. Starting a new order.", 3000);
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
        throw new Error("Could not submit order");
    }
    ctx.refreshSettings();
    showSnack("Order placed successfully", 2000);
  };

  const failed = (e: unknown) => {
    const reason = String((e as Error).message ?? e);
    // The menu changed under the guest: show the store's menu as it is now.
    if (menuChangedReasons.includes(reason)) ctx.refreshSettings();
    showSnack(isOffline(e) ? offlineText : `Failed to place order: ${reason}`, 3000, "red");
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
    ? tableId ? `Table: ${tableId} - ${storeName}` : `Scan & Order - ${storeName}`
    : tableId ? `Table ${tableId}` : storeName;

  return (
    <>
      <header class="appbar">
        <h1 data-testid="title">{title}</h1>
        {!narrow && (
          <>
            <button class="icon-btn" title={tText("Language")} aria-label={tText("Language")} onClick={() => ctx.toggleLocale()}><Icon name="translate" /></button>
            <button class="icon-btn" title={tText("Theme")} aria-label={tText("Theme")} onClick={() => ctx.nextTheme()}><Icon name="palette" /></button>
          </>
        )}
        <button class="icon-btn" title={tText(cartOpen ? "Hide cart" : "Show cart")} aria-label={tText(cartOpen ? "Hide cart" : "Show cart")} onClick={toggleCart} data-testid="cart-button">
          <Icon name="cart" />
          {lineCount > 0 && <span class="badge">{badge(lineCount)}</span>}
        </button>
        {narrow && (
          <button class="icon-btn" aria-label="More" onClick={() => setMenuOpen(!menuOpen)}><Icon name="more" /></button>
        )}
        {narrow && menuOpen && (
          <div class="menu-pop">
            <button onClick={() => { setMenuOpen(false); ctx.toggleLocale(); }}>{tText("Language")}</button>
            <button onClick={() => { setMenuOpen(false); ctx.nextTheme(); }}>{tText("Theme")}</button>
          </div>
        )}
      </header>
      {sendPending && (
        <div class="banner" data-testid="send-pending"><Icon name="info" /> {tText("No connection: we'll send your order when you're back online")}</div>
      )}
      {!settingOpen && (
        <div class="banner"><Icon name="info" /> {tText("Ordering is currently not available. You can still browse the menu.")}</div>
      )}
      <div class="main-row">
        <main class="menu-area">
          {linkInvalid ? (
            <div class="center" data-testid="table-link-invalid"><Icon name="info" /><p>{tText("This table's link is not valid: scan the table's code again")}</p></div>
          ) : loadingTable ? (
            <div class="center"><div class="spinner" /><p>{`Loading order for table ${tableId}...`}</p></div>
          ) : cats && cats.categories.length ? (
            <AccordionMenu menu={menu!} categories={cats.categories} order={order} useLan2={useLan2} compact={narrow}
                           onAdd={(c, sp) => void addItem(c, sp)} onQty={changeQty} />
          ) : (
            <div class="center muted">{tText("No menu categories available")}</div>
          )}
        </main>
        {wide && cartOpen && <aside class="cart-side"><CartPane {...cartProps} /></aside>}
      </div>
      {!wide && lineCount > 0 && (
        <button class="bottom-bar" onClick={toggleCart} data-testid="bottom-bar">
          <span>{`${lineCount} ${lineCount === 1 ? "Item" : "Items"} | ${money(session.quoteFor(order)?.amountDue ?? cartTotal(order))}`}</span>
          <span style={{ display: "flex", alignItems: "center", gap: "6px" }}>{tText("View Cart")} <Icon name="cart" size={20} /></span>
        </button>
      )}
    </>
  );
}

function PhonePrompt({ initial, close }: { initial: string; close: (v: string | null) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <form onSubmit={(e) => { e.preventDefault(); close(value); }}>
      <h2>{tText("Phone Number Required")}</h2>
      <p>{tText("Please enter your phone number to receive order updates.")}</p>
      <input autoFocus type="tel" inputMode="tel" placeholder={tText("Enter phone number")} value={value}
             onInput={(e) => setValue((e.target as HTMLInputElement).value.replace(/\D/g, "").slice(0, 15))} />
      <div class="actions">
        <button type="button" class="btn-text" onClick={() => close(null)}>{tText("Cancel")}</button>
        <button type="submit" class="btn-filled">{tText("Continue")}</button>
      </div>
    </form>
  );
}

export function AccordionMenu({ menu, categories, order, useLan2, compact, onAdd, onQty, serviceType = "pickup" }: {
  menu: JsonMap; categories: MenuCategory[]; order: JsonMap | null; useLan2: boolean; compact: boolean;
  onAdd: (c: ItemCard, sp?: JsonMap) => void; onQty: (lineId: string, d: number) => void; serviceType?: string;
}) {
  const [open, setOpen] = useState<string | null>(categories[0]?.id ?? null);
  const catCounts = catCountsForDraft(order);
  const itemCounts = itemCountsForDraft(order);
  return (
    <div data-testid="menu">
      {categories.map((c) => {
        const isOpen = open === c.id;
        const items = isOpen ? loadItemsForCategory(menu, c.id, serviceType) : [];
        const name = (useLan2 && asText(menu.menu?.[c.id]?.lan2)) || c.name;
        return (
          <section class="cat" key={c.id}>
            <button class="cat-head" aria-expanded={isOpen} onClick={() => setOpen(isOpen ? null : c.id)}>
              <span class="name">{name}</span>
              {(catCounts[c.id] ?? 0) > 0 && <span class="count-chip">{badge(catCounts[c.id]!)}</span>}
              <span class="muted">{c.itemCount}</span>
              <Icon name={isOpen ? "collapse" : "expand"} />
            </button>
            {isOpen && c.description && <div class="cat-desc muted">{c.description}</div>}
            {isOpen && (
              <div class="tiles" style={{ gap: compact ? "8px" : "16px" }}>
                {items.map((it) => (
                  <Tile key={it.id} card={it} count={itemCounts[it.id] ?? 0} useLan2={useLan2}
                        simpleLine={it.quickEligible ? findSimpleDetailIdForItem(order, it.id) : null}
                        onAdd={onAdd} onQty={onQty} />
                ))}
              </div>
            )}
          </section>
        );
      })}
    </div>
  );
}

export function Tile({ card, count, useLan2, simpleLine, onAdd, onQty }: {
  card: ItemCard; count: number; useLan2: boolean; simpleLine: string | null;
  onAdd: (c: ItemCard, sp?: JsonMap) => void; onQty: (lineId: string, d: number) => void;
}) {
  const name = (useLan2 && card.lan2) || card.name;
  const [broken, setBroken] = useState(false);
  return (
    <div class="tile" data-testid="tile" data-item={card.id}>
      {card.imageUrl && !broken ? (
        <img class="pic" src={card.imageUrl} alt="" loading="lazy" onError={() => setBroken(true)}
             onClick={() => void showGallery(card.gallery.filter((u) => /^https?:\/\//.test(u.trim())), () => onAdd(card))} />
      ) : (
        <div class="pic">{card.icon || name.slice(0, 1)}</div>
      )}
      <div class="info">
        <div class="title">{name}</div>
        {card.description && <div class="desc">{card.description}</div>}
        {card.priceLabel && <div class="price">{tText(card.priceLabel)}</div>}
        {card.hasMultiPrice && (
          <div class="chips">
            {card.subPrices.map((sp) => (
              <button class="chip" key={asText(sp.id)} onClick={() => onAdd(card, sp)}>
                {asText(sp.size) || asText(sp.id)} {sp.price !== undefined ? money(safeFloat(sp.price)) : ""}
              </button>
            ))}
          </div>
        )}
      </div>
      {!card.hasMultiPrice && (simpleLine && count > 0 ? (
        <div class="qty">
          <button class="btn-outlined" aria-label={tText("Decrease")} onClick={() => onQty(simpleLine, -1)}>−</button>
          <span class="n">{count}</span>
          <button class="btn-outlined" aria-label={tText("Increase")} onClick={() => onQty(simpleLine, 1)}>+</button>
        </div>
      ) : (
        <button class="add-btn" aria-label={`${tText("Add")} ${name}`} onClick={() => onAdd(card)}>+</button>
      ))}
    </div>
  );
}

// The item's pictures at full width, with its add-to-cart.
function showGallery(urls: string[], onAdd: () => void): Promise<unknown> {
  if (!urls.length) return Promise.resolve(null);
  return openModal("dialog", (close) => (
    <div data-testid="gallery" style={{ maxHeight: "700px" }}>
      <div class="actions" style={{ marginTop: 0, justifyContent: "space-between" }}>
        <button class="btn-filled" onClick={() => { onAdd(); close(null); }}><Icon name="cart" size={18} /> {tText("Add to cart")}</button>
        <button class="icon-btn" title={tText("Close")} aria-label={tText("Close")} onClick={() => close(null)}><Icon name="close" /></button>
      </div>
      {urls.map((u) => <GalleryPicture key={u} url={u} />)}
    </div>
  ));
}

function GalleryPicture({ url }: { url: string }) {
  const [broken, setBroken] = useState(false);
  return broken ? <div class="center muted" style={{ height: "200px" }}>🖼</div>
    : <img src={url} alt="" style={{ width: "100%", objectFit: "cover", marginTop: "8px", borderRadius: "10px" }} onError={() => setBroken(true)} />;
}
