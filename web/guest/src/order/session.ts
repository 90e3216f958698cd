// The guest's orders in this browser: the draft and the table's order, kept in the
// store's public box under the station's guest keys ("dirty", "current_order_id",
// "order_history"). A reload, a locked phone or a second tab finds the same order: every
// change re-reads the box and runs under the box's lock.
import { BackendError, guestApi, OfflineError } from "../backend/guest_api";
import { businessDate, localIso, newSecret, newUuid } from "../util/ids";
import { asText, safeFloat } from "../util/money";
import { Box } from "../util/box";
import { applyBackendTotals, priceDraft } from "./pricing";
import { StoreContext } from "./store_context";
import { ensureOnlineFee, followPercentTip } from "./online_edits";
import { missesRequiredChoice } from "./editor_rules";
import { markRound } from "./submission";
import { joinTableOrder } from "./table_merge";
import { backendSentIds, quotable, Quote, readQuote, sentLinesDiffer } from "./quote";
import { deepCopy, detailsOf, isMap, JsonMap, listOf, mapOf } from "./types";
import { settledPayments, undonePayments } from "./settled";
import { tableCutoff, tableLookupMs } from "../first_reads";

export function createScanDraft(template: JsonMap, storeId: string, tableId: string | null, now: Date): JsonMap {
  const o = deepCopy(template);
  const stamp = localIso(now);
  Object.assign(o, {
    uuid: newUuid(), store_id: storeId, table_id: tableId, status: "cart", kind: "dinein", source: "scanorder",
    type: "instore", created_at: stamp, updated_at: stamp, service_time: stamp,
  });
  o.data = isMap(o.data) ? o.data : {};
  o.data.details = Array.isArray(o.data.details) ? o.data.details : [];
  o.data.customer = isMap(o.data.customer) ? o.data.customer : {};
  o.data.order = isMap(o.data.order) ? o.data.order : {};
  if (tableId) {
    o.data.order.table = tableId;
    o.data.order.table_id = tableId;
  }
  if (!isMap(o.ui_flags)) o.ui_flags = {};
  if (!isMap(o.tax_info)) o.tax_info = { tax: "0.000", online_sep: false, online_tax: null, liquor_tax: null };
  return o;
}

// The web order: the same draft for pickup, with the store's online fees and discount.
export function createWebDraft(template: JsonMap, storeId: string, now: Date, settings: JsonMap): JsonMap {
  const o = createScanDraft(template, storeId, null, now);
  Object.assign(o, { kind: "pickup", source: "onlineorder", type: "online" });
  ensureOnlineFee(o, settings);
  return o;
}

export class GuestOrderSession {
  dirty = new Map<string, JsonMap>();
  currentOrderId: string | null = null;
  tableId: string | null = null;
  history: JsonMap[] = [];
  // The table link's token (with the table it belongs to), each order's secret and the
  // backend's amount due, as the backend answered them.
  tableToken: { table: string; token: string } | null = null;
  // The counter link's token: the counter's dine-in orders carry it, as a table's carry its own.
  counterToken = "";
  orderSecrets: Record<string, string> = {};
  amountsDue: Record<string, string> = {};
  // The payment id of a card charge whose answer has not arrived, per order: kept before
  // the call and used again until an answer comes, so a lost reply is never a second charge.
  chargeAttempts: Record<string, string> = {};
  // The amount each open attempt was for: asked again under its id after a lost reply.
  chargeAttemptAmounts: Record<string, number> = {};
  // Orders holding an approved charge the backend has not taken yet: placed again, never
  // charged again.
  unplacedCharges: Record<string, string> = {};
  // Orders whose send found no connection: kept per order, so a reload still shows the
  // send as pending and sends it once the phone is back online.
  pendingSends: Record<string, boolean> = {};
  // The hosted-checkout records this browser opened, per order: at a table a checkout is
  // its opener's, so a round or a payment names only these, never another guest's.
  openedCheckouts: Record<string, string[]> = {};
  // The table's last order as the store left it (closed, or voided and refunded), told
  // until this browser's next round at that table is sent.
  closedNotice: ClosedNotice | null = null;
  // The backend's latest quote per order (in this page only), and whether the backend
  // quotes at all (unknown until it answers).
  quotes: Record<string, Quote> = {};
  quoteSupported: boolean | null = null;
  private quoteTimer: ReturnType<typeof setTimeout> | null = null;
  private quoteSeq = 0;
  // The backend's sent lines a quote last made the page read the table for.
  private lineReadFor: string | null = null;
  private listeners = new Set<() => void>();
  private readonly now: () => Date;
  // The table's order asked for as the page opens, beside the store's record; taken once
  // by `initializeOrderForTable` for the same table and token.
  private tableRead: { tableId: string; token: string; reply: Promise<unknown> } | null = null;
  // The table opened before the page's first draw; the page takes it once.
  private tableOpening: { tableId: string; run: Promise<JsonMap | null>; done: boolean } | null = null;

