import { describe, expect, it } from "vitest";
import { Box, memoryStorage } from "../util/box";
import { extractPopupGroups, loadSelections } from "./editor_rules";
import { EditorTaps } from "./editor_taps";
import { findLine, insertFromMenu } from "./order_edits";
import { GuestOrderSession } from "./session";
import { StoreContext } from "./store_context";
import type { JsonMap } from "./types";

const item = (id: string, price = "0.00") => ({ id, name: id, prices: { unit_price: { price } } });
const menu: JsonMap = {
  menu: {
    POS: { subs: ["g"] }, g: { subs: ["c"] }, c: { name: "Mains", subs: ["burger"] },
    burger: { name: "Burger", prices: { unit_price: { price: "13.50" } }, modifier: { popup: { enable: true, data: ["done", "top"] } } },
  },
  modifier: {
    done: { name: "Doneness", min: 1, max: 1, choose_one: true, subs: ["rare", "medium"] },
    top: { name: "Toppings", min: 0, max: 3, subs: ["cheese", "bacon", "pickles"] },
    rare: item("rare"), medium: item("medium"), cheese: item("cheese", "1.00"), bacon: item("bacon", "1.50"),
    // Counted: a tap on it while it is off adds one more.
    pickles: { ...item("pickles"), toggle: false },
  },
};

async function editor() {
  const box = new Box("store_s1_public", memoryStorage());
  box.put("online_settings", {
    settings: { store_name: "Demo" }, menu: { data: menu },
    order_template: { version: 1, data: { order: {}, details: [], customer: {}, pay: [] } },
  });
  const s = new GuestOrderSession("s1", box, new StoreContext("s1", box), () => new Date(2026, 11, 19, 12, 0, 0));
  s.load();
  await s.ensureDraft("T1");
  const lineId = (await s.edit((o) => insertFromMenu(o, menu, "c", "burger", 1, "dinein", new Date())))!;
  const groups = extractPopupGroups(menu, findLine(s.currentOrder()!, lineId)!.mod_groups, false);
  const chip = (group: string, id: string) => {
    const g = groups.find((x) => x.name === group)!;
    return [g, g.items.find((i) => i.id === id)!] as const;
  };
  const held = () => loadSelections(findLine(s.currentOrder()!, lineId)!);
  return { taps: new EditorTaps(s, lineId), groups, chip, held };
}

// Each case taps without waiting for the tap before, as fast fingers (or keys) do.
describe("item editor taps made faster than the order is kept", () => {
  const cases: { name: string; before?: [string, string][]; taps: [string, string][]; held: Record<string, number> }[] = [
    { name: "a counted extra tapped twice is off again", taps: [["Toppings", "pickles"], ["Toppings", "pickles"]], held: {} },
    { name: "a chip tapped twice is off again", taps: [["Toppings", "cheese"], ["Toppings", "cheese"]], held: {} },
    { name: "two toppings are both on", taps: [["Toppings", "cheese"], ["Toppings", "bacon"]], held: { cheese: 1, bacon: 1 } },
    { name: "one put on and one taken off", before: [["Toppings", "cheese"]], taps: [["Toppings", "bacon"], ["Toppings", "cheese"]], held: { bacon: 1 } },
    { name: "a one-choice group keeps the last", taps: [["Doneness", "rare"], ["Doneness", "medium"]], held: { medium: 1 } },
  ];
  it.each(cases)("$name", async (c) => {
    const e = await editor();
    for (const [g, id] of c.before ?? []) await e.taps.tap(...e.chip(g, id));
    const runs = c.taps.map(([g, id]) => e.taps.tap(...e.chip(g, id)));
    expect(await Promise.all(runs)).toEqual(runs.map(() => null));
    expect(e.held()).toEqual(c.held);
  });

  it("OK right after a chip's tap counts the chip", async () => {
    const e = await editor();
    expect(await e.taps.check(e.groups)).toBe('Please select 1 option from "Doneness"');
    void e.taps.tap(...e.chip("Doneness", "medium"));
    expect(await e.taps.check(e.groups)).toBeNull();
    void e.taps.tap(...e.chip("Doneness", "medium"));
    expect(await e.taps.check(e.groups)).toBe('Please select 1 option from "Doneness"');
  });
});
