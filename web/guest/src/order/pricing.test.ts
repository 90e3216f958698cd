import { describe, expect, it } from "vitest";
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
