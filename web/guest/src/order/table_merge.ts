// A table's order as this browser shows it: the backend's copy (its sent lines, its
// payments and figures, whoever sent or paid them) joined with what only this browser
// holds: its lines not sent yet, a charge on its way to the order, its guest's own details.
import { deepCopy, detailsOf, isMap, JsonMap, listOf, mapOf } from "./types";
import { asText } from "../util/money";

export function joinTableOrder(held: JsonMap | null, found: JsonMap): JsonMap {
  const out = deepCopy(found);
  out.data = mapOf(out.data);
  out.data.details = listOf(out.data.details).filter(isMap);
  out.data.pay = listOf(out.data.pay).filter(isMap);
  if (!held) return out;
  const known = new Set(detailsOf(out).map((l) => asText(l.id)));
  for (const l of detailsOf(held))
    if (l.submitted !== true && !known.has(asText(l.id))) out.data.details.push(deepCopy(l));
  // Another guest's view of the order carries no names: this guest's own stay.
  const customer = mapOf(out.data.customer);
  if (!Object.keys(customer).length && isMap(held.data?.customer)) out.data.customer = deepCopy(held.data.customer);
  if (asText(held.uuid) !== asText(out.uuid)) return out;
  // A payment this browser holds that the backend does not list yet (an approval on its
  // way to the order, a checkout still open) stays with the order.
  const listed = new Set(out.data.pay.map((p: JsonMap) => asText(p.id)));
  for (const p of listOf(held.data?.pay).filter(isMap)) if (!listed.has(asText(p.id))) out.data.pay.push(deepCopy(p));
  if (!(typeof out.daily_seq === "number" && out.daily_seq > 0) && typeof held.daily_seq === "number") out.daily_seq = held.daily_seq;
  return out;
}
