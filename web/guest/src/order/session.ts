// The guest's orders in this browser: the draft and the table's order, kept in the
// store's public box under the station's guest keys ("dirty", "current_order_id",
// "order_history"). A reload, a locked phone or a second tab finds the same order: every
// change re-reads the box and runs under the box's lock.
import { BackendError, guestApi } from "../backend/guest_api";
import { businessDate, localIso, newUuid } from "../util/ids";
import { asText } from "../util/money";
import { Box } from "../util/box";
import { applyBackendTotals, priceDraft } from "./pricing";
import { StoreContext } from "./store_context";
import { markRound, undoRound } from "./submission";
import { deepCopy, detailsOf, isMap, JsonMap, listOf, mapOf } from "./types";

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

export class GuestOrderSession {
  dirty = new Map<string, JsonMap>();
  currentOrderId: string | null = null;
  tableId: string | null = null;
  history: JsonMap[] = [];
  private listeners = new Set<() => void>();
  private readonly now: () => Date;

  constructor(readonly storeId: string, readonly box: Box, readonly ctx: StoreContext, now?: () => Date) {
    this.now = now ?? (() => new Date());
    box.onOtherTabChange(() => {
      this.load();
      this.notify();
    });
  }

  load(): void {
    this.dirty.clear();
    for (const text of listOf(this.box.get("dirty"))) {
      const o = typeof text === "string" ? JSON.parse(text) : text;
      if (isMap(o) && asText(o.uuid)) this.dirty.set(asText(o.uuid), o);
    }
    const id = this.box.get("current_order_id");
    this.currentOrderId = typeof id === "string" && id ? id : null;
    this.history = listOf(this.box.get("order_history"))
      .map((t) => {
        try {
          return typeof t === "string" ? JSON.parse(t) : t;
        } catch {
          return {};
        }
      })
      .filter((o) => isMap(o) && Object.keys(o).length > 0);
  }

  save(): void {
    this.box.put("dirty", [...this.dirty.values()].map((o) => JSON.stringify(o)));
    if (this.currentOrderId) this.box.put("current_order_id", this.currentOrderId);
    else this.box.delete("current_order_id");
    this.box.put("order_history", this.history.map((o) => JSON.stringify(o)));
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
      if (held && (asText(held.table_id) || null) === (tableId || null)) return asText(held.uuid);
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

  // The table's open order on the backend (within 3 hours), adopted when this browser
  // holds none of the table's own.
  async initializeOrderForTable(tableId: string): Promise<JsonMap | null> {
    this.load();
    const held = this.currentOrder();
    if (held && asText(held.table_id) === tableId && detailsOf(held).length > 0) {
      this.tableId = tableId;
      return held;
    }
    let found: JsonMap | null = null;
    try {
      const cutoff = localIso(new Date(this.now().getTime() - 3 * 3600 * 1000));
      const r = await guestApi.orderForTable(this.storeId, tableId, cutoff);
      if (isMap(r) && isMap(r.data) && asText(r.uuid)) found = { ...r.data, uuid: asText(r.uuid) };
    } catch (e) {
      console.error("Error fetching existing order for table:", e);
    }
    if (found) {
      await this.box.locked(async () => {
        this.load();
        this.dirty.set(found!.uuid, found!);
        this.currentOrderId = found!.uuid;
        this.tableId = tableId;
        this.save();
      });
      this.notify();
      return found;
    }
    const id = await this.ensureDraft(tableId);
    return id ? this.currentOrder() : null;
  }

  // One change of the current order, repriced and kept.
  async edit<T>(fn: (order: JsonMap) => T): Promise<T | undefined> {
    return this.box.locked(async () => {
      this.load();
      const held = this.currentOrder();
      if (!held) return undefined;
      const copy = deepCopy(held);
      const result = fn(copy);
      priceDraft(copy);
      copy.local_rev = (Number(copy.local_rev) || 0) + 1;
      copy.synced = false;
      copy.updated_at = localIso(this.now());
      this.dirty.set(copy.uuid, copy);
      this.save();
      this.notify();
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
  async submitOrder(withCreditPayment: boolean): Promise<boolean> {
    return this.box.locked(async () => {
      this.load();
      const order = this.currentOrder();
      if (!order) return false;
      const hasTable = asText(order.table_id) !== "";
      const date = businessDate(this.now(), this.ctx.getSetting("day_start", "04:00"));
      const mark = markRound(order, withCreditPayment, date, this.now(), false);
      if (!mark) return false;
      let reply: JsonMap | null;
      try {
        reply = await guestApi.submitOnlineOrder(order);
      } catch (e) {
        undoRound(order, mark);
        throw e instanceof BackendError ? e : new BackendError(String(e));
      }
      applyBackendTotals(order, backendTotalsOf(reply));
      if (hasTable) {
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
  }

  // Sends the order again after its payment records changed.
  async persistOrderUpdate(): Promise<boolean> {
    return this.box.locked(async () => {
      this.load();
      const order = this.currentOrder();
      if (!order) return false;
      const reply = await guestApi.submitOnlineOrder(order);
      applyBackendTotals(order, backendTotalsOf(reply));
      this.save();
      this.notify();
      return true;
    });
  }

  // Whether the store still has the order open; a failed query counts as open.
  async isCurrentOrderOpen(): Promise<boolean> {
    if (!this.currentOrderId) return false;
    try {
      return (await guestApi.orderStatus(this.currentOrderId)) === "submitted";
    } catch (e) {
      console.error("Error checking order status:", e);
      return true;
    }
  }

  // The store has completed or voided the order (a failed query does not say so).
  async isClosedAtStore(): Promise<boolean> {
    if (!this.currentOrderId) return false;
    try {
      const status = await guestApi.orderStatus(this.currentOrderId);
      return status === "completed" || status === "void";
    } catch {
      return false;
    }
  }

  clearCurrentOrder(): void {
    this.load();
    if (this.currentOrderId) this.dirty.delete(this.currentOrderId);
    this.currentOrderId = null;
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
    });
  }
}

// Where the backend's reply carries the priced order's figures (none from a backend
// that does not price guest orders).
export function backendTotalsOf(reply: unknown): JsonMap | null {
  if (!isMap(reply)) return null;
  const t = reply.totals ?? reply.order_totals ?? (isMap(reply.data) ? reply.data?.data?.order : undefined);
  return isMap(t) ? t : null;
}
