import { describe, expect, it } from "vitest";
import { findSimpleDetailIdForItem, menuOffers } from "./menu_data";

const menu = {
  menu: {
    POS: { subs: ["g"] }, g: { subs: ["starters"] },
    starters: { name: "Starters", subs: ["fries"] }, hidden: { name: "Off menu", subs: ["fries", "soup"] },
    fries: { name: "Fries" }, soup: { name: "Soup" },
  },
};

describe("what the menu still offers, as the backend checks a new line", () => {
  it.each([
    { name: "an item in a category of a menu group", cat: "starters", item: "fries", offered: true },
    { name: "a category in no menu group", cat: "hidden", item: "soup", offered: false },
    { name: "an item no longer in its category", cat: "starters", item: "soup", offered: false },
    { name: "an item gone from the menu", cat: "starters", item: "wings", offered: false },
    { name: "no category", cat: "", item: "fries", offered: false },
  ])("$name", ({ cat, item, offered }) => {
    expect(menuOffers(menu, cat, item)).toBe(offered);
  });
});

describe("the line a tile's stepper changes", () => {
  it.each([
    { name: "an unsent plain line", lines: [{ id: "a", item_id: "fries" }], line: "a" },
    { name: "a sent line has no stepper", lines: [{ id: "a", item_id: "fries", submitted: true }], line: null },
    { name: "the unsent one beside a sent one", lines: [{ id: "a", item_id: "fries" }, { id: "b", item_id: "fries", submitted: true }], line: "a" },
    { name: "a line with modifiers", lines: [{ id: "a", item_id: "fries", has_mods: true }], line: null },
  ])("$name", ({ lines, line }) => {
    expect(findSimpleDetailIdForItem({ data: { details: lines } }, "fries")).toBe(line);
  });
});