  constructor(readonly storeId: string, readonly box: Box, readonly ctx: StoreContext, now?: () => Date) {
    this.now = now ?? (() => new Date());
    box.onOtherTabChange(() => {
      const before = JSON.stringify(this.currentOrder());
      this.load();
      // Another tab changed this order: the quote held here is of the order before it.
      const now = this.currentOrder();
      if (now && JSON.stringify(now) !== before) {
        delete this.quotes[asText(now.uuid)];
        this.scheduleQuote();
      }
      this.notify();
    });
  }

  load(): void {
    this.dirty.clear();
    // An entry that does not read is skipped: one bad entry must not block the site.
    for (const text of listOf(this.box.get("dirty"))) {
      const o = readEntry(text);
      if (isMap(o) && asText(o.uuid)) this.dirty.set(asText(o.uuid), o);
    }
    const token = this.box.get("table_token");
    const tokenTable = this.box.get("table_token_table");
    this.tableToken = typeof token === "string" && typeof tokenTable === "string" ? { table: tokenTable, token } : null;
    this.counterToken = asText(this.box.get("counter_token"));
    this.orderSecrets = mapOf(this.box.get("order_secrets"));
    this.amountsDue = mapOf(this.box.get("amounts_due"));
    const id = this.box.get("current_order_id");
    this.currentOrderId = typeof id === "string" && id ? id : null;
    this.history = boundedHistory(listOf(this.box.get("order_history")).map(readEntry)
      .filter((o): o is JsonMap => isMap(o) && Object.keys(o).length > 0), this.now());
    this.chargeAttempts = mapOf(this.box.get("charge_attempts"));
    this.chargeAttemptAmounts = mapOf(this.box.get("charge_attempt_amounts"));
    this.unplacedCharges = mapOf(this.box.get("unplaced_charges"));
    this.pendingSends = mapOf(this.box.get("pending_sends"));
    this.closedNotice = readClosedNotice(this.box.get("closed_notice"));
    const opened = mapOf(this.box.get("opened_checkouts"));
    this.openedCheckouts = {};
    for (const [uuid, ids] of Object.entries(opened))
      if (Array.isArray(ids)) this.openedCheckouts[uuid] = ids.filter((id): id is string => typeof id === "string");
  }

  save(): void {
    this.box.put("dirty", [...this.dirty.values()].map((o) => JSON.stringify(o)));
    if (this.currentOrderId) this.box.put("current_order_id", this.currentOrderId);
    else this.box.delete("current_order_id");
    this.history = boundedHistory(this.history, this.now());
    this.box.put("order_history", this.history.map((o) => JSON.stringify(o)));
    this.box.put("charge_attempts", this.chargeAttempts);
    this.box.put("charge_attempt_amounts", this.chargeAttemptAmounts);
    this.box.put("unplaced_charges", this.unplacedCharges);
    this.box.put("pending_sends", this.pendingSends);
    this.box.put("opened_checkouts", this.openedCheckouts);
    if (this.closedNotice) this.box.put("closed_notice", this.closedNotice);
    else this.box.delete("closed_notice");
    if (this.tableToken) {
      this.box.put("table_token", this.tableToken.token);
      this.box.put("table_token_table", this.tableToken.table);
    }
    if (this.counterToken) this.box.put("counter_token", this.counterToken);
    this.box.put("order_secrets", this.orderSecrets);
    this.box.put("amounts_due", this.amountsDue);
  }

  // The table link's token; a link without one keeps the token this browser has.
  setTableToken(table: string, token: string): void {
    if (!table || !token) return;
    this.load();
    this.tableToken = { table, token };
    this.save();
  }

  tokenFor(tableId: unknown): string {
    const t = asText(tableId);
    return t && this.tableToken?.table === t ? this.tableToken.token : "";
  }

  // The counter link's token; a link without one keeps the token this browser has.
  setCounterToken(token: string): void {
    if (!token) return;
    this.load();
    this.counterToken = token;
    this.save();
  }

