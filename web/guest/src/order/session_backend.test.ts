// The session against the backend's answers: what a send passes and keeps, and a refusal.
import { beforeEach, describe, expect, it, vi } from "vitest";

const calls: { order: Record<string, unknown>; token: string; secret: string }[] = [];
const cutoffs: string[] = [];
const tableReads: string[] = [];
// The table's order the backend holds, or null.
let tableOrder: Record<string, unknown> | null = null;
let reply: unknown = null;
let refusal: string | null = null;
// The network fails the way fetch does.
let offline = false;
// The order's status as the backend stores it.
let storedStatus = "submitted";
// What the quote answers: a function of the order asked about, or null (no quote).
let quote: ((order: Record<string, unknown>) => unknown) | null = null;
const quoted: Record<string, unknown>[] = [];
const quoteTokens: string[] = [];
// Where each quote was asked (the counter, a table's id, the web) and the token it carried.
const quotedAt: { at: string; token: string }[] = [];

vi.mock("../backend/guest_api", () => {
  class BackendError extends Error {}
  class OfflineError extends BackendError {}
  return {
    BackendError, OfflineError,
    guestApi: {
      submitOnlineOrder: async (order: Record<string, unknown>, token: string, secret = "") => {
        calls.push({ order: JSON.parse(JSON.stringify(order)), token, secret });
        if (offline) throw new TypeError("Failed to fetch");
        if (refusal) throw new Error(refusal);
        return reply;
      },
      quoteOnlineOrder: async (order: Record<string, unknown>, token = "") => {
        quoted.push(JSON.parse(JSON.stringify(order)));
        quoteTokens.push(token);
        const o = order as { table_id?: unknown; source?: unknown };
        quotedAt.push({ at: o.source === "onlineorder" ? "web" : String(o.table_id ?? "") || "counter", token });
        return quote ? quote(order) : null;
      },
      orderStatus: async () => storedStatus,
      orderForTable: async (_s: string, table: string, cutoff: string, token: string) => {
        cutoffs.push(cutoff);
        tableReads.push(`${table}/${token}`);
        return tableOrder;
      },
    },
  };
});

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

async function oneLine(s: InstanceType<typeof GuestOrderSession>, table: string | null) {
  await s.ensureDraft(table);
  await s.edit((o) => insertFromMenu(o, menu, "c", "cola", 1, "dinein", new Date()));
}

