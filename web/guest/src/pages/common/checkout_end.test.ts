// Where the hosted checkout's dialog stops waiting: approved, or an end that pays nothing.
import { describe, expect, it } from "vitest";
import { checkoutEnded } from "./payments";

describe("the checkout dialog's ends", () => {
  const cases: [string, boolean][] = [
    ["DECLINED", true], ["CANCELLED", true], ["REFUNDED", true], ["VOIDED", true], ["VOID", true],
    ["PENDING", false], ["APPROVED", false], ["", false],
  ];
  it.each(cases)("%s ends without paying: %s", (status, ends) => expect(checkoutEnded(status)).toBe(ends));
});
