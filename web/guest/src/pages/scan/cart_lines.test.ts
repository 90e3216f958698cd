import { describe, expect, it } from "vitest";
import { heldNote, itemCount, linePrice, modifierChipText, modifierPriceText, shownLines, sizeChipText, sizeChoices } from "./cart_lines";
import { lineQty } from "../../order/types";

describe("cart lines", () => {
  it("leaves out notes and separators in any case and parts new from sent", () => {
    const order = { data: { details: [
      { id: "a", kind: "ITEM", submitted: true }, { id: "n", kind: "note" }, { id: "s", kind: "Separator" },
      { id: "b" }, { id: "c", submitted: "true" },
    ] } };
    const { fresh, sent } = shownLines(order);
    expect(fresh.map((l) => l.id)).toEqual(["b", "c"]);
    expect(sent.map((l) => l.id)).toEqual(["a"]);
  });

  it("shows the quantity and price of malformed lines as the cart does", () => {
    const cases: Array<[unknown, number]> = [[0, 1], ["-2", 1], [2.7, 2], ["2.7", 1], [undefined, 1], ["3", 3]];
    for (const [count, want] of cases) expect(lineQty({ count }), String(count)).toBe(want);
    expect(linePrice({ sub_total: "0.00", unit_price: 3.5, count: 2 })).toBeCloseTo(7);
    expect(linePrice({ sub_total: "9.25", unit_price: 3.5, count: 2 })).toBeCloseTo(9.25);
  });

  it("labels modifier chips with count, name and price", () => {
    const cases: Array<[Record<string, unknown>, boolean, string]> = [
      [{ count: 2, node: { name: "Bacon", price: 1.5 } }, false, "(2) Bacon +$1.50"],
      [{ name: "Onion", lan2: "洋葱", node: { price_v: "-0.5" } }, true, "洋葱 $-0.50"],
      [{ node: { name: "", lan2: "" } }, false, "Modifier"],
      [{ name: "Salt", count: "x", price: 0 }, false, "Salt"],
    ];
    for (const [entry, lan2, want] of cases) expect(modifierChipText(entry, lan2, "Modifier")).toBe(want);
    expect(modifierPriceText({ price: 2 })).toBe("+$2.00");
  });

  it("offers size chips only for two or more sizes, named in the page's language", () => {
    const line = { has_sub_prices: true, base_name: "Soda", base_lan2: "汽水", sub_prices: [{ id: "s", size: "Small", lan2: "小", price: 2 }, { id: "l", size: "Large", price: 2.5 }] };
    expect(sizeChoices(line)).toHaveLength(2);
    expect(sizeChoices({ ...line, has_sub_prices: "true" })).toEqual([]);
    expect(sizeChoices({ ...line, sub_prices: [line.sub_prices[0]] })).toEqual([]);
    expect(sizeChipText(line, line.sub_prices[0]!, false)).toBe("Soda (Small) $2");
    expect(sizeChipText(line, line.sub_prices[0]!, true)).toBe("汽水 (小) $2");
    expect(sizeChipText(line, line.sub_prices[1]!, false)).toBe("Soda (Large) $2.50");
  });

  it("counts the dishes a guest counts, not the note, and shows the note that will be sent", () => {
    const order = { data: { customer: { cust_msg: "PEANUT ALLERGY\nno nuts" }, details: [
      { id: "a", submitted: true }, { id: "b" }, { id: "n", kind: "NOTE", submitted: true },
    ] } };
    expect(itemCount(order)).toBe(2);
    expect(itemCount(null)).toBe(0);
    expect(heldNote(order)).toBe("PEANUT ALLERGY\nno nuts");
    expect(heldNote({ data: {} })).toBe("");
  });
});
