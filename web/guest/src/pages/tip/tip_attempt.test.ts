// The tip page's attempt: one id until the card's answer is known, across a reload.
import { describe, expect, it } from "vitest";
import { Box, memoryStorage } from "../../util/box";
import { tipAttempts } from "./tip_attempt";

describe("the tip page's attempt", () => {
  it("a reload before the answer sends the same id and amount; an answer ends it", () => {
    const storage = memoryStorage();
    const first = tipAttempts(new Box("store_s1_tip", storage), "o1").take(3.52);
    // The page reloaded: a new page over the same box, the guest tapping another tile.
    const reloaded = tipAttempts(new Box("store_s1_tip", storage), "o1");
    expect(reloaded.take(4.69)).toEqual(first);
    // Another order's tip is an attempt of its own.
    expect(tipAttempts(new Box("store_s1_tip", storage), "o2").take(1).id).not.toBe(first.id);
    reloaded.end();
    const next = tipAttempts(new Box("store_s1_tip", storage), "o1").take(4.69);
    expect(next.id).not.toBe(first.id);
    expect(next.amount).toBe(4.69);
    expect(tipAttempts(new Box("store_s1_tip", storage), "o2").take(9).amount).toBe(1);
  });

  it("without a box the attempt lives as long as the page", () => {
    const a = tipAttempts(null, "o1");
    const id = a.take(2).id;
    expect(a.take(3).id).toBe(id);
    a.end();
    expect(a.take(3).id).not.toBe(id);
  });
});
