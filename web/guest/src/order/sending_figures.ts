// While an approved charge is on its way to the order (its placing cut off, or not yet
// answered), the figures say so: it is not "Paid" yet, and the amount due shown is what
// is left once it is placed.
import { asText, safeFloat } from "../util/money";
import type { ShownFigures } from "./quote";
import { isMap, JsonMap, listOf } from "./types";

// `backendDue`: the backend's amount due before the charge, where it is known.
export function sendingFigures(f: ShownFigures, order: JsonMap | null, heldId: string, backendDue: number | null): ShownFigures {
  const record = listOf(order?.data?.pay).find((p) => isMap(p) && asText(p.id) === heldId);
  const held = record ? safeFloat(record.amount) : 0;
  if (!heldId || held <= 0) return f;
  // The backend's figures know nothing of the charge yet; the device's count it paid.
  const paid = f.estimate ? Math.max(0, f.paid - held) : f.paid;
  const before = !f.estimate ? f.amountDue : backendDue ?? Math.max(0, f.grandTotal - paid);
  return { ...f, paid, amountDue: Math.max(0, Math.round((before - held) * 100) / 100) };
}
