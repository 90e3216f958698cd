// While an approved charge is on its way to the order (its placing cut off, or not yet
// answered), the figures say so: it is not "Paid" yet, and the amount due shown is what
// is left once it is placed.
import { asText, safeFloat } from "../util/money";
import type { ShownFigures } from "./quote";
import { JsonMap, listOf } from "./types";
import { isSettledPayment } from "./settled";

const approved = isSettledPayment;

// `f`: the figures as the quote or the device gives them; `backendDue`: the backend's
// amount due from before the charge, where it is known.
export function sendingFigures(f: ShownFigures, order: JsonMap | null, heldId: string, backendDue: number | null): ShownFigures {
  const pays = listOf(order?.data?.pay).filter(approved);
  const record = pays.find((p) => asText(p.id) === heldId);
  const held = record ? safeFloat(record.amount) : 0;
  if (!heldId || held <= 0) return f;
  const round = (v: number) => Math.max(0, Math.round(v * 100) / 100);
  if (f.estimate) {
    // The device counts every approval it holds as paid.
    const paid = round(f.paid - held);
    return { ...f, paid, amountDue: round((backendDue ?? f.grandTotal - paid) - held) };
  }
  // The backend counts an approval the order names against what is due, or does not yet.
  const placed = pays.filter((p) => p !== record).reduce((s, p) => s + safeFloat(p.amount), 0);
  const counted = f.paid + 0.005 >= placed + held;
  return { ...f, paid: counted ? round(f.paid - held) : f.paid, amountDue: counted ? f.amountDue : round(f.amountDue - held) };
}
