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

// The figure the backend's refusal names as what a charge must now be for.
export function amountDueOf(body: unknown): number | null {
  if (!isMap(body) || typeof body.amount_due !== "string") return null;
  const v = safeFloat(body.amount_due);
  return Number.isFinite(v) ? v : null;
}

// The rows a summary shows, from the quote or (marked as an estimate) from the device.
export interface ShownFigures {
  estimate: boolean;
  subTotal: number;
  discount: number;
  fees: { label: string; amount: number }[];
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
  const fees = device.cdDollar > 0 ? [...device.fees, { label: device.cdLabel, amount: device.cdDollar }] : device.fees;
  const paid = settledPayments(order).reduce((sum, p) => sum + safeFloat(p.amount), 0);
  const grand = safeFloat(mapOf(mapOf(order?.data).order).grand_total);
  return { estimate: true, subTotal: device.subTotal, discount: device.discount, fees, serviceCharge: 0, tax: device.tax,
           tip: device.tip, grandTotal: grand, paid, amountDue: device.amountDue };
}
