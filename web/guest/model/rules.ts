// What the model knows without asking the backend: the honest price of a line from the
// seeded menu, the figures an order owes at a store's setup, the store's business day,
// and which texts could drive a printer.
import stores from "./model_stores.json";
import { cents, type SetupFixture } from "./gateway";

type MenuNode = { name?: string; prices?: { unit_price?: { price?: string } } };
const menuNodes = stores.menu.data.menu as Record<string, MenuNode>;
const modifierNodes = stores.menu.data.modifier as Record<string, MenuNode>;

export const items = ["ramen", "wings", "fries", "cola"] as const;
export type Item = (typeof items)[number];

export interface LineChoice {
  item: Item;
  eggs: number; // toppings on a ramen (the group takes two)
  count: number;
  note: string | null;
}

export function itemCents(item: string): number {
  return cents(menuNodes[item]?.prices?.unit_price?.price);
}

export const eggCents = cents(modifierNodes.egg?.prices?.unit_price?.price);

export function unitCents(l: LineChoice): number {
  return itemCents(l.item) + (l.item === "ramen" ? l.eggs * eggCents : 0);
}

// The honest price of a line: its item and toppings as the menu prices them, times its count.
export function honestLineCents(l: LineChoice): number {
  return unitCents(l) * l.count;
}

// A text as the report shows it: control characters written out, so that the sequence
// printed is the sequence to type again.
export function shown(value: unknown): string {
  return JSON.stringify(value).replace(/[\u007f-\u009f]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`);
}

export function lineName(l: LineChoice): string {
  const eggs = l.item === "ramen" && l.eggs > 0 ? `+${l.eggs} egg` : "";
  return `${l.item}${eggs}×${l.count}${l.note !== null ? ` note ${shown(l.note)}` : ""}`;
}

// A line as a guest's cart sends it: the unit price the menu shows for the item, its
// toppings beside it.
export function requestLine(id: string, l: LineChoice): Record<string, unknown> {
  const subs =
    l.item === "ramen" && l.eggs > 0
      ? [{ id: "egg", count: String(l.eggs), prices: { unit_price: { price: (eggCents / 100).toFixed(2) } } }]
      : [];
  const line: Record<string, unknown> = {
    id, item_id: l.item, cat_id: "c1", count: String(l.count), unit_price: (itemCents(l.item) / 100).toFixed(2),
    name: menuNodes[l.item]?.name ?? l.item, subs,
  };
  if (l.note !== null) line.note = l.note;
  return line;
}

const round = (x: number) => Math.round(x + 1e-9);

// The published "%" fee on the food: 3 % of 43.90 is 1.32.
// Priced as the station prices a "%" row: base x rate in double precision, then written as
// two-decimal money text (so 3 % of 14.50, 0.43499..., is 0.43).
export function feeCents(setup: SetupFixture, food: number): number {
  if (!setup.feePercent) return 0;
  return Math.round(Number(((food / 100) * (setup.feePercent / 100)).toFixed(2)) * 100);
}

// The store's tax on the food, at the rate its order template publishes.
export function taxCents(setup: SetupFixture, food: number): number {
  if (!setup.taxPercent) return 0;
  return round((food * setup.taxPercent) / 100);
}

// What the order comes to in cash: the food, the published fee, the tax and the tip.
export function cashTotal(setup: SetupFixture, food: number, tip: number): number {
  return food + feeCents(setup, food) + taxCents(setup, food) + tip;
}

// Cents a figure may differ from the model's by rounding: a taxed order's tax is rounded
// per rate on the whole order, a part of it priced alone rounds again.
export function slack(setup: SetupFixture): number {
  return setup.taxPercent ? 1 : 0;
}

// What a card pays under the online cash discount: the cash price and its surcharge
// (rate / (1 + rate) of the price, as the station prices it).
export function cardTotal(setup: SetupFixture, food: number, tip: number): number {
  const cash = cashTotal(setup, food, tip);
  if (!setup.cdPercent) return cash;
  const r = setup.cdPercent / 100;
  return round(cash + (cash * r) / (1 + r));
}

// The store's business day (it starts at 04:00, the published `day_start`) in its zone;
// without one in this process's own, which is the gateway's.
export function businessDay(zone: string | undefined, at: Date): string {
  const shifted = new Date(at.getTime() - 4 * 3600_000);
  return new Intl.DateTimeFormat("en-CA", { timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit" }).format(shifted);
}

// C0 and C1 control characters and DEL; tab, line feed and carriage return are a note's
// own layout and are left to the printer's own sanitising.
const control = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f]/;
export function holdsControl(text: string): boolean {
  return control.test(text);
}

// Texts a guest types: plain ones and ones carrying printer commands (ESC d 255 feeds
// 255 lines, GS V cuts, ESC p pulses the drawer, CSI clears a screen).
export const plainNames = ["Gina", "Hugo Ng", "Ivy"];
export const commandTexts = ["Gina\u001bd\u00ff", "\u001dV\u0000cut", "Ivy\u001bp\u0000\u0019\u00fa", "x\u007f", "\u009b2J Hugo", "bell\u0007"];
// An order's notes and a line's own notes are told apart by their words alone.
export const plainNotes = ["PEANUT ALLERGY for the wings", "window seat please", "birthday: bring a candle"];
export const plainLineNotes = ["no onions", "extra spicy"];
export const plainPhones = ["555-0100", "+1 217 555 0199"];
