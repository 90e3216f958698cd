// The session against the backend's answers: what a send passes and keeps, and a refusal.
import { beforeEach, describe, expect, it, vi } from "vitest";

const calls: { order: Record<string, unknown>; token: string }[] = [];
let reply: unknown = null;
let refusal: string | null = null;

vi.mock("../backend/guest_api", () => ({
  BackendError: class BackendError extends Error {},
  guestApi: {
    submitOnlineOrder: async (order: Record<string, unknown>, token: string) => {
      calls.push({ order: JSON.parse(JSON.stringify(order)), token });
      if (refusal) throw new Error(refusal);
      return reply;
    },
    orderStatus: async () => "submitted",
    orderForTable: async () => null,
  },
}));

const { Box, memoryStorage } = await import("../util/box");
const { insertFromMenu } = await import("./order_edits");
const { GuestOrderSession } = await import("./session");
const { StoreContext } = await import("./store_context");

const menu = { menu: { POS: { subs: ["g"] }, g: { subs: ["c"] }, c: { subs: ["cola"] }, cola: { name: "Cola", prices: { unit_price: { price: "2.75" } } } } };

function session(storage = memoryStorage()) {
  const box = new Box("store_s1_public", storage);
  box.put("online_settings", { settings: {}, menu: { data: menu }, order_template: { data: { order: {}, details: [] } } });
  const s = new GuestOrderSession("s1", box, new StoreContext("s1", box), () => new Date(2026, 11, 19, 12, 0, 0));
  s.load();
  return { s, storage };
}

async function oneLine(s: InstanceType<typeof GuestOrderSession>, table: string) {
  await s.ensureDraft(table);
  await s.edit((o) => insertFromMenu(o, menu, "c", "cola", 1, "dinein", new Date()));
}

describe("sending to the backend", () => {
  beforeEach(() => {
    calls.length = 0;
    refusal = null;
    reply = null;
  });

  const cases: { name: string; reply: unknown; due: number | null; secret: string }[] = [
    { name: "a backend that prices: its amount and the order's secret are kept",
      reply: { uuid: "x", status: "submitted", grand_total: "3.00", amount_due: "3.00", order_secret: "abc" }, due: 3, secret: "abc" },
    { name: "a backend that does not: the device's figures stay", reply: { uuid: "x", status: "submitted" }, due: null, secret: "" },
  ];
  it.each(cases)("$name", async (c) => {
    reply = c.reply;
    const { s, storage } = session();
    s.setTableToken("T1", "tok1");
    await oneLine(s, "T1");
    expect(await s.submitOrder(false)).toBe(true);
    expect(calls[0]!.token).toBe("tok1");
    const again = session(storage).s;
    const order = again.currentOrder()!;
    expect(again.backendAmountDue(order)).toBe(c.due);
    expect(again.secretOf(order.uuid)).toBe(c.secret);
    if (c.due !== null) expect(order.data.order.grand_total).toBe("3.00");
  });

  it("a token belongs to its table only", async () => {
    const { s } = session();
    s.setTableToken("T1", "tok1");
    expect([s.tokenFor("T1"), s.tokenFor("T2"), s.tokenFor(null)]).toEqual(["tok1", "", ""]);
    s.setTableToken("T2", "");
    expect(s.tokenFor("T1")).toBe("tok1");
  });

  it("a refusal changes nothing and a retry sends the same line once", async () => {
    const { s } = session();
    await oneLine(s, "T1");
    refusal = "a price changed: please review your cart";
    await expect(s.submitOrder(false)).rejects.toThrow("a price changed");
    expect(s.currentOrder()!.data.details[0].submitted).toBeUndefined();
    expect(s.submittedItemCount()).toBe(0);
    refusal = null;
    reply = { uuid: "x", status: "submitted", amount_due: "2.75" };
    expect(await s.submitOrder(false)).toBe(true);
    expect(calls).toHaveLength(2);
    expect(calls[1]!.order.status).toBe("submitted");
    expect(s.submittedItemCount()).toBe(1);
    // A new line makes the amount the device's again until it is sent.
    await s.edit((o) => insertFromMenu(o, menu, "c", "cola", 1, "dinein", new Date()));
    expect(s.backendAmountDue(s.currentOrder())).toBeNull();
  });
});
