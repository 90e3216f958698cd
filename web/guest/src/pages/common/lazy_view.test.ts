import { describe, expect, it } from "vitest";
import { openLoaded } from "./lazy_view";

describe("A view opened while its code loads", () => {
  it("opens once for taps made while it loads or is open, and again once it closed", async () => {
    let codeGoes = () => undefined as void;
    const code = new Promise<void>((r) => (codeGoes = r));
    const start = () => code;
    let closeSheet = (_: string) => undefined as void;
    let opened = 0;
    const open = () => {
      opened++;
      return new Promise<string>((r) => (closeSheet = r));
    };
    const first = openLoaded(start, open, true);
    const whileLoading = openLoaded(start, open, true);
    codeGoes();
    await Promise.resolve();
    await Promise.resolve();
    expect(opened, "one sheet for a tap while the code loads").toBe(1);
    expect(await whileLoading).toBeNull();
    const whileOpen = openLoaded(start, open, true);
    await Promise.resolve();
    await Promise.resolve();
    expect(opened, "none for a tap while it is open").toBe(1);
    expect(await whileOpen).toBeNull();
    closeSheet("closed");
    expect(await first).toBe("closed");
    const again = openLoaded(start, open, true);
    await Promise.resolve();
    await Promise.resolve();
    expect(opened, "opens again after it closed").toBe(2);
    closeSheet("again");
    expect(await again).toBe("again");
  });

  it("stacks views not asked to open one at a time (an editor per dish)", async () => {
    let opened = 0;
    const start = () => Promise.resolve();
    const open = () => Promise.resolve(++opened);
    expect(await Promise.all([openLoaded(start, open), openLoaded(start, open)])).toEqual([1, 2]);
  });
});
