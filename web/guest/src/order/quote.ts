// The backend's quote of the guest's order: the figures it would store and charge, with
// nothing stored. The pages show these once the first quote has answered (the device's
// own figures until then, marked as an estimate) and charge its amount due.
import { asText, safeFloat } from "../util/money";
import { ticketFigures } from "./pricing";
import { isMap, JsonMap, listOf, mapOf } from "./types";
import { settledPayments } from "./settled";

export interface Quote {
  uuid: string;
  subTotal: number;
  discount: number;
  fees: { key: string; label: string; amount: number }[];
  serviceCharge: number;
  tax: number;
  tip: number;
  grandTotal: number;
  paid: number;
  amountDue: number;
}

const moneyKeys = ["subtotal", "discount", "service_charge", "tax", "tip", "grand_total", "paid", "amount_due"] as const;

// A reply with every figure of the quote; null for any other (an older backend's submit
// reply carries only some of them).
export function readQuote(reply: unknown): Quote | null {
  if (!isMap(reply)) return null;
  for (const k of moneyKeys) if (typeof reply[k] !== "string" || !/^-?\d+(\.\d+)?$/.test(reply[k])) return null;
  return {
    uuid: asText(reply.uuid),
    subTotal: safeFloat(reply.subtotal),
    discount: safeFloat(reply.discount),
    fees: listOf(reply.fees).filter(isMap).map((f: JsonMap) => ({ key: asText(f.key), label: asText(f.name) || "Fee", amount: safeFloat(f.amount) }))
      .filter((f) => f.amount !== 0),
    serviceCharge: safeFloat(reply.service_charge),
    tax: safeFloat(reply.tax),
    tip: safeFloat(reply.tip),
    grandTotal: safeFloat(reply.grand_total),
    paid: safeFloat(reply.paid),
    amountDue: safeFloat(reply.amount_due),
  };
}

// Whether the order holds what the backend needs to quote it: a delivery its address
// (the street, the city and the state); asked before, it would only be refused.
export function quotable(order: JsonMap | null): boolean {
  if (asText(order?.kind) !== "delivery") return true;
  const c = mapOf(mapOf(order?.data).customer);
  return ["addr1", "city", "state"].every((k) => asText(c[k]).trim() !== "");
}

// The ids of the lines the backend's quote holds as sent (not new in this request);
// null when the reply lists no lines.
export function backendSentIds(reply: unknown): string[] | null {
  if (!isMap(reply) || !Array.isArray(reply.lines)) return null;
  return reply.lines.filter((l) => isMap(l) && l.new !== true).map((l) => asText((l as JsonMap).id)).sort();
}

// The sent lines the page holds, as the quote lists them (notes left out).
export function heldSentIds(order: JsonMap | null): string[] {
  return listOf(mapOf(order?.data).details).filter((l) => isMap(l) && l.submitted === true && asText(l.kind).toUpperCase() !== "NOTE")
    .map((l) => asText((l as JsonMap).id)).sort();
}

// Whether the backend's order holds other sent lines than the page shows (another
// guest's round, a line the staff removed): the table is read again before drawing.
export function sentLinesDiffer(order: JsonMap | null, reply: unknown): boolean {
  const backend = backendSentIds(reply);
  return backend !== null && backend.join("\n") !== heldSentIds(order).join("\n");
}

// The figure the backend's refusal names as what a charge must now be for.
export function amountDueOf(body: unknown): number | null {
  if (!isMap(body) || typeof body.amount_due !== "string") return null;
  const v = safeFloat(body.amount_due);
  return Number.isFinite(v) ? v : null;
}

// The catalogue's text of a fee row by its kind (its key in the order's fee rows); null:
// the row's stored name (a fee the store named itself). The stored names stay English
// for the station; the guest reads the row in the page's language.
const feeTexts: Record<string, string> = { delivery: "delivery_fee", online: "online_fee", service: "guest_service_charge", cd: "cash_discount" };
export function feeTextKey(key: string): string | null {
  return feeTexts[key] ?? null;
}

// The rows a summary shows, from the quote or (marked as an estimate) from the device.
export interface ShownFigures {
  estimate: boolean;
  subTotal: number;
  discount: number;
  fees: { key: string; label: string; amount: number }[];
  serviceCharge: number;
  tax: number;
  tip: number;
  grandTotal: number;
  paid: number;
  amountDue: number;
}

export function shownFigures(quote: Quote | null, order: JsonMap | null): ShownFigures {
  if (quote) {
    return { estimate: false, subTotal: quote.subTotal, discount: quote.discount, fees: quote.fees, serviceCharge: quote.serviceCharge,
             tax: quote.tax, tip: quote.tip, grandTotal: quote.grandTotal, paid: quote.paid, amountDue: quote.amountDue };
  }
  const device = ticketFigures(order);
  const fees = device.cdDollar > 0 ? [...device.fees, { key: "cd", label: device.cdLabel, amount: device.cdDollar }] : device.fees;
  const paid = settledPayments(order).reduce((sum, p) => sum + safeFloat(p.amount), 0);
  const grand = safeFloat(mapOf(mapOf(order?.data).order).grand_total);
  return { estimate: true, subTotal: device.subTotal, discount: device.discount, fees, serviceCharge: 0, tax: device.tax,
           tip: device.tip, grandTotal: grand, paid, amountDue: device.amountDue };
}
