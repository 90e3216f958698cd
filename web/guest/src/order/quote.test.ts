import { describe, expect, it } from "vitest";
import { amountDueOf, feeTextKey, quotable, readQuote, sentLinesDiffer, shownFigures } from "./quote";

const reply = {
  uuid: "o1", lines: [], subtotal: "4.50", discount: "0.00", fees: [{ key: "online", name: "Online Fee", amount: "0.50" }, { key: "bag", name: "Bag", amount: "0.00" }],
  service_charge: "0.00", tax: "0.40", tip: "0.00", grand_total: "5.40", paid: "0.00", amount_due: "5.40",
};

describe("the backend's quote", () => {
  it.each([
    { name: "a whole quote", reply, due: 5.4 },
    { name: "a submit reply of an older backend (two figures only)", reply: { uuid: "o1", grand_total: "5.40", amount_due: "5.40" }, due: null },
    { name: "a figure that is no money", reply: { ...reply, tax: "abc" }, due: null },
    { name: "no map", reply: "5.40", due: null },
  ])("$name", ({ reply: r, due }) => {
    expect(readQuote(r)?.amountDue ?? null).toBe(due);
  });

  it("fee rows of no amount are not shown", () => {
    expect(readQuote(reply)!.fees).toEqual([{ key: "online", label: "Online Fee", amount: 0.5 }]);
  });

  it.each([
    { name: "a refusal naming the amount due", body: { success: false, error: "a price changed: please review your cart", amount_due: "4.90" }, due: 4.9 },
    { name: "a refusal without one", body: { success: false, error: "Payment failed" }, due: null },
  ])("$name", ({ body, due }) => {
    expect(amountDueOf(body)).toBe(due);
  });

  // The device's 9 % of 4.50 rounds to 0.41; the backend's figure is 0.40.
  const order = {
    uuid: "o1",
    data: { order: { sub_total: "4.50", tax: { total: "0.41" }, grand_total: "4.91", balance: "4.91" },
            pay: [{ status: "APPROVED", amount: "2.00" }] },
  };
  it.each([
    { name: "before the first quote: the device's figures, marked", quote: null, estimate: true, tax: 0.41, due: 4.91, grand: 4.91, paid: 2 },
    { name: "once quoted: the backend's figures", quote: readQuote({ ...reply, paid: "2.00", amount_due: "3.40" }), estimate: false, tax: 0.4, due: 3.4, grand: 5.4, paid: 2 },
  ])("$name", ({ quote, estimate, tax, due, grand, paid }) => {
    const f = shownFigures(quote, order);
    expect([f.estimate, f.tax, f.amountDue, f.grandTotal, f.paid]).toEqual([estimate, tax, due, grand, paid]);
  });
});

describe("the quote's lines against the cart's", () => {
  const held = { table_id: "t1", data: { details: [
    { id: "a", submitted: true }, { id: "n", kind: "NOTE", submitted: true }, { id: "new1" },
  ] } };
  it.each([
    { name: "the same sent lines", lines: [{ id: "a", new: false }, { id: "new1", new: true }], differ: false },
    { name: "another guest's round sent meanwhile", lines: [{ id: "a", new: false }, { id: "b", new: false }, { id: "new1", new: true }], differ: true },
    { name: "a sent line the staff removed", lines: [{ id: "new1", new: true }], differ: true },
    { name: "a reply without lines says nothing", lines: undefined, differ: false },
  ])("$name", ({ lines, differ }) => {
    expect(sentLinesDiffer(held, { ...reply, lines })).toBe(differ);
  });

  it("names fee rows by their kind in the guest's language, a store's own fee by its name", () => {
    expect(["delivery", "online", "cd", "service", "online_fee_0"].map(feeTextKey))
      .toEqual(["delivery_fee", "online_fee", "cash_discount", "guest_service_charge", null]);
    const device = shownFigures(null, { data: { order: { fee: { data: { delivery: { name: "Delivery Fee", amount: "3.50" } } }, cd_dollar: "0.40" } } });
    expect(device.fees.map((f) => f.key)).toEqual(["delivery", "cd"]);
  });
});

describe("a quote asked only when the backend can answer it", () => {
  const address = { addr1: "140 Oak Street", city: "Springfield", state: "CA" };
  it.each([
    { name: "a pickup", order: { kind: "pickup", data: {} }, ok: true },
    { name: "a delivery before its address is typed", order: { kind: "delivery", data: { customer: { addr1: "", city: "" } } }, ok: false },
    { name: "a delivery with its street only", order: { kind: "delivery", data: { customer: { addr1: "140 Oak Street" } } }, ok: false },
    { name: "a delivery with its address", order: { kind: "delivery", data: { customer: address } }, ok: true },
  ])("$name", ({ order, ok }) => expect(quotable(order)).toBe(ok));
});