  // The token an order's rounds carry: its table's, or at the counter the counter link's.
  linkTokenOf(order: JsonMap | null | undefined): string {
    if (!order) return "";
    if (asText(order.table_id)) return this.tokenFor(order.table_id);
    return asText(order.source) === "scanorder" ? this.counterToken : "";
  }

  secretOf(uuid: string): string {
    return this.orderSecrets[uuid] ?? "";
  }

  // The order's secret, made here and kept before the round that places the order is sent:
  // a round sent again after its reply was lost carries the same one, and the backend
  // knows it as the placer's. Called under the box's lock.
  private placingSecret(uuid: string): string {
    const held = this.secretOf(uuid);
    if (held) return held;
    const made = newSecret();
    this.orderSecrets[uuid] = made;
    this.save();
    return made;
  }

  // The backend's amount due once every line of the order has been sent to it.
  backendAmountDue(order: JsonMap | null): number | null {
    if (!order || detailsOf(order).some((l) => l.submitted !== true)) return null;
    const due = this.amountsDue[asText(order.uuid)];
    return due === undefined ? null : safeFloat(due);
  }

  private takeReply(order: JsonMap, reply: unknown): void {
    if (!isMap(reply)) return;
    const uuid = asText(order.uuid);
    if (typeof reply.order_secret === "string" && reply.order_secret) this.orderSecrets[uuid] = reply.order_secret;
    if (typeof reply.amount_due === "string") this.amountsDue[uuid] = reply.amount_due;
    // The daily number is the backend's, given when the order is placed.
    if (typeof reply.daily_seq === "number" && reply.daily_seq > 0) order.daily_seq = Math.trunc(reply.daily_seq);
    applyBackendTotals(order, backendTotalsOf(reply));
    // A submit's reply carries the quote's figures too.
    const q = readQuote(reply);
    if (q) this.quotes[uuid] = q;
  }

  quoteFor(order: JsonMap | null): Quote | null {
    return order ? (this.quotes[asText(order.uuid)] ?? null) : null;
  }

  // A quote asked for shortly after the last edit: typing a tip or tapping "+" twice asks once.
  scheduleQuote(delayMs = 400): void {
    if (this.quoteTimer) clearTimeout(this.quoteTimer);
    this.quoteTimer = setTimeout(() => {
      this.quoteTimer = null;
      void this.quoteNow();
    }, delayMs);
  }

  // The backend's figures of the current order now; null when it does not quote (or
  // refuses, as for a guest not signed in yet): the device's estimate stands.
  async quoteNow(): Promise<Quote | null> {
    const o = this.currentOrder();
    if (!o || !detailsOf(o).length || this.quoteSupported === false || this.storeId === "demo") return null;
    // A line still missing a required choice would only be refused: the estimate stands.
    if (detailsOf(o).some((l) => l.submitted !== true && missesRequiredChoice(this.ctx.menu, l))) return null;
    if (!quotable(o)) return null;
    const ask = deepCopy(o);
    if (ask.status !== "submitted" && ask.status !== "pending_payment") ask.status = "submitted";
    const seq = ++this.quoteSeq;
    let reply: JsonMap | null;
    try {
      reply = await guestApi.quoteOnlineOrder(ask, this.linkTokenOf(o), this.secretOf(o.uuid));
    } catch {
      return null;
    }
    if (reply === null) {
      this.quoteSupported = false;
      return null;
    }
    this.quoteSupported = true;
    const q = readQuote(reply);
    // An answer to an older question does not replace a newer one's.
    if (!q || seq !== this.quoteSeq) return q;
    // The backend's table order holds other sent lines than shown: its lines are read
    // before its figures are drawn beside them (once for one set of lines).
    if (asText(o.table_id) && sentLinesDiffer(o, reply)) {
      const key = (backendSentIds(reply) ?? []).join(",");
      if (this.lineReadFor !== key) {
        this.lineReadFor = key;
        delete this.quotes[asText(o.uuid)];
        this.notify();
        void this.refreshTable();
        return q;
      }
    }
    this.quotes[asText(o.uuid)] = q;
    this.notify();
    return q;
  }

  subscribe(cb: () => void): () => void {
    this.listeners.add(cb);
    return () => this.listeners.delete(cb);
  }

  notify(): void {
    for (const cb of this.listeners) cb();
  }

  currentOrder(): JsonMap | null {
    return this.currentOrderId ? (this.dirty.get(this.currentOrderId) ?? null) : null;
  }

  snapshot(): JsonMap | null {
    const o = this.currentOrder();
    return o ? deepCopy(o) : null;
  }

  submittedItemCount(): number {
    return detailsOf(this.currentOrder()).filter((l) => l.submitted === true).length;
  }

