import { describe, expect, it } from "vitest";
import { Box, memoryStorage } from "../util/box";
import { insertFromMenu } from "./order_edits";
import { GuestOrderSession } from "./session";
import { StoreContext } from "./store_context";
import type { JsonMap } from "./types";

const record: JsonMap = {
  settings: { store_name: "Demo" },
  menu: { data: { menu: { POS: { subs: ["g"] }, g: { subs: ["c"] }, c: { subs: ["cola"] }, cola: { name: "Cola", prices: { unit_price: { price: "2.75" } } } } } },
  order_template: { version: 1, data: { order: {}, details: [], customer: {}, pay: [] } },
};

function session(storage = memoryStorage()) {
  const box = new Box("store_s1_public", storage);
  box.put("online_settings", record);
  const ctx = new StoreContext("s1", box);
  const s = new GuestOrderSession("s1", box, ctx, () => new Date(2026, 11, 19, 12, 0, 0));
  s.load();
  return { s, storage, box };
}

describe("storage restore", () => {
  it("a reload finds the draft, its lines and the figures", async () => {
    const { s, storage } = session();
    const id = await s.ensureDraft("T1");
    await s.edit((o) => insertFromMenu(o, record.menu.data, "c", "cola", 2, "dinein", new Date()));
    const again = session(storage).s;
    expect(again.currentOrderId).toBe(id);
    const o = again.currentOrder()!;
    expect(o.table_id).toBe("T1");
    expect(o.data.details).toHaveLength(1);
    expect(o.data.order.grand_total).toBe("5.50");
  });

  const cases: { name: string; setup: (b: Box) => void; current: string | null; dirty: number; history: number }[] = [
    { name: "an empty box", setup: () => {}, current: null, dirty: 0, history: 0 },
    { name: "a current id whose order is held", setup: (b) => { b.put("dirty", [JSON.stringify({ uuid: "a" })]); b.put("current_order_id", "a"); }, current: "a", dirty: 1, history: 0 },
    { name: "a history entry that does not read is dropped",
      setup: (b) => b.put("order_history", ["{not json", JSON.stringify({ uuid: "h" }), JSON.stringify({})]), current: null, dirty: 0, history: 1 },
    { name: "an order without uuid is not kept", setup: (b) => b.put("dirty", [JSON.stringify({ status: "cart" })]), current: null, dirty: 0, history: 0 },
    { name: "an order entry that does not read is skipped, the others kept",
      setup: (b) => { b.put("dirty", ["{broken", JSON.stringify({ uuid: "a" })]); b.put("current_order_id", "a"); }, current: "a", dirty: 1, history: 0 },
    { name: "a table order older than the lookup window leaves the history, a web order stays",
      setup: (b) => b.put("order_history", [JSON.stringify({ uuid: "t", table_id: "T1", submitted_at: "2026-12-19T08:59:00.000" }),
                                             JSON.stringify({ uuid: "t2", table_id: "T1", submitted_at: "2026-12-19T09:30:00.000" }),
                                             JSON.stringify({ uuid: "w", submitted_at: "2026-12-01T08:00:00.000" })]),
      current: null, dirty: 0, history: 2 },
    { name: "the history keeps the newest 50",
      setup: (b) => b.put("order_history", Array.from({ length: 60 }, (_, i) => JSON.stringify({ uuid: `h${i}` }))), current: null, dirty: 0, history: 50 },
  ];
  it.each(cases)("$name", (c) => {
    const storage = memoryStorage();
    c.setup(new Box("store_s1_public", storage));
    const { s } = session(storage);
    expect(s.currentOrderId).toBe(c.current);
    expect(s.dirty.size).toBe(c.dirty);
    expect(s.history).toHaveLength(c.history);
  });

  it("two callers at once make one draft", async () => {
    const { s, storage } = session();
    const other = session(storage).s;
    const [a, b] = await Promise.all([s.ensureDraft("T1"), other.ensureDraft("T1")]);
    expect(a).toBe(b);
    expect(session(storage).s.dirty.size).toBe(1);
  });

  it("another table starts its own draft and leaves the first one kept", async () => {
    const { s, storage } = session();
    const a = await s.ensureDraft("T1");
    const b = await s.ensureDraft("T2");
    expect(b).not.toBe(a);
    expect(session(storage).s.dirty.size).toBe(2);
  });
});

describe("the two guest pages share one box", () => {
  it("a table draft and the web order stay apart", async () => {
    const { s } = session();
    const web = await s.ensureWebDraft();
    const counter = await s.ensureDraft(null);
    expect(counter).not.toBe(web);
    expect(s.currentOrder()!.source).toBe("scanorder");
    const again = await s.ensureWebDraft();
    expect(again).not.toBe(counter);
    expect(s.currentOrder()!.source).toBe("onlineorder");
  });
});
