import { afterEach, describe, expect, it, vi } from "vitest";
import { Box, memoryStorage } from "./box";
import { newPaymentId, newUuid } from "./ids";

const uuidShape = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe("ids on a page that is not a secure context", () => {
  const realRandomUuid = crypto.randomUUID;
  afterEach(() => {
    Object.defineProperty(crypto, "randomUUID", { value: realRandomUuid, configurable: true, writable: true });
  });

  it.each([
    { name: "all zero bytes", fill: 0x00 },
    { name: "all one bits", fill: 0xff },
    { name: "a middle value", fill: 0x5a },
  ])("version 4 and the variant bits from $name", ({ fill }) => {
    const id = newUuid((b) => b.fill(fill));
    expect(id).toMatch(uuidShape);
  });

  it("works with no randomUUID and two ids differ", () => {
    Object.defineProperty(crypto, "randomUUID", { value: undefined, configurable: true, writable: true });
    const a = newUuid();
    const b = newUuid();
    expect(a).toMatch(uuidShape);
    expect(a).not.toBe(b);
    expect(newPaymentId()).toMatch(/^[0-9a-f]{32}$/);
  });
});

describe("the box lock without a lock manager", () => {
  const opts = { useLockManager: false, lockTtlMs: 300, settleMs: 2, pollMs: 5 };
  const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

  // Read, wait, write: two tabs interleaving would lose one of the increments.
  const increment = (box: Box) => box.locked(async () => {
    const n = box.get<number>("n") ?? 0;
    await pause(10);
    box.put("n", n + 1);
  });

  it.each([
    { name: "two tabs", tabs: 2, each: 3 },
    { name: "one tab asking twice at once", tabs: 1, each: 4 },
  ])("$name: no change is lost", async ({ tabs, each }) => {
    const storage = memoryStorage();
    const boxes = Array.from({ length: tabs }, () => new Box("b", storage, opts));
    await Promise.all(boxes.flatMap((b) => Array.from({ length: each }, () => increment(b))));
    expect(boxes[0]!.get("n")).toBe(tabs * each);
    expect(storage.getItem("b:__lock")).toBeNull();
  });

  it("a lock left by a closed tab is taken once it expires, a live one is waited for", async () => {
    const storage = memoryStorage();
    let clock = 1000;
    const box = new Box("b", storage, { ...opts, now: () => clock });
    storage.setItem("b:__lock", JSON.stringify({ owner: "other", expires: 1200 }));
    let ran = false;
    const run = box.locked(async () => void (ran = true));
    await pause(30);
    expect(ran).toBe(false);
    clock = 1201;
    await run;
    expect(ran).toBe(true);
  });

  it("a failing section releases the lock", async () => {
    const storage = memoryStorage();
    const box = new Box("b", storage, opts);
    await expect(box.locked(async () => { throw new Error("no"); })).rejects.toThrow("no");
    expect(storage.getItem("b:__lock")).toBeNull();
    await expect(box.locked(async () => 7)).resolves.toBe(7);
  });

  // On a clock of the test's own: ten lifetimes of the lock pass while the section runs,
  // each renewal on time whatever the machine is doing.
  it("the lock is renewed while a long section runs", async () => {
    vi.useFakeTimers();
    try {
      const storage = memoryStorage();
      const a = new Box("b", storage, { ...opts, lockTtlMs: 30 });
      const b = new Box("b", storage, { ...opts, lockTtlMs: 30 });
      const order: string[] = [];
      let finishA = () => {};
      const long = a.locked(async () => {
        order.push("a in");
        await new Promise<void>((r) => (finishA = r));
        order.push("a out");
      });
      await vi.advanceTimersByTimeAsync(5);
      const short = b.locked(async () => void order.push("b"));
      await vi.advanceTimersByTimeAsync(300);
      expect(order).toEqual(["a in"]);
      finishA();
      await vi.advanceTimersByTimeAsync(50);
      await Promise.all([long, short]);
      expect(order).toEqual(["a in", "a out", "b"]);
    } finally {
      vi.useRealTimers();
    }
  });
});