describe("sending to the backend", () => {
  beforeEach(() => {
    calls.length = 0;
    cutoffs.length = 0;
    refusal = null;
    offline = false;
    reply = null;
    quote = null;
    quoted.length = 0;
  });

  // `secret` null: the one this browser made and sent with the round.
  const cases: { name: string; reply: unknown; due: number | null; secret: string | null }[] = [
    { name: "a backend that prices: its amount and the order's secret are kept",
      reply: { uuid: "x", status: "submitted", grand_total: "3.00", amount_due: "3.00", order_secret: "abc" }, due: 3, secret: "abc" },
    { name: "a backend that does not: the device's figures stay", reply: { uuid: "x", status: "submitted" }, due: null, secret: null },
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
    expect(again.secretOf(order.uuid)).toBe(c.secret ?? calls[0]!.secret);
    expect(calls[0]!.secret).toMatch(/^[0-9a-f]{64}$/);
    if (c.due !== null) expect(order.data.order.grand_total).toBe("3.00");
  });

  it("a token belongs to its table only", async () => {
    const { s } = session();
    s.setTableToken("T1", "tok1");
    expect([s.tokenFor("T1"), s.tokenFor("T2"), s.tokenFor(null)]).toEqual(["tok1", "", ""]);
    s.setTableToken("T2", "");
    expect(s.tokenFor("T1")).toBe("tok1");
  });

  it("the counter link's token goes with the counter's rounds and quotes, and with them only", async () => {
    reply = { uuid: "x", status: "submitted" };
    quote = () => quoteOf("2.75");
    const { s, storage } = session();
    s.setTableToken("T1", "tok1");
    s.setCounterToken("ctok");
    s.setCounterToken("");
    const again = session(storage).s;
    expect(again.counterToken).toBe("ctok");
    // At the counter, at a table and on the web.
    await oneLine(again, null);
    quoteTokens.length = 0;
    quotedAt.length = 0;
    await again.quoteNow();
    expect(await again.submitOrder(false)).toBe(true);
    await oneLine(again, "T1");
    expect(await again.submitOrder(false)).toBe(true);
    await again.ensureWebDraft();
    await again.edit((o) => insertFromMenu(o, menu, "c", "cola", 1, "pickup", new Date()));
    expect(await again.submitOnlineOrder(false)).toBe(true);
    // The counter's quote carries its token; a table's own quote, which its edit may have
    // asked by the time the test ends, carries the table's, never the counter's.
    expect(quotedAt[0]).toEqual({ at: "counter", token: "ctok" });
    const tokenAt: Record<string, string> = { counter: "ctok", T1: "tok1", web: "" };
    for (const q of quotedAt) expect(q.token, q.at).toBe(tokenAt[q.at]);
    expect(calls.map((c) => c.token)).toEqual(["ctok", "tok1", ""]);
  });

  // The order stored, its reply lost: the round sent again is the placer's by the same secret.
  it.each([
    { name: "a counter order", web: false },
    { name: "a web order", web: true },
  ])("$name sent again after a lost reply carries the same secret", async (c) => {
    const { s, storage } = session();
    if (c.web) {
      await s.ensureWebDraft();
      await s.edit((o) => insertFromMenu(o, menu, "c", "cola", 1, "pickup", new Date()));
    } else {
      s.setCounterToken("ctok");
      await oneLine(s, null);
    }
    const send = (view: InstanceType<typeof GuestOrderSession>) => (c.web ? view.submitOnlineOrder(false) : view.submitOrder(false));
    offline = true;
    await expect(send(s)).rejects.toThrow();
    offline = false;
    reply = { uuid: "x", status: "submitted" };
    // Sent again after a reload, from what the box kept.
    expect(await send(session(storage).s)).toBe(true);
    expect(calls).toHaveLength(2);
    expect(calls[0]!.secret).toMatch(/^[0-9a-f]{64}$/);
    expect(calls[1]!.secret).toBe(calls[0]!.secret);
    expect(calls[1]!.order.uuid).toBe(calls[0]!.order.uuid);
    // Another order has a secret of its own.
    const other = session().s;
    await other.ensureWebDraft();
    await other.edit((o) => insertFromMenu(o, menu, "c", "cola", 1, "pickup", new Date()));
    expect(await other.submitOnlineOrder(false)).toBe(true);
    expect(calls[2]!.secret).not.toBe(calls[0]!.secret);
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

  // Whatever way a send fails, neither this tab nor a reload finds a line marked sent.
  it.each([
    { name: "a refusal of a table round", web: false, fail: () => void (refusal = "the store is not taking orders now") },
    { name: "a lost connection on a table round", web: false, fail: () => void (offline = true) },
    { name: "a refusal of a web order", web: true, fail: () => void (refusal = "the store is not taking orders now") },
    { name: "a lost connection on a web order", web: true, fail: () => void (offline = true) },
  ])("$name leaves nothing stored as sent", async (c) => {
    const { s, storage } = session();
    if (c.web) {
      await s.ensureWebDraft();
      await s.edit((o) => insertFromMenu(o, menu, "c", "cola", 1, "pickup", new Date()));
    } else {
      await oneLine(s, "T1");
    }
    c.fail();
    await expect(c.web ? s.submitOnlineOrder(false) : s.submitOrder(false)).rejects.toThrow();
    for (const view of [s, session(storage).s]) {
      const o = view.currentOrder()!;
      expect(o.data.details.some((l: Record<string, unknown>) => l.submitted === true)).toBe(false);
      expect(o.status).toBe("cart");
    }
  });

  it("a lost connection reads as one, not as the exception's text", async () => {
    const { OfflineError } = await import("../backend/guest_api");
    const { s } = session();
    await oneLine(s, "T1");
    offline = true;
    await expect(s.submitOrder(false)).rejects.toBeInstanceOf(OfflineError);
  });

  it("the table's read started with the page is taken once, for the same table and token only", async () => {
    tableReads.length = 0;
    tableOrder = { uuid: "o-held", data: { uuid: "o-held", table_id: "T4", details: [{ id: "l1", qty: 1 }] } };
    const { s } = session();
    s.setTableToken("T4", "tok");
    s.prefetchTable("T4", "tok");
    expect((await s.initializeOrderForTable("T4"))?.uuid).toBe("o-held");
    expect(tableReads).toEqual(["T4/tok"]);
    // Taken: the next opening reads again.
    await s.initializeOrderForTable("T4");
    expect(tableReads).toEqual(["T4/tok", "T4/tok"]);
    // A read made with another token than the one the table now holds is not used.
    s.prefetchTable("T4", "old");
    await s.initializeOrderForTable("T4");
    expect(tableReads).toEqual(["T4/tok", "T4/tok", "T4/old", "T4/tok"]);
    tableOrder = null;
  });

  it("a table whose order this browser holds is read again as the page opens: the backend's lines, this browser's unsent one", async () => {
    tableReads.length = 0;
    const { s } = session();
    await oneLine(s, "T8");
    const mine = s.currentOrderId!;
    s.setTableToken("T8", "tok8");
    // Another guest's round and payment, as the backend holds the table's order.
    const shared = { details: [{ id: "other", name: "Tea", count: "2", unit_price: "3.50", submitted: true }],
                     pay: [{ id: "p-other", status: "APPROVED", amount: "7.00" }] };
    tableOrder = { uuid: mine, data: { table_id: "T8", data: shared } };
    s.prefetchTable("T8", "tok8");
    const opened = await s.openTableEarly("T8", "tok8");
    expect(tableReads).toEqual(["T8/tok8"]);
    expect(opened?.uuid).toBe(mine);
    const lines = (s.currentOrder()!.data.details as { id: string; submitted?: boolean }[]);
    expect(lines.map((l) => [l.id === "other" ? "other" : "mine", l.submitted === true])).toEqual([["other", true], ["mine", false]]);
    expect((s.currentOrder()!.data.pay as { id: string }[]).map((p) => p.id)).toEqual(["p-other"]);
    // Read again when asked (the page shown again): another round arrived meanwhile.
    shared.details.push({ id: "third", name: "Cola", count: "1", unit_price: "2.75", submitted: true });
    await s.refreshTable();
    expect((s.currentOrder()!.data.details as unknown[]).length).toBe(3);
    tableOrder = null;
  });

  it("a table opened before the page's first draw is the page's opening, once", async () => {
    tableReads.length = 0;
    const { s } = session();
    const early = s.openTableEarly("T6", "tok6");
    expect(s.openedEarly("T6")).toBe(false);
    const draft = await early;
    expect(s.openedEarly("T6")).toBe(true);
    expect(s.tokenFor("T6")).toBe("tok6");
    // The page takes the same opening: no second read, no second draft.
    expect(await s.openTable("T6")).toBe(draft);
    expect(tableReads).toEqual(["T6/tok6"]);
    expect(s.openedEarly("T6")).toBe(false);
    // Another table (or a second take) opens on its own.
    await s.openTable("T6");
    expect(tableReads).toEqual(["T6/tok6", "T6/tok6"]);
    expect(s.currentOrderId).toBe(draft?.uuid);
  });

  it("the table lookup's cutoff is an instant three hours back", async () => {
    const { s } = session();
    await s.initializeOrderForTable("T9");
    expect(cutoffs).toEqual([new Date(2026, 11, 19, 9, 0, 0).toISOString()]);
    expect(cutoffs[0]!.endsWith("Z")).toBe(true);
  });

  it("an order with an approved charge is kept in the history when let go", async () => {
    const { s, storage } = session();
    await oneLine(s, "T1");
    const id = s.currentOrderId!;
    await s.recordPayment({ id: "p1", status: "APPROVED", amount: "2.98", gateway: "magensa" }, null);
    s.clearCurrentOrder();
    const again = session(storage).s;
    expect(again.currentOrderId).toBeNull();
    expect(again.history.map((o) => o.uuid)).toContain(id);
    // A draft without a payment just goes.
    await oneLine(again, "T2");
    const draft = again.currentOrderId!;
    again.clearCurrentOrder();
    expect(session(storage).s.history.map((o) => o.uuid)).not.toContain(draft);
  });

  it("a charge attempt's payment id is the same until it is answered", () => {
    const { s, storage } = session();
    let made = 0;
    const make = () => `id${++made}`;
    expect(s.chargeAttemptId("o1", make)).toBe("id1");
    expect(session(storage).s.chargeAttemptId("o1", make)).toBe("id1");
    s.endChargeAttempt("o1");
    expect(session(storage).s.chargeAttemptId("o1", make)).toBe("id2");
  });

  const quoteOf = (due: string) => ({ uuid: "x", subtotal: due, discount: "0.00", fees: [], service_charge: "0.00", tax: "0.00",
                                      tip: "0.00", grand_total: due, paid: "0.00", amount_due: due });

  it("a quote is asked once after edits in a row, as a submit would send the order", async () => {
    const { s } = session();
    await s.ensureDraft("T1");
    s.setTableToken("T1", "tok1");
    quote = (o) => quoteOf((2.75 * (o.data as { details: unknown[] }).details.length).toFixed(2));
    for (let i = 0; i < 3; ++i) await s.edit((o) => insertFromMenu(o, menu, "c", "cola", 1, "dinein", new Date()));
    // Other tests' sessions ask about their own orders.
    const mine = () => quoted.filter((o) => o.uuid === s.currentOrderId);
    expect(mine()).toHaveLength(0);
    await new Promise((r) => setTimeout(r, 600));
    expect(mine()).toHaveLength(1);
    expect(mine()[0]!.status).toBe("submitted");
    expect(s.quoteFor(s.currentOrder())?.amountDue).toBe(8.25);
  });

  it("a line still missing a required choice is not quoted until it has it", async () => {
    const { s } = session();
    const withBurger = {
      menu: { ...menu.menu, c: { subs: ["cola", "burger"] },
              burger: { name: "Burger", prices: { unit_price: { price: "13.50" } }, modifier: { popup: { enable: true, data: ["done"] } } } },
      modifier: { done: { name: "Doneness", min: 1, max: 1, choose_one: true, subs: ["medium"] },
                  medium: { name: "Medium", prices: { unit_price: { price: "0.00" } } } },
    };
    s.ctx.record = { settings: {}, menu: { data: withBurger }, order_template: { data: { order: {}, details: [] } } };
    await s.ensureDraft("T1");
    quote = () => quoteOf("13.50");
    const lineId = await s.edit((o) => insertFromMenu(o, withBurger, "c", "burger", 1, "dinein", new Date()));
    const mine = () => quoted.filter((o) => o.uuid === s.currentOrderId);
    expect(await s.quoteNow()).toBeNull();
    expect(mine()).toHaveLength(0);
    await s.edit((o) => {
      const line = (o.data.details as Record<string, unknown>[]).find((l) => l.id === lineId)!;
      line.subs = [{ id: "medium", name: "Medium", kind: "MOD", count: "1" }];
    });
    expect((await s.quoteNow())?.amountDue).toBe(13.5);
    expect(mine()).toHaveLength(1);
  });

  it("a backend without the quote leaves the estimate and is not asked again", async () => {
    const { s } = session();
    await oneLine(s, "T1");
    expect(await s.quoteNow()).toBeNull();
    expect(s.quoteSupported).toBe(false);
    const asked = quoted.length;
    expect(await s.quoteNow()).toBeNull();
    expect(quoted.length).toBe(asked);
  });

  it("an answer to an older quote does not replace a newer one", async () => {
    const { s } = session();
    await oneLine(s, "T1");
    const answers: ((v: unknown) => void)[] = [];
    quote = () => new Promise((r) => answers.push(r));
    const older = s.quoteNow();
    const newer = s.quoteNow();
    answers[1]!(quoteOf("5.50"));
    await newer;
    answers[0]!(quoteOf("2.75"));
    await older;
    expect(s.quoteFor(s.currentOrder())?.amountDue).toBe(5.5);
  });
});

describe("a table's checkouts, each its guest's", () => {
  beforeEach(() => {
    calls.length = 0;
    refusal = null;
    offline = false;
    reply = { uuid: "x", status: "submitted" };
    quote = null;
    storedStatus = "submitted";
  });

  const pendingOf = (order: Record<string, unknown>) =>
    ((order.data as { pay?: { id: string; status: string }[] }).pay ?? []).filter((p) => p.status === "PENDING").map((p) => p.id);

  it("a card round beside another guest's open checkout sends one of its own, which a reload still knows as its own", async () => {
    const { s, storage } = session();
    s.setTableToken("T9", "tok9");
    await oneLine(s, "T9");
    const uuid = s.currentOrderId!;
    // Another guest's round waits, held, for their open checkout.
    tableOrder = { uuid, data: { table_id: "T9", status: "pending_payment", data: {
      details: [{ id: "theirs-line", name: "Tea", count: "1", unit_price: "3.50", submitted: true, status: "HOLD", hold_for: "payment", hold_payment: "theirs" }],
      pay: [{ id: "theirs", kind: "codepay_hosted", gateway: "codepay", status: "PENDING", amount: "3.79" }] } } };
    await s.refreshTable();
    tableOrder = null;
    expect(await s.submitOrder(true)).toBe(true);
    const sent = pendingOf(calls[0]!.order);
    expect(sent).toHaveLength(2);
    const mine = sent.find((id) => id !== "theirs")!;
    expect(s.openedCheckoutIds(uuid)).toEqual([mine]);

    // Reloaded, the next card round updates the guest's own checkout and adds none.
    const again = session(storage).s;
    expect(again.openedCheckoutIds(uuid)).toEqual([mine]);
    await again.edit((o) => insertFromMenu(o, menu, "c", "cola", 1, "dinein", new Date()));
    expect(await again.submitOrder(true)).toBe(true);
    expect(pendingOf(calls[1]!.order)).toEqual(pendingOf(calls[0]!.order));
  });

  // A table's order whose first round waits, held, for its checkout is still the table's
  // order: another guest's round goes to it.
  const open: { name: string; status: string; held: boolean; open: boolean }[] = [
    { name: "placed", status: "submitted", held: false, open: true },
    { name: "its first round held for a checkout", status: "pending_payment", held: true, open: true },
    { name: "waiting with no line held", status: "pending_payment", held: false, open: false },
    { name: "completed", status: "completed", held: false, open: false },
  ];
  it.each(open)("a table's order $name is open for rounds: $open", async (c) => {
    const { s } = session();
    s.setTableToken("T9", "tok9");
    await oneLine(s, "T9");
    const uuid = s.currentOrderId!;
    tableOrder = { uuid, data: { table_id: "T9", status: c.status, data: {
      details: [{ id: "l0", name: "Tea", count: "1", unit_price: "3.50", submitted: true,
                  ...(c.held ? { status: "HOLD", hold_for: "payment", hold_payment: "p1" } : { status: "PENDING" }) }],
      pay: [] } } };
    await s.refreshTable();
    tableOrder = null;
    storedStatus = c.status;
    expect(await s.isCurrentOrderOpen()).toBe(c.open);
  });
});

describe("a table order the store closed or voided", () => {
  beforeEach(() => {
    calls.length = 0;
    refusal = null;
    offline = false;
    reply = null;
    quote = null;
    tableOrder = null;
    storedStatus = "submitted";
  });

  // The guest sent a round and paid 12.50 for it, then built another (one line unsent);
  // the table's read finds no open order any more, and the order's own status says why.
  async function sentPaidAndOneMore(paid: Record<string, unknown>) {
    const { s, storage } = session();
    s.setTableToken("T9", "tok9");
    await oneLine(s, "T9");
    reply = { uuid: "x", status: "submitted", daily_seq: 100 };
    expect(await s.submitOrder(false)).toBe(true);
    await s.recordPayment({ id: "p1", status: "APPROVED", amount: "12.50", ...paid }, null);
    const first = s.currentOrderId!;
    await s.edit((o) => insertFromMenu(o, menu, "c", "cola", 2, "dinein", new Date()));
    return { s, storage, first };
  }

  const cases: { name: string; status: string; paid: Record<string, unknown>; refunded: number }[] = [
    { name: "closed: the next round starts a new order", status: "completed", paid: {}, refunded: 0 },
    { name: "voided: cancelled, with what it paid given back", status: "void", paid: {}, refunded: 12.5 },
    { name: "voided, its payment already marked void: still the amount it paid", status: "void", paid: { action: "VOID", voided: true }, refunded: 12.5 },
  ];
  it.each(cases)("$name; the unsent line goes to the new order", async (c) => {
    const { s, storage, first } = await sentPaidAndOneMore(c.paid);
    storedStatus = c.status;
    await s.refreshTable();
    const next = s.currentOrder()!;
    expect(next.uuid).not.toBe(first);
    expect(next.data.details.map((l: Record<string, unknown>) => [l.count, l.submitted === true])).toEqual([["2", false]]);
    expect(next.data.pay ?? []).toEqual([]);
    expect(s.history[0]!.uuid).toBe(first);
    expect(s.history[0]!.status).toBe(c.status);
    expect(s.closedNotice).toEqual({ table: "T9", uuid: first, number: 100, status: c.status, refunded: c.refunded });
    // A reload still knows it; the next round sent at the table ends the notice.
    const again = session(storage).s;
    expect(again.closedNotice?.uuid).toBe(first);
    storedStatus = "submitted";
    reply = { uuid: next.uuid, status: "submitted" };
    expect(await again.submitOrder(false)).toBe(true);
    expect(calls.at(-1)!.order.uuid).toBe(next.uuid);
    expect(again.closedNotice).toBeNull();
  });

  it("the table's order is the next party's: the voided one is told, the unsent line joins the new one", async () => {
    const { s, first } = await sentPaidAndOneMore({});
    storedStatus = "void";
    tableOrder = { uuid: "next-party", data: { table_id: "T9", status: "submitted", data: {
      details: [{ id: "theirs", name: "Tea", count: "1", unit_price: "3.50", submitted: true, status: "PENDING" }], pay: [] } } };
    await s.refreshTable();
    expect(s.currentOrderId).toBe("next-party");
    expect(s.currentOrder()!.data.details.map((l: Record<string, unknown>) => [l.id === "theirs", l.submitted === true]))
      .toEqual([[true, true], [false, false]]);
    expect(s.closedNotice).toMatchObject({ uuid: first, status: "void", refunded: 12.5 });
  });

  it("an order still open, or a status that cannot be read, is kept as it is", async () => {
    const { s, first } = await sentPaidAndOneMore({});
    await s.refreshTable();
    expect(s.currentOrderId).toBe(first);
    expect(s.closedNotice).toBeNull();
  });
});
