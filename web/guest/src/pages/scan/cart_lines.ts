// What the cart shows: of each line the new and the sent lines (notes and separators left
// out), each card's quantity, price, modifier chips and size chips; and the order's figures.
import { lineTotal } from "../../order/pricing";
import { genFullName } from "../../order/order_edits";
import { shownFigures, type ShownFigures } from "../../order/quote";
import { sendingFigures } from "../../order/sending_figures";
import type { GuestOrderSession } from "../../order/session";
import { amountToPay } from "../../order/submission";
import { detailsOf, isMap, JsonMap, listOf, mapOf } from "../../order/types";
import { asText, money, moneyCompact, safeFloat } from "../../util/money";

export function shownLines(order: JsonMap | null): { fresh: JsonMap[]; sent: JsonMap[] } {
  const lines = detailsOf(order).filter((l) => !["SEPARATOR", "NOTE"].includes(asText(l.kind).toUpperCase()));
  return { fresh: lines.filter((l) => l.submitted !== true), sent: lines.filter((l) => l.submitted === true) };
}

// The items a guest counts (the bar, the badge): the dishes, new and sent, not the note.
export function itemCount(order: JsonMap | null): number {
  const { fresh, sent } = shownLines(order);
  return fresh.length + sent.length;
}

// The note the order will send with its next round, as the guest typed it.
export function heldNote(order: JsonMap | null): string {
  return asText(mapOf(mapOf(order?.data).customer).cust_msg);
}

// The line's own total when the order has priced it, else its unit price (with its
// modifiers) times its quantity.
export function linePrice(line: JsonMap): number {
  const sub = safeFloat(line.sub_total);
  return sub > 0 ? sub : lineTotal(line);
}

export function lineName(line: JsonMap, useLan2: boolean): string {
  return (useLan2 && asText(line.lan2)) || asText(line.name);
}

export function canEditLine(line: JsonMap): boolean {
  return line.has_mods === true && listOf(line.mod_groups).length > 0;
}

function whole(v: unknown): number | null {
  if (typeof v === "number" && Number.isFinite(v)) return Math.trunc(v);
  if (typeof v === "string" && /^\s*[-+]?\d+\s*$/.test(v)) return parseInt(v, 10);
  return null;
}

// The price label of a modifier: "+$1.50", "$-0.50", none for 0.
export function modifierPriceText(node: JsonMap): string | null {
  const raw = node.price !== undefined ? node.price : node.price_v;
  const v = typeof raw === "number" ? raw : typeof raw === "string" ? safeFloat(raw) : 0;
  if (!v) return null;
  return `${v > 0 ? "+" : ""}${money(v)}`;
}

// "(2) Bacon +$1.50": the count above 1, the name ("" gives the fallback), the price.
export function modifierChipText(entry: JsonMap, useLan2: boolean, fallback: string): string {
  const node = isMap(entry.node) ? entry.node : entry;
  const first = (...vs: unknown[]) => asText(vs.find((v) => v !== undefined && v !== null)).trim();
  const name = (useLan2 ? first(entry.lan2, node.lan2, entry.name, node.name) : first(entry.name, node.name, entry.lan2, node.lan2)) || fallback;
  const count = whole(entry.count !== undefined ? entry.count : node.count) ?? 1;
  return [count > 1 ? `(${count})` : "", name, modifierPriceText(node) ?? ""].filter(Boolean).join(" ");
}

export function sizeChoices(line: JsonMap): JsonMap[] {
  const list = line.has_sub_prices === true ? listOf(line.sub_prices).filter(isMap) : [];
  return list.length >= 2 ? list : [];
}

// The size's full name in the page's language and its compact price.
export function sizeChipText(line: JsonMap, subPrice: JsonMap, useLan2: boolean): string {
  const [n, l] = genFullName(line.base_name, line.base_lan2, subPrice);
  const price = subPrice.price === undefined || subPrice.price === null ? "" : moneyCompact(safeFloat(subPrice.price));
  return [(useLan2 ? l : n).trim(), price].filter(Boolean).join(" ");
}

// The order's figures as the cart and the bar beside the menu show them.
export function cartFigures(session: GuestOrderSession, order: JsonMap | null): ShownFigures {
  // The backend's quote once it has answered; the device's estimate until then.
  const raw = shownFigures(session.quoteFor(order), order);
  const backendDue = session.backendAmountDue(order);
  // Once the backend holds every line, its amount is what is shown and charged.
  let f = raw.estimate && backendDue !== null ? { ...raw, amountDue: backendDue } : raw;
  // A charge on its way to the order is not paid yet: the due shown is what is left after it.
  const heldId = session.unplacedChargeId(asText(order?.uuid));
  if (heldId) f = sendingFigures(raw, order, heldId, backendDue);
  // The guest's declined checkout whose lines still wait is paid again.
  return { ...f, amountDue: amountToPay(f.amountDue, order, session.openedCheckoutIds(order?.uuid)) };
}
