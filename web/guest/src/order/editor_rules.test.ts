import { describe, expect, it } from "vitest";
import { checkGroupRequirements, extractPopupGroups, groupHint, limitOf, lineMissingChoice, loadSelections, modifierPriceLabel, Selections, toggleModifier } from "./editor_rules";
import { findLine, insertFromMenu } from "./order_edits";
import type { JsonMap } from "./types";

const now = new Date(2026, 11, 19, 12, 0, 0);

function menu(toppingsMax: unknown = 3, extra: JsonMap = {}): JsonMap {
  const item = (id: string, price = "0.00") => ({ id, name: id, prices: { unit_price: { price } } });
  return {
    menu: {
      POS: { subs: ["g"] }, g: { subs: ["c"] }, c: { name: "Mains", subs: ["burger"] },
      burger: { name: "Burger", prices: { unit_price: { price: "13.50" } }, modifier: { popup: { enable: true, data: ["done", "top", "side"] } } },
    },
    modifier: {
      done: { name: "Doneness", min: 1, max: 1, choose_one: true, subs: ["rare", "medium"] },
      top: { name: "Toppings", min: 0, max: toppingsMax, subs: ["cheese", "bacon", "avocado", "onion"] },
      // A choose-one group whose maximum says more than one.
      side: { name: "Side", min: 0, max: 3, choose_one: true, subs: ["fries", "salad"] },
      rare: item("rare"), medium: item("medium"), cheese: item("cheese", "1.00"), bacon: item("bacon", "1.50"),
      avocado: item("avocado", "2.00"), onion: item("onion"), fries: item("fries", "1.00"), salad: item("salad", "2.00"),
      ...extra,
    },
  };
}

function draft(m: JsonMap) {
  const order: JsonMap = { uuid: "o1", data: { details: [] } };
  const lineId = insertFromMenu(order, m.menu ? m : m, "c", "burger", 1, "dinein", now);
  const groups = extractPopupGroups(m, findLine(order, lineId)!.mod_groups, false);
  return { order, lineId, groups };
}

// Taps chips by name in order; returns the selections and the last refusal.
function taps(m: JsonMap, names: [string, string][]) {
  const { order, lineId, groups } = draft(m);
  let sel: Selections = {};
  let message: string | null = null;
  for (const [group, item] of names) {
    const g = groups.find((x) => x.name === group)!;
    const r = toggleModifier(order, lineId, sel, g, g.items.find((i) => i.id === item)!, now);
    sel = r.selections;
    message = r.message ?? message;
  }
  return { order, lineId, groups, sel, message };
}

