import { describe, expect, it } from "vitest";
import { ensureOnlineFee } from "./online_edits";
import { priceDraft, ticketFigures } from "./pricing";
import type { JsonMap } from "./types";

function order(fee: JsonMap): JsonMap {
  return {
    data: {
      details: [{ id: "l1", count: 2, unit_price: "5.00", tax: 0 }],
      order: { fee: { data: { f: fee } } },
    },
  };
}

describe("fee rows as the backend reads them", () => {
  it.each([
    { name: "a % fee is a fraction of the subtotal", fee: { name: "Service", kind: "%", value: "0.1" }, amount: "1.00", total: 11 },
    { name: "a $ fee is its value", fee: { name: "Bag", kind: "$", value: "0.25" }, amount: "0.25", total: 10.25 },
    { name: "a fee with no number adds nothing", fee: { name: "Odd", kind: "%", value: "x" }, amount: "0.00", total: 10 },
  ])("$name", ({ fee, amount, total }) => {
    const o = order(fee);
    priceDraft(o);
    expect(o.data.order.fee.data.f.amount).toBe(amount);
    expect(ticketFigures(o).amountDue).toBeCloseTo(total, 2);
  });
});

describe("an online fee as the store publishes it", () => {
  it.each([
    { name: "a published 3 % of 43.90", fee: { name: "Service Fee", value: "3", type: "%", active: true }, amount: "1.32" },
    { name: "a published 0.50 fixed fee", fee: { name: "Bag", value: "0.50", type: "$", active: true }, amount: "0.50" },
  ])("$name", ({ fee, amount }) => {
    const o: JsonMap = { data: { details: [{ id: "l1", count: 1, unit_price: "43.90", tax: 0 }], order: {} } };
    ensureOnlineFee(o, { online_fees: [fee] });
    priceDraft(o);
    expect(o.data.order.fee.data.online_fee_0.amount).toBe(amount);
  });
});