  // The table's order (or the counter draft): the one held, else a new draft. Two tabs
  // asking at once get the same one.
  async ensureDraft(tableId: string | null): Promise<string | null> {
    return this.box.locked(async () => {
      this.load();
      this.tableId = tableId;
      const held = this.currentOrder();
      if (held && asText(held.source) !== "onlineorder" && (asText(held.table_id) || null) === (tableId || null))
        return asText(held.uuid);
      const template = this.ctx.orderTemplate;
      if (!template) return null;
      const draft = createScanDraft(template, this.storeId, tableId, this.now());
      this.dirty.set(draft.uuid, draft);
      this.currentOrderId = draft.uuid;
      this.save();
      this.notify();
      return draft.uuid as string;
    });
  }

  // The web order of this browser, made when there is none.
  async ensureWebDraft(): Promise<string | null> {
    return this.box.locked(async () => {
      this.load();
      const held = this.currentOrder();
      if (held && asText(held.source) === "onlineorder") return asText(held.uuid);
      const template = this.ctx.orderTemplate;
      if (!template) return null;
      const draft = createWebDraft(template, this.storeId, this.now(), this.ctx.settings);
      this.dirty.set(draft.uuid, draft);
      this.currentOrderId = draft.uuid;
      this.save();
      this.notify();
      return draft.uuid as string;
    });
  }

  // Places the web order. It stays current until the payment step or the receipt is
  // done with it.
  async submitOnlineOrder(withCreditPayment: boolean): Promise<boolean> {
    return this.box.locked(async () => {
      this.load();
      const held = this.currentOrder();
      if (!held) return false;
      const order = deepCopy(held);
      const date = businessDate(this.now(), this.ctx.getSetting("day_start", "04:00"));
      let mark = markRound(order, withCreditPayment, date, this.now(), true, this.openedCheckoutIds(order.uuid));
      // Placed before with nothing new (a hosted checkout left unpaid): placed again as it is.
      if (!mark && detailsOf(order).some((l) => l.submitted === true)) {
        mark = { flagged: [], addedPayment: null, removedPending: [],
                 before: { status: order.status, submitted_at: order.submitted_at, y_m_d: order.y_m_d, source: order.source, type: order.type } };
        order.status = withCreditPayment ? "pending_payment" : "submitted";
      }
      if (!mark) return false;
      if (mark.addedPayment) this.noteOpenedCheckout(order.uuid, mark.addedPayment);
      const info = this.ctx.storeInfo();
      if (info.name) order.data.store = info;
      let reply: JsonMap | null;
      try {
        reply = await guestApi.submitOnlineOrder(order, "", this.placingSecret(order.uuid));
      } catch (e) {
        throw asBackendError(e);
      }
      this.load();
      this.dirty.set(order.uuid, order);
      this.takeReply(order, reply);
      this.save();
      this.notify();
      return true;
    }).then((done) => {
      // After a charge the table's order is read again: its lines and what is left to pay.
      if (done && asText(this.currentOrder()?.table_id)) void this.refreshTable();
      return done;
    });
  }

  prefetchTable(tableId: string, token: string): void {
    if (!tableId || !token) return;
    // Asked even when this browser holds the table's order: other guests may have sent
    // rounds or paid since.
    const reply = guestApi.orderForTable(this.storeId, tableId, this.tableCutoff(), token);
    reply.catch(() => undefined);
    this.tableRead = { tableId, token, reply };
  }

  // Opens the table (its order found or a draft made) as soon as the store's record is
  // there, not after the page's first draw.
  openTableEarly(tableId: string, token: string): Promise<JsonMap | null> {
    this.setTableToken(tableId, token);
    const entry = { tableId, run: this.initializeOrderForTable(tableId), done: false };
    entry.run.then(() => (entry.done = true), () => (entry.done = true));
    this.tableOpening = entry;
    return entry.run;
  }

  openedEarly(tableId: string): boolean {
    return this.tableOpening?.tableId === tableId && this.tableOpening.done;
  }

  // The page's opening of its table: the early one when there was one.
  openTable(tableId: string): Promise<JsonMap | null> {
    const early = this.tableOpening;
    this.tableOpening = null;
    return early && early.tableId === tableId ? early.run : this.initializeOrderForTable(tableId);
  }

  // This browser's current order when it is the table's.
  private heldTableOrder(tableId: string): JsonMap | null {
    const held = this.currentOrder();
    return held && asText(held.table_id) === tableId ? held : null;
  }

