// A placed web order's confirmation: the order as placed, its number and the backend's
// figures, the store as it was. The session lets the order go; the confirmation keeps it.
import type { GuestOrderSession } from "../../order/session";
import type { StoreContext } from "../../order/store_context";
import { asText } from "../../util/money";
import type { Receipt } from "./Checkout";
import { addressLine } from "./online_format";

export function placedReceipt(session: GuestOrderSession, ctx: StoreContext, method: "cash" | "card"): Receipt | null {
  const o = session.snapshot();
  if (!o) return null;
  const quote = session.quoteFor(o);
  const info = ctx.storeInfo();
  session.clearCurrentOrder();
  return { order: o, method, dailySeq: typeof o.daily_seq === "number" ? Math.trunc(o.daily_seq) : null, quote,
           store: { name: asText(info.name), address: addressLine(info), phone: asText(info.phone) },
           orderSecret: session.secretOf(asText(o.uuid)) };
}

// A confirmation made where the checkout is not open (the resume after a reload placed
// the order): the ordering page shows it as soon as it is drawn.
let waiting: Receipt | null = null;
const listeners = new Set<() => void>();

export function offerReceipt(r: Receipt): void {
  waiting = r;
  listeners.forEach((l) => l());
}

export function takeOfferedReceipt(): Receipt | null {
  const r = waiting;
  waiting = null;
  return r;
}

export function onReceiptOffered(l: () => void): () => void {
  listeners.add(l);
  return () => void listeners.delete(l);
}
