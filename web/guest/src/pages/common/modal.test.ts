import { describe, expect, it } from "vitest";
import { nextInCycle } from "./modal";

describe("Tab inside a dialog", () => {
  it("goes round the dialog's controls and never out of it", () => {
    const items = ["close", "name", "pay"];
    const cases: Array<[string | null, boolean, string]> = [
      ["close", false, "name"], ["pay", false, "close"], ["close", true, "pay"], ["name", true, "close"],
      // Focus outside the dialog (or on the dialog itself) comes in at the first or the last.
      [null, false, "close"], [null, true, "pay"], ["elsewhere", false, "close"], ["elsewhere", true, "pay"],
    ];
    for (const [from, back, want] of cases) expect(nextInCycle(items, from, back), `${from} ${back}`).toBe(want);
    expect(nextInCycle(["only"], "only", false)).toBe("only");
    expect(nextInCycle([], null, false)).toBeNull();
  });
});