  private tableCutoff(): string {
    return tableCutoff(this.now());
  }

  // The table's open order on the backend (within 3 hours), read each time the page
  // opens: its sent lines and payments are the backend's, joined with what only this
  // browser holds (its unsent lines, a charge on its way, its guest's details). Without
  // one, the held order of the table or a new draft.
  async initializeOrderForTable(tableId: string): Promise<JsonMap | null> {
    const early = this.tableRead;
    this.tableRead = null;
    const token = this.tokenFor(tableId);
    const joined = await this.readTable(tableId, early && early.tableId === tableId && early.token === token ? early.reply : null);
    if (joined) return joined;
    await this.leaveIfClosedAtStore(tableId);
    this.load();
    const held = this.heldTableOrder(tableId);
    if (held && detailsOf(held).length) {
      this.tableId = tableId;
      return held;
    }
    const id = await this.ensureDraft(tableId);
    return id ? this.currentOrder() : null;
  }

  // The table's order read again (the page shown again, the phone back online, a round
  // sent): null when the backend has none or does not answer; the held order stands then.
  async refreshTable(): Promise<JsonMap | null> {
    const o = this.currentOrder();
    const tableId = asText(o?.table_id) || this.tableId || "";
    if (!tableId) return null;
    const found = await this.readTable(tableId, null);
    if (found || !(await this.leaveIfClosedAtStore(tableId))) return found;
    return this.currentOrder();
  }

  // The held table order the backend no longer gives as the table's: when the store closed
  // or voided it, it is left (see leaveClosedOrder). True when it was.
  private async leaveIfClosedAtStore(tableId: string): Promise<boolean> {
    this.load();
    const held = this.heldTableOrder(tableId);
    if (!held || !detailsOf(held).some((l) => l.submitted === true) || this.hasUnplacedCharge(asText(held.uuid))) return false;
    const status = await this.closedStatusAtStore();
    if (!status) return false;
    await this.leaveClosedOrder(status);
    return true;
  }

  // The current order the store closed ("completed") or voided ("void") is left: it goes
  // to the history with its status, the page tells what became of it, and the lines this
  // guest had not sent yet start the table's next order instead of being dropped.
  async leaveClosedOrder(status: "completed" | "void"): Promise<void> {
    await this.box.locked(async () => {
      this.load();
      const held = this.currentOrder();
      if (!held) return;
      const uuid = asText(held.uuid);
      const tableId = asText(held.table_id);
      const unsent = detailsOf(held).filter((l) => l.submitted !== true);
      const left = deepCopy(held);
      left.data.details = detailsOf(held).filter((l) => l.submitted === true).map(deepCopy);
      left.status = status;
      this.history.unshift(left);
      this.dirty.delete(uuid);
      delete this.pendingSends[uuid];
      // A void gives back what was paid, whether or not this copy carries the void's marks yet.
      const paid = [...settledPayments(held), ...undonePayments(held)].reduce((sum, p) => sum + safeFloat(p.amount), 0);
      this.closedNotice = { table: tableId, uuid, number: typeof held.daily_seq === "number" ? held.daily_seq : null, status,
                            refunded: status === "void" ? Math.round(paid * 100) / 100 : 0 };
      this.currentOrderId = null;
      const template = this.ctx.orderTemplate;
      if (unsent.length && template) {
        const next = createScanDraft(template, this.storeId, tableId || null, this.now());
        next.data.details = unsent.map(deepCopy);
        if (isMap(held.data?.customer)) next.data.customer = deepCopy(held.data.customer);
        priceDraft(next);
        this.dirty.set(next.uuid, next);
        this.currentOrderId = next.uuid;
      }
      this.save();
    });
    this.notify();
  }

  // What the store made of the current order, once it no longer takes rounds: "void" or
  // "completed"; null while it is open or when the backend does not answer.
  async closedStatusAtStore(): Promise<"completed" | "void" | null> {
    if (!this.currentOrderId) return null;
    try {
      const status = await this.orderStatus();
      return status === "void" || status === "completed" ? status : null;
    } catch {
      return null;
    }
  }

