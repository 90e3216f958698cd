import { describe, expect, it } from "vitest";
import { normalisePhone } from "./phone";

describe("a phone typed under the hint +1 (555) 123-4567", () => {
  it.each([
    { typed: "5550104567", stored: "+15550104567" },
    { typed: "(555) 010-4567", stored: "+15550104567" },
    { typed: "555.010.4567 ", stored: "+15550104567" },
    { typed: "15550104567", stored: "+15550104567" },
    { typed: "1 (555) 010-4567", stored: "+15550104567" },
    { typed: "+1 (555) 010-4567", stored: "+15550104567" },
    { typed: "+44 20 7946 0958", stored: "+442079460958" },
    { typed: "", stored: "" },
  ])("$typed is sent as $stored", ({ typed, stored }) => {
    expect(normalisePhone(typed)).toBe(stored);
  });
});
