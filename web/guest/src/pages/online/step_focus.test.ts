import { describe, expect, it } from "vitest";
import { headingTakesFocus, type Focused } from "./step_focus";

describe("headingTakesFocus", () => {
  it("moves focus to a new step's heading unless the guest is in one of its fields", () => {
    const cases: Array<[string, Focused | null, boolean]> = [
      ["nothing focused", null, true],
      ["the page", { tagName: "BODY" }, true],
      ["the Continue button", { tagName: "BUTTON" }, true],
      ["the heading itself", { tagName: "H2" }, true],
      // The guest has tapped into a field before the move ran.
      ["the street field", { tagName: "INPUT" }, false],
      ["a note", { tagName: "textarea" }, false],
      ["a choice list", { tagName: "SELECT" }, false],
      ["an editable block", { tagName: "DIV", isContentEditable: true }, false],
    ];
    for (const [name, active, want] of cases) expect(headingTakesFocus(active), name).toBe(want);
  });
});