  private async readTable(tableId: string, early: Promise<unknown> | null): Promise<JsonMap | null> {
    let found: JsonMap | null = null;
    try {
      const r = await (early ?? guestApi.orderForTable(this.storeId, tableId, this.tableCutoff(), this.tokenFor(tableId)));
      if (isMap(r) && isMap(r.data) && asText(r.uuid)) found = { ...r.data, uuid: asText(r.uuid) };
    } catch (e) {
      console.error("Error fetching existing order for table:", e);
    }
    if (!found) return null;
    // The table's order is another now: the held one the store closed or voided is left
    // first, so the page tells what became of it.
    const before = this.heldTableOrder(tableId);
    if (before && asText(before.uuid) !== found.uuid) await this.leaveIfClosedAtStore(tableId);
    const joined = await this.box.locked(async () => {
      this.load();
      const held = this.heldTableOrder(tableId);
      // An approved charge still to be placed keeps its own order: it is placed with it.
      if (held && asText(held.uuid) !== found!.uuid && this.hasUnplacedCharge(asText(held.uuid))) return null;
      const order = joinTableOrder(held, found!);
      priceDraft(order);
      if (held && asText(held.uuid) !== order.uuid) this.dirty.delete(asText(held.uuid));
      this.dirty.set(order.uuid, order);
      this.currentOrderId = order.uuid;
      this.tableId = tableId;
      this.save();
      return order;
    });
    if (!joined) return null;
    this.notify();
    // The amount due as the page opens: the backend's, once it holds every line.
    if (detailsOf(joined).some((l) => l.submitted === true)) void this.quoteNow();
    return joined;
  }

  // One change of the current order, repriced and kept. `keepQuote`: a change the
  // backend's figures do not depend on yet (a charge's record before it is placed).
  async edit<T>(fn: (order: JsonMap) => T, keepQuote = false): Promise<T | undefined> {
    return this.box.locked(async () => {
      this.load();
      const held = this.currentOrder();
      if (!held) return undefined;
      const copy = deepCopy(held);
      const result = fn(copy);
      priceDraft(copy);
      if (followPercentTip(copy)) priceDraft(copy);
      copy.local_rev = (Number(copy.local_rev) || 0) + 1;
      copy.synced = false;
      copy.updated_at = localIso(this.now());
      this.dirty.set(copy.uuid, copy);
      this.save();
      if (keepQuote) {
        this.notify();
        return result;
      }
      // The quote was of the order before this change: the estimate shows until the next one.
      delete this.quotes[asText(copy.uuid)];
      this.notify();
      this.scheduleQuote();
      return result;
    });
  }

  setCustomerInfo(info: { name?: string; custMsg?: string; phone?: string; email?: string }): void {
    const o = this.currentOrder();
    if (!o) return;
    o.data = mapOf(o.data);
    o.data.customer = mapOf(o.data.customer);
    if (info.name !== undefined) o.data.customer.name = info.name;
    if (info.custMsg !== undefined) o.data.customer.cust_msg = info.custMsg;
    if (info.phone !== undefined) o.data.customer.phone = info.phone;
    if (info.email !== undefined) o.data.customer.email = info.email;
    o.updated_at = localIso(this.now());
    this.save();
    this.notify();
  }

  // Sends the lines not yet sent (the whole order, as the stations want it). False when
  // nothing is new; a refusal throws with the backend's reason and changes nothing.
  // The lines are flagged on a copy; the held order is replaced only once the backend
  // has taken it, so a failed send leaves nothing stored as sent.
  async submitOrder(withCreditPayment: boolean): Promise<boolean> {
    let table = false;
    const sent = await this.box.locked(async () => {
      this.load();
      const held = this.currentOrder();
      if (!held) return false;
      const order = deepCopy(held);
      const hasTable = asText(order.table_id) !== "";
      const date = businessDate(this.now(), this.ctx.getSetting("day_start", "04:00"));
      const mark = markRound(order, withCreditPayment, date, this.now(), false, this.openedCheckoutIds(order.uuid));
      if (!mark) return false;
      if (mark.addedPayment) this.noteOpenedCheckout(order.uuid, mark.addedPayment);
      let reply: JsonMap | null;
      try {
        reply = await guestApi.submitOnlineOrder(order, this.linkTokenOf(order), this.placingSecret(order.uuid));
      } catch (e) {
        throw asBackendError(e);
      }
      // What another tab wrote meanwhile is read again before the sent order replaces its own.
      this.load();
      this.dirty.set(order.uuid, order);
      this.takeReply(order, reply);
      if (hasTable) {
        table = true;
        if (this.closedNotice?.table === asText(order.table_id)) this.closedNotice = null;
        this.save();
      } else {
        this.history.unshift(deepCopy(order));
        this.dirty.delete(order.uuid);
        this.currentOrderId = null;
        this.save();
      }
      this.notify();
      return true;
    });
    // The table's order as the backend merged it: other guests' rounds sent meanwhile too.
    if (table) void this.refreshTable();
    return sent;
  }

