import { describe, expect, it } from "vitest";
import { loadOnce } from "./load_once";

describe("loadOnce", () => {
  it("shares one load among callers and tries again only after a failure", async () => {
    const answers = [new Error("offline"), "code"];
    let calls = 0;
    const load = loadOnce(async () => {
      const a = answers[calls++];
      if (a instanceof Error) throw a;
      return a!;
    });
    const first = [load(), load()];
    expect(first[0]).toBe(first[1]);
    for (const p of first) await expect(p).rejects.toThrow("offline");
    expect(await load()).toBe("code");
    expect(await load()).toBe("code");
    expect(calls).toBe(2);
  });
});
