import { describe, expect, it } from "vitest";
import { placeAddress, readSuggestions } from "./address_search";

const elm = { description: "500 Elm St, Springfield, IL, USA", place_id: "fx-500-elm" };
const oak = { description: "12 Oak Ave, Springfield, IL, USA", place_id: "fx-12-oak" };
const unavailable = "online_search_unavailable";

describe("readSuggestions", () => {
  const cases: Array<{ name: string; reply: unknown; want: string[]; problem: string | null }> = [
    { name: "places found", reply: { status: "OK", predictions: [elm, oak] }, want: ["fx-500-elm", "fx-12-oak"], problem: null },
    { name: "nothing matches yet", reply: { status: "ZERO_RESULTS", predictions: [] }, want: [], problem: null },
    { name: "a list without a status", reply: { predictions: [elm] }, want: ["fx-500-elm"], problem: null },
    { name: "a prediction without a place is left out", reply: { status: "OK", predictions: [elm, { description: "Somewhere" }, "x"] },
      want: ["fx-500-elm"], problem: null },
    // Answers that hold no search: the guest is told, not left with an empty list.
    { name: "the lookup's allowance spent", reply: { status: "OVER_QUERY_LIMIT", predictions: [], error_message: "quota" }, want: [], problem: unavailable },
    { name: "the lookup refused", reply: { status: "REQUEST_DENIED", error_message: "key" }, want: [], problem: unavailable },
    { name: "a status without its list", reply: { status: "OK" }, want: [], problem: unavailable },
    { name: "no answer", reply: null, want: [], problem: unavailable },
    { name: "a list in place of an answer", reply: [elm], want: [], problem: unavailable },
  ];
  for (const c of cases)
    it(c.name, () => {
      const got = readSuggestions(c.reply);
      expect(got.suggestions.map((s) => s.placeId)).toEqual(c.want);
      expect(got.problem).toBe(c.problem);
    });

  it("keeps each suggestion's description", () => {
    expect(readSuggestions({ status: "OK", predictions: [elm] }).suggestions).toEqual([{ description: elm.description, placeId: elm.place_id }]);
  });
});

describe("placeAddress", () => {
  const component = (long: string, short: string, ...types: string[]) => ({ long_name: long, short_name: short, types });
  const details = (...components: unknown[]) => ({ status: "OK", result: { address_components: components } });
  const city = [component("Springfield", "Springfield", "locality", "political"), component("Illinois", "IL", "administrative_area_level_1", "political"),
                component("United States", "US", "country", "political")];

  it("reads the street, city, state's short name and ZIP", () => {
    expect(placeAddress(details(component("500", "500", "street_number"), component("Elm St", "Elm St", "route"), ...city,
                                component("62704", "62704", "postal_code"))))
      .toEqual({ addr1: "500 Elm St", city: "Springfield", state: "IL", zip: "62704" });
  });

  it("takes a street without a number as it is", () => {
    expect(placeAddress(details(component("Maple Rd", "Maple Rd", "route"), ...city))).toEqual({ addr1: "Maple Rd", city: "Springfield", state: "IL", zip: "" });
  });

  it("finds no place in an answer that holds none", () => {
    for (const reply of [{ status: "NOT_FOUND" }, { status: "OVER_QUERY_LIMIT", result: details(...city).result }, details(), null])
      expect(placeAddress(reply), JSON.stringify(reply)).toBeNull();
  });
});