  // Sends the order again after its payment records changed.
  async persistOrderUpdate(): Promise<boolean> {
    return this.box.locked(async () => {
      this.load();
      const order = this.currentOrder();
      if (!order) return false;
      let reply: JsonMap | null;
      try {
        reply = await guestApi.submitOnlineOrder(order, this.linkTokenOf(order), this.placingSecret(order.uuid));
      } catch (e) {
        throw asBackendError(e);
      }
      this.takeReply(order, reply);
      this.save();
      this.notify();
      return true;
    }).then((done) => {
      // After a charge the table's order is read again: its lines and what is left to pay.
      if (done && asText(this.currentOrder()?.table_id)) void this.refreshTable();
      return done;
    });
  }

  private orderStatus(): Promise<string | null> {
    const o = this.currentOrder();
    const id = this.currentOrderId ?? "";
    return guestApi.orderStatus(id, this.linkTokenOf(o), this.secretOf(id));
  }

  // The hosted-checkout records this browser opened for the order.
  openedCheckoutIds(uuid: unknown): string[] {
    return this.openedCheckouts[asText(uuid)] ?? [];
  }

  // A record this browser adds is its own checkout: kept before the round that carries it
  // is sent, so a reload or a lost reply still knows it.
  noteOpenedCheckout(uuid: unknown, paymentId: string): void {
    const key = asText(uuid);
    if (!key || !paymentId) return;
    this.load();
    const held = this.openedCheckouts[key] ?? [];
    if (held.includes(paymentId)) return;
    this.openedCheckouts[key] = [...held, paymentId];
    // The orders of the last few visits are enough: the oldest go first.
    const keys = Object.keys(this.openedCheckouts);
    for (const old of keys.slice(0, Math.max(0, keys.length - historyLimit))) delete this.openedCheckouts[old];
    this.save();
  }

  // Whether the store still has the order open; a failed query counts as open.
  async isCurrentOrderOpen(): Promise<boolean> {
    return (await this.roundsState()) === "open";
  }

  // Whether the current order takes rounds ("open"; a failed query counts as open), or
  // what the store made of it: voided ("void"), else closed ("completed").
  async roundsState(): Promise<"open" | "completed" | "void"> {
    if (!this.currentOrderId) return "completed";
    try {
      const status = await this.orderStatus();
      if (openForRounds(status, this.currentOrder())) return "open";
      return status === "void" ? "void" : "completed";
    } catch (e) {
      console.error("Error checking order status:", e);
      return "open";
    }
  }


  // The current order is let go; one that holds an approved charge goes to the history
  // with it, never away.
  // The cart's Clear: the lines not sent yet go; the sent ones are the table's order and
  // stay with what was paid. An order with nothing sent is let go as a whole.
  async clearUnsentLines(): Promise<void> {
    if (!detailsOf(this.currentOrder()).some((l) => l.submitted === true)) {
      this.clearCurrentOrder();
      return;
    }
    await this.edit((o) => void (o.data.details = listOf(o.data.details).filter((l) => !isMap(l) || l.submitted === true)));
  }

  clearCurrentOrder(): void {
    this.load();
    const held = this.currentOrder();
    if (held && hasApprovedPayment(held)) this.history.unshift(deepCopy(held));
    if (this.currentOrderId) {
      this.dirty.delete(this.currentOrderId);
      delete this.pendingSends[this.currentOrderId];
    }
    this.currentOrderId = null;
    this.save();
    this.notify();
  }

  // The payment id of the order's unanswered charge, made and kept when there is none.
  chargeAttemptId(uuid: string, make: () => string): string {
    this.load();
    const held = this.chargeAttempts[uuid];
    if (held) return held;
    const id = make();
    this.chargeAttempts[uuid] = id;
    this.save();
    return id;
  }

  // The charge answered (approved or not): the next one is a new attempt.
  endChargeAttempt(uuid: string): void {
    this.load();
    if (!(uuid in this.chargeAttempts)) return;
    delete this.chargeAttempts[uuid];
    delete this.chargeAttemptAmounts[uuid];
    this.save();
  }

  // A charge of the order went out and its answer never came: the backend may hold it.
  openChargeAttempt(uuid: string): { id: string; amount: number } | null {
    const id = this.chargeAttempts[uuid];
    const amount = this.chargeAttemptAmounts[uuid];
    return id && typeof amount === "number" ? { id, amount } : null;
  }

