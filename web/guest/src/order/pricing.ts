// What the cart shows before the backend has priced the order: the lines with their
// modifiers, the fee rows and the tip, written where the station's pricing writes them.
// The backend prices every order it takes; its figures replace these (applyBackendTotals)
// and are what a card is charged.
import { fixed2, safeFloat } from "../util/money";
import { detailsOf, isMap, JsonMap, lineQty, listOf, mapOf } from "./types";
import { settledPayments } from "./settled";

function modPrice(mod: JsonMap): number {
  let price = 0;
  if (isMap(mod.prices) && isMap(mod.prices.unit_price)) price = safeFloat(mod.prices.unit_price.price);
  if (price === 0) price = safeFloat(mod.unit_price);
  if (price === 0) price = safeFloat(mod.amount);
  return (price + safeFloat(mod.extra_dollar)) * lineQty(mod);
}

const isVoid = (s: unknown) => s === "VOID" || s === "TO_VOID";

export function lineTotal(line: JsonMap): number {
  const mods = listOf(line.subs).filter(isMap).filter((m) => !isVoid(String(m.status ?? "").toUpperCase()));
  const unit = safeFloat(line.unit_price) + safeFloat(line.extra_dollar);
  return lineQty(line) * Math.max(0, unit + mods.reduce((s, m) => s + modPrice(m), 0));
}

export function priceDraft(order: JsonMap): void {
  if (!isMap(order.data)) order.data = {};
  if (!isMap(order.data.order)) order.data.order = {};
  const o = order.data.order;
  let sub = 0;
  let tax = 0;
  const included = mapOf(order.tax_info).tax_included === true;
  for (const line of detailsOf(order)) {
    if (isVoid(String(line.status ?? "").toUpperCase())) continue;
    const t = lineTotal(line);
    line.sub_total = fixed2(t);
    sub += t;
    if (!included) tax += t * safeFloat(line.tax);
  }
  let fees = 0;
  for (const row of Object.values(mapOf(mapOf(o.fee).data))) {
    if (!isMap(row)) continue;
    const v = safeFloat(row.value);
    // A "%" fee's value is a fraction of the subtotal, as the backend reads it.
    const amount = row.kind === "%" ? sub * v : v;
    row.amount = fixed2(amount);
    fees += amount;
  }
  if (isMap(o.fee)) o.fee.total = fixed2(fees);
  let tip = 0;
  for (const row of Object.values(mapOf(mapOf(o.grat).data))) if (isMap(row)) tip += safeFloat(row.amount ?? row.value);
  if (isMap(o.grat)) o.grat.total = fixed2(tip);
  o.sub_total = fixed2(sub);
  o.tax = { ...mapOf(o.tax), total: fixed2(tax) };
  const grand = safeFloat(fixed2(sub)) + safeFloat(fixed2(tax)) + fees + tip;
  o.grand_total = fixed2(grand);
  const paid = settledPayments(order).reduce((s, p) => s + safeFloat(p.amount), 0);
  o.balance = fixed2(grand);
  o.remaining = fixed2(Math.max(0, grand - paid));
}

// The figures the backend answered for the order: they replace the draft's own.
export function applyBackendTotals(order: JsonMap, totals: JsonMap | null | undefined): void {
  if (!isMap(totals)) return;
  if (!isMap(order.data)) order.data = {};
  order.data.order = { ...mapOf(order.data.order), ...totals };
}

export interface TicketFigures {
  subTotal: number;
  discount: number;
  tax: number;
  tip: number;
  fees: { key: string; label: string; amount: number }[];
  cdDollar: number;
  cdLabel: string;
  amountDue: number;
}

export function ticketFigures(order: JsonMap | null): TicketFigures {
  const o = mapOf(mapOf(order?.data).order);
  const fees = Object.entries(mapOf(mapOf(o.fee).data))
    .filter(([, r]) => isMap(r) && safeFloat(r.amount) > 0)
    .map(([key, r]) => ({ key, label: String((r as JsonMap).name || "Fee"), amount: safeFloat((r as JsonMap).amount) }));
  const cdDollar = safeFloat(o.cd_dollar);
  const amountDue = cdDollar > 0 ? safeFloat(o.pay_by_credit) : safeFloat(o.balance !== undefined ? o.balance : o.grand_total);
  return {
    subTotal: safeFloat(o.sub_total), discount: safeFloat(mapOf(o.disc).total), tax: safeFloat(mapOf(o.tax).total),
    tip: safeFloat(mapOf(o.grat).total), fees, cdDollar, cdLabel: String(o.cd_text || "Cash Discount"), amountDue,
  };
}
