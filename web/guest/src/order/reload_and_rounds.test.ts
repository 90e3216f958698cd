// What holds across a reload and between guests at one table: a send made without a
// connection is still pending after a reload, a percentage tip follows the subtotal, and
// the cart's pay options follow what is left to pay, not who paid before.
import { describe, expect, it } from "vitest";
import { Box, memoryStorage } from "../util/box";
import { changeDetailQty, insertFromMenu } from "./order_edits";
import { setOnlineOrderTip } from "./online_edits";
import { cartPayOptions } from "./pay_options";
import { ticketFigures } from "./pricing";
import { readQuote, shownFigures } from "./quote";
import { GuestOrderSession } from "./session";
import { StoreContext } from "./store_context";
import type { JsonMap } from "./types";

const menu: JsonMap = { menu: { POS: { subs: ["g"] }, g: { subs: ["c"] }, c: { subs: ["cola", "edamame"] },
                                cola: { name: "Cola", prices: { unit_price: { price: "2.75" } } },
                                edamame: { name: "Edamame", prices: { unit_price: { price: "4.60" } } } } };
const record: JsonMap = { settings: { store_name: "Demo" }, menu: { data: menu },
                          order_template: { version: 1, data: { order: {}, details: [], customer: {}, pay: [] } } };

function open(storage = memoryStorage()) {
  const box = new Box("store_s1_public", storage);
  box.put("online_settings", record);
  const s = new GuestOrderSession("s1", box, new StoreContext("s1", box), () => new Date(2026, 11, 19, 12, 0, 0));
  s.load();
  return { s, storage };
}

describe("a pending send", () => {
  it("is kept per order across a reload, and let go once sent or cleared", async () => {
    const { s, storage } = open();
    const id = (await s.ensureDraft("T1"))!;
    await s.edit((o) => insertFromMenu(o, menu, "c", "cola", 1, "dinein", new Date()));
    s.setPendingSend(id, true);
    const reloaded = open(storage).s;
    expect(reloaded.hasPendingSend(id)).toBe(true);
    expect(reloaded.hasPendingSend("another-order")).toBe(false);
    reloaded.setPendingSend(id, false);
    expect(open(storage).s.hasPendingSend(id)).toBe(false);
    reloaded.setPendingSend(id, true);
    reloaded.clearCurrentOrder();
    expect(open(storage).s.hasPendingSend(id)).toBe(false);
  });
});

describe("a percentage tip", () => {
  it("follows the subtotal on every change of the lines; an amount stays as typed", async () => {
    const { s } = open();
    await s.ensureWebDraft();
    const line = await s.edit((o) => insertFromMenu(o, menu, "c", "cola", 2, "pickup", new Date()));
    await s.edit((o) => setOnlineOrderTip(o, "0.82", 15));
    expect(ticketFigures(s.currentOrder()).tip).toBeCloseTo(0.82, 2);
    // The row's tip, the summary's and the one sent are the same after a quantity change.
    await s.edit((o) => changeDetailQty(o, line!, 2));
    const o = s.currentOrder()!;
    expect(ticketFigures(o).subTotal).toBeCloseTo(11, 2);
    expect(o.data.order.grat.data.tip.amount).toBe("1.65");
    expect(ticketFigures(o).tip).toBeCloseTo(1.65, 2);
    await s.edit((x) => setOnlineOrderTip(x, "2.00"));
    await s.edit((x) => changeDetailQty(x, line!, -1));
    expect(s.currentOrder()!.data.order.grat.data.tip.amount).toBe("2.00");
  });
});

// The order as the table's phones hold it: every line sent, and what the backend said.
function tableOrder(lines: Array<[string, number]>, paid: string[]): JsonMap {
  const details = lines.map(([item, count], i) => ({ id: `l${i}`, item_id: item, name: item, count: String(count), qty: count,
                                                    unit_price: item === "cola" ? "2.75" : "4.60",
                                                    sub_total: (count * (item === "cola" ? 2.75 : 4.6)).toFixed(2), submitted: true }));
  return { uuid: "o1", table_id: "T1", data: { details, order: {},
           pay: paid.map((amount, i) => ({ id: `p${i}`, status: "APPROVED", amount, total: amount })) } };
}

function quoted(grand: string, paid: string, due: string) {
  return readQuote({ uuid: "o1", subtotal: grand, discount: "0.00", service_charge: "0.00", tax: "0.00", tip: "0.00",
                     grand_total: grand, paid, amount_due: due, fees: [] });
}

describe("the cart's pay options", () => {
  const cases: Array<{ name: string; order: JsonMap; quote: ReturnType<typeof quoted>; held?: boolean;
                       want: { paid: boolean; sendingPayment: boolean; payCard: boolean; payCounter: boolean }; due?: number }> = [
    { name: "nothing paid: pay by card or at the counter", order: tableOrder([["cola", 1]], []), quote: quoted("2.75", "0.00", "2.75"),
      want: { paid: false, sendingPayment: false, payCard: true, payCounter: true }, due: 2.75 },
    { name: "paid in full: Paid", order: tableOrder([["cola", 1]], ["2.75"]), quote: quoted("2.75", "2.75", "0.00"),
      want: { paid: true, sendingPayment: false, payCard: false, payCounter: false } },
    { name: "part paid with a later round: the round's amount is offered to pay", order: tableOrder([["cola", 1], ["edamame", 1]], ["2.75"]),
      quote: quoted("7.35", "2.75", "4.60"), want: { paid: false, sendingPayment: false, payCard: true, payCounter: true }, due: 4.6 },
    { name: "an approved charge not yet taken by the backend: sending, never Paid", order: tableOrder([["cola", 1]], ["2.75"]),
      quote: null, held: true, want: { paid: false, sendingPayment: true, payCard: false, payCounter: false } },
  ];
  it.each(cases)("$name", ({ order, quote, held, want, due }) => {
    const f = shownFigures(quote, order);
    expect(cartPayOptions({ lineCount: 2, newCount: 0, heldCharge: held === true, amountDue: f.amountDue, cardReady: true, cashPay: true }))
      .toEqual(want);
    if (due !== undefined) expect(f.amountDue).toBeCloseTo(due, 2);
  });

  it("offers nothing while a line is still to send, and only the ways the store takes", () => {
    const base = { lineCount: 2, heldCharge: false, amountDue: 4.6, cardReady: true, cashPay: true };
    expect(cartPayOptions({ ...base, newCount: 1 })).toEqual({ paid: false, sendingPayment: false, payCard: false, payCounter: false });
    expect(cartPayOptions({ ...base, newCount: 0, cardReady: false })).toEqual({ paid: false, sendingPayment: false, payCard: false, payCounter: true });
    expect(cartPayOptions({ ...base, lineCount: 0, newCount: 0 }).paid).toBe(false);
  });
});