  noteChargeAttemptAmount(uuid: string, amount: number): void {
    this.load();
    if (!(uuid in this.chargeAttempts)) return;
    this.chargeAttemptAmounts[uuid] = amount;
    this.save();
  }

  hasUnplacedCharge(uuid: string): boolean {
    return !!this.unplacedCharges[uuid];
  }

  // The payment id of the approved charge the order holds and is still to be placed with.
  unplacedChargeId(uuid: string): string {
    return this.unplacedCharges[uuid] ?? "";
  }

  // paymentId set: the order holds that approved charge and is still to be placed with
  // it; null: the backend took it (or the order went to the history).
  setUnplacedCharge(uuid: string, paymentId: string | null): void {
    this.load();
    if (paymentId) this.unplacedCharges[uuid] = paymentId;
    else delete this.unplacedCharges[uuid];
    this.save();
    this.notify();
  }

  hasPendingSend(uuid: string): boolean {
    return uuid !== "" && this.pendingSends[uuid] === true;
  }

  // A send that found no connection (true) or that went, or was refused (false).
  setPendingSend(uuid: string, pending: boolean): void {
    if (!uuid) return;
    this.load();
    if (pending === this.hasPendingSend(uuid)) return;
    if (pending) this.pendingSends[uuid] = true;
    else delete this.pendingSends[uuid];
    this.save();
    this.notify();
  }

  // Appends a payment record and marks the order paid; keeps it before anything else.
  async recordPayment(record: JsonMap, dailySeq: number | null): Promise<void> {
    await this.edit((o) => {
      o.data.pay = listOf(o.data.pay);
      o.data.pay.push(record);
      o.data.order = mapOf(o.data.order);
      o.data.order.pay_status = "paid";
      if (dailySeq !== null) o.daily_seq = dailySeq;
    }, true);
  }
}

export { tableLookupMs };
// The most orders the history keeps.
export const historyLimit = 50;

// A stored entry as text or as a value; null when it does not read.
function readEntry(t: unknown): unknown {
  if (typeof t !== "string") return t;
  try {
    return JSON.parse(t);
  } catch {
    return null;
  }
}

// Whether a table's guests still add rounds to the order: placed ("submitted"), or a
// table's order whose first round waits, held, for its checkout ("pending_payment" with a
// held line): another guest's round goes to the same order.
export function openForRounds(status: string | null, order: JsonMap | null): boolean {
  if (status === "submitted") return true;
  return status === "pending_payment" && asText(order?.table_id) !== ""
    && detailsOf(order).some((l) => l.hold_for === "payment" && asText(l.status).toUpperCase() === "HOLD");
}

export function hasApprovedPayment(order: JsonMap | null): boolean {
  return listOf(order?.data?.pay).some((p) => isMap(p) && String(p.status ?? "").toUpperCase() === "APPROVED");
}

// The table's last order as the store left it: its number, "completed" or "void", and
// what a void gave back.
export interface ClosedNotice {
  table: string;
  uuid: string;
  number: number | null;
  status: "completed" | "void";
  refunded: number;
}

function readClosedNotice(v: unknown): ClosedNotice | null {
  if (!isMap(v) || typeof v.uuid !== "string" || (v.status !== "completed" && v.status !== "void")) return null;
  return { table: asText(v.table), uuid: v.uuid, number: typeof v.number === "number" ? v.number : null, status: v.status,
           refunded: typeof v.refunded === "number" ? v.refunded : 0 };
}

// The newest orders first, at most historyLimit; a table order older than the table
// lookup's window is no longer the guest's to come back to.
export function boundedHistory(history: JsonMap[], now: Date): JsonMap[] {
  const oldest = now.getTime() - tableLookupMs;
  return history.filter((o) => {
    if (!asText(o.table_id)) return true;
    const at = Date.parse(asText(o.submitted_at) || asText(o.created_at));
    return Number.isNaN(at) || at >= oldest;
  }).slice(0, historyLimit);
}

export function asBackendError(e: unknown): BackendError {
  if (e instanceof BackendError) return e;
  if (e instanceof TypeError) return new OfflineError(String(e.message));
  return new BackendError(String((e as Error)?.message ?? e));
}

// Where the backend's reply carries the priced order's figures (none from a backend
// that does not price guest orders).
export function backendTotalsOf(reply: unknown): JsonMap | null {
  if (!isMap(reply)) return null;
  const out: JsonMap = {};
  if (typeof reply.grand_total === "string") out.grand_total = reply.grand_total;
  if (typeof reply.amount_due === "string") out.balance = out.remaining = reply.amount_due;
  return Object.keys(out).length ? out : null;
}
