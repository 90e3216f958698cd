// What the places function's answers give the delivery address step: the suggestions of
// a search, the parts of a picked place, or the problem to tell the guest.
import type { Address } from "../../order/online_edits";
import { isMap, listOf, mapOf } from "../../order/types";
import { asText } from "../../util/money";

export interface Suggestion {
  description: string;
  placeId: string;
}

// An answer that is no list of places (the lookup refused, its allowance spent, a reply
// of another shape) is said as a problem, never shown as an empty list. "ZERO_RESULTS"
// is an answer: nothing matches yet.
export function readSuggestions(reply: unknown): { suggestions: Suggestion[]; problem: string | null } {
  const r = mapOf(reply);
  const status = asText(r.status);
  if (!Array.isArray(r.predictions) || (status !== "" && status !== "OK" && status !== "ZERO_RESULTS"))
    return { suggestions: [], problem: "online_search_unavailable" };
  // A prediction without a place could not be picked.
  const suggestions = listOf(r.predictions).filter(isMap).map((p) => ({ description: asText(p.description), placeId: asText(p.place_id) }))
    .filter((p) => p.placeId && p.description);
  return { suggestions, problem: null };
}

const parts = ["street_number", "route", "locality", "administrative_area_level_1", "postal_code"] as const;

// A picked place's street, city, state and ZIP; null when the answer holds no place.
export function placeAddress(reply: unknown): Pick<Address, "addr1" | "city" | "state" | "zip"> | null {
  const r = mapOf(reply);
  const comps = listOf(mapOf(r.result).address_components).filter(isMap);
  if (r.status !== "OK" || !comps.length) return null;
  const got: Record<(typeof parts)[number], string> = { street_number: "", route: "", locality: "", administrative_area_level_1: "", postal_code: "" };
  for (const c of comps) {
    const type = parts.find((x) => listOf(c.types).includes(x));
    if (type) got[type] = asText(type === "administrative_area_level_1" ? c.short_name : c.long_name);
  }
  return { addr1: got.street_number ? `${got.street_number} ${got.route}` : got.route, city: got.locality,
           state: got.administrative_area_level_1, zip: got.postal_code };
}
