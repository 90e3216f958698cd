import { describe, expect, it } from "vitest";
import type { ShownFigures } from "./quote";
import { sendingFigures } from "./sending_figures";

const figures = (estimate: boolean, paid: number, amountDue: number): ShownFigures => ({
  estimate, subTotal: 24.7, discount: 0, fees: [], serviceCharge: 0, tax: 2.04, tip: 0, grandTotal: 26.74, paid, amountDue,
});
// 19.70 placed before by another guest, 7.04 approved here and on its way.
const order = { uuid: "o1", data: { pay: [{ id: "earlier", status: "APPROVED", amount: "19.70" }, { id: "held", status: "APPROVED", amount: "7.04" }] } };

describe("the figures while a charge is on its way", () => {
  const cases: { name: string; f: ShownFigures; backendDue: number | null; paid: number; due: number }[] = [
    { name: "a quote that does not count the approval yet", f: figures(false, 19.7, 7.04), backendDue: 7.04, paid: 19.7, due: 0 },
    { name: "a quote that counts the approval against the due", f: figures(false, 26.74, 0), backendDue: 7.04, paid: 19.7, due: 0 },
    { name: "the device's estimate with the backend's due from before", f: figures(true, 26.74, 0), backendDue: 7.04, paid: 19.7, due: 0 },
    { name: "the device's estimate alone", f: figures(true, 26.74, 0), backendDue: null, paid: 19.7, due: 0 },
  ];
  it.each(cases)("$name: no paid row for it, the due less it", (c) => {
    const shown = sendingFigures(c.f, order, "held", c.backendDue);
    expect([shown.paid, shown.amountDue]).toEqual([c.paid, c.due]);
  });
  it("no charge on its way: the figures as they are", () => {
    const f = figures(false, 19.7, 7.04);
    expect(sendingFigures(f, order, "", 7.04)).toBe(f);
    expect(sendingFigures(f, order, "unknown", 7.04)).toBe(f);
  });
});