describe("item editor choice limits", () => {
  const cases: { name: string; taps: [string, string][]; sel: Selections; message: string | null; subs: string[] }[] = [
    { name: "two toppings", taps: [["Toppings", "cheese"], ["Toppings", "bacon"]], sel: { cheese: 1, bacon: 1 }, message: null, subs: ["cheese", "bacon"] },
    { name: "a fourth topping over the maximum is refused",
      taps: [["Toppings", "cheese"], ["Toppings", "bacon"], ["Toppings", "avocado"], ["Toppings", "onion"]],
      sel: { cheese: 1, bacon: 1, avocado: 1 }, message: "Maximum 3 selections allowed for Toppings", subs: ["cheese", "bacon", "avocado"] },
    { name: "a tap on a chosen topping takes it off", taps: [["Toppings", "cheese"], ["Toppings", "cheese"]], sel: {}, message: null, subs: [] },
    { name: "a one-choice group swaps", taps: [["Doneness", "rare"], ["Doneness", "medium"]], sel: { medium: 1 }, message: null, subs: ["medium"] },
    { name: "a choose-one group with a maximum of 3 keeps one choice on the line",
      taps: [["Side", "fries"], ["Side", "salad"]], sel: { salad: 1 }, message: null, subs: ["salad"] },
    { name: "a choose-one group with a maximum of 3: back to the first",
      taps: [["Side", "fries"], ["Side", "salad"], ["Side", "fries"]], sel: { fries: 1 }, message: null, subs: ["fries"] },
    { name: "a choose-one group leaves the other groups alone",
      taps: [["Toppings", "cheese"], ["Side", "fries"], ["Side", "salad"]], sel: { cheese: 1, salad: 1 }, message: null, subs: ["cheese", "salad"] },
    { name: "room again after one is taken off",
      taps: [["Toppings", "cheese"], ["Toppings", "bacon"], ["Toppings", "avocado"], ["Toppings", "bacon"], ["Toppings", "onion"]],
      sel: { cheese: 1, avocado: 1, onion: 1 }, message: null, subs: ["cheese", "avocado", "onion"] },
  ];
  it.each(cases)("$name", (c) => {
    const r = taps(menu(), c.taps);
    expect(r.sel).toEqual(c.sel);
    expect(r.message).toBe(c.message);
    const subs = findLine(r.order, r.lineId)!.subs.map((s: JsonMap) => s.id);
    expect(subs).toEqual(c.subs);
    // Invariant: what the editor shows is what the line holds.
    expect(loadSelections(findLine(r.order, r.lineId)!)).toEqual(c.sel);
  });

  it("OK asks for what each group needs", () => {
    const table: { name: string; taps: [string, string][]; min?: unknown; want: string | null }[] = [
      { name: "no doneness", taps: [], want: 'Please select 1 option from "Doneness"' },
      { name: "doneness chosen", taps: [["Doneness", "rare"]], want: null },
      { name: "a minimum given as text", taps: [["Doneness", "rare"], ["Toppings", "cheese"]], min: "2", want: 'Please select at least 2 from "Toppings"' },
      { name: "a minimum that is no number", taps: [["Doneness", "rare"]], min: "abc", want: null },
    ];
    for (const c of table) {
      const m = menu();
      m.menu.burger.modifier.popup.data = ["done", "top"];
      if (c.min !== undefined) m.modifier.top.min = c.min;
      const r = taps(m, c.taps);
      expect(checkGroupRequirements(r.groups, r.sel), c.name).toBe(c.want);
    }
  });

  it("reads hints, limits and price labels as the station does", () => {
    expect([limitOf(3), limitOf(2.7), limitOf("4"), limitOf("x"), limitOf(null)]).toEqual([3, 2, 4, -1, -1]);
    const { groups } = draft(menu());
    expect(groups.map(groupHint)).toEqual(["(Select 1)", "(Select up to 3)", "(Select 1)"]);
    expect([modifierPriceLabel({ price: 1.5 }), modifierPriceLabel({ price: "-0.5" }), modifierPriceLabel({ price_v: 0 })])
      .toEqual(["+$1.50", "$-0.50", null]);
    // The menu keeps a modifier's price as its unit price.
    expect([modifierPriceLabel({ prices: { unit_price: { price: "1.50", sub_prices: [] } } }),
            modifierPriceLabel({ prices: { unit_price: { price: "0.00" } } })]).toEqual(["+$1.50", null]);
  });
});

describe("a dish left without its required choice", () => {
  it("is the line Send opens, a sent one or a chosen one never", () => {
    const m = menu();
    const { order, lineId, groups } = draft(m);
    const cases: { name: string; edit: (o: JsonMap) => void; want: string | null }[] = [
      { name: "the burger without its doneness", edit: () => undefined, want: lineId },
      { name: "its one-choice groups chosen", edit: (o) => {
        let sel: Selections = {};
        for (const g of groups.filter((x) => x.chooseOne)) sel = toggleModifier(o, lineId, sel, g, g.items[0]!, now).selections;
      }, want: null },
      { name: "sent already: the store's", edit: (o) => void (findLine(o, lineId)!.submitted = true), want: null },
    ];
    for (const c of cases) {
      const o = structuredClone(order);
      c.edit(o);
      expect(lineMissingChoice(m, o)?.id ?? null, c.name).toBe(c.want);
    }
    expect(lineMissingChoice(m, null)).toBeNull();
  });
});
