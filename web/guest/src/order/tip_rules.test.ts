import { describe, expect, it } from "vitest";
import { canPayTip, cartTipAmount, effectiveTipPct, filterCustomAmount, parseTipPresets, payTipLabel, presetTiles, tipAmount } from "./tip_rules";
import { cardNumberProblem, expiryInput, expiryProblem, cardNumberInput, requiredProblem } from "./card_entry";

describe("tip amounts", () => {
  it("offers 15, 18 and 20 % of the total, unrounded", () => {
    const tiles = presetTiles(23.45);
    expect(tiles.map((t) => t.label)).toEqual(["15%", "18%", "20%"]);
    expect(tiles.map((t) => payTipLabel(t.amount))).toEqual(["Pay Tip $3.52", "Pay Tip $4.22", "Pay Tip $4.69"]);
    expect(tiles[0]!.amount).toBeCloseTo(3.5175, 10);
    expect(presetTiles(0).every((t) => payTipLabel(t.amount) === "Select Tip Amount")).toBe(true);
  });

  const typed: { name: string; input: string; kept: string; amount: number }[] = [
    { name: "two decimals", input: "4.25", kept: "4.25", amount: 4.25 },
    { name: "a third decimal is dropped", input: "4.256", kept: "4.25", amount: 4.25 },
    { name: "a lone point reads 0", input: ".", kept: ".", amount: 0 },
    { name: "letters stop the amount", input: "3a1", kept: "3", amount: 3 },
    { name: "empty", input: "", kept: "", amount: 0 },
  ];
  it.each(typed)("custom amount: $name", (c) => {
    const kept = filterCustomAmount(c.input);
    expect(kept).toBe(c.kept);
    expect(tipAmount(true, kept, 9)).toBe(c.amount);
  });

  it("keeps the preset under a ticked custom box", () => {
    expect(tipAmount(false, "7", 3.5)).toBe(3.5);
    expect(tipAmount(true, "7", 3.5)).toBe(7);
    expect(tipAmount(false, "7", null)).toBe(0);
  });

  const pay: { name: string; amount: number; magensa: boolean; number: string; expiry: string; cvv: string; can: boolean }[] = [
    { name: "hosted checkout needs only an amount", amount: 2, magensa: false, number: "", expiry: "", cvv: "", can: true },
    { name: "no amount", amount: 0, magensa: false, number: "", expiry: "", cvv: "", can: false },
    { name: "12 digits are too few", amount: 2, magensa: true, number: "4111 1111 1111", expiry: "12/30", cvv: "123", can: false },
    { name: "13 digits, expiry and CVV", amount: 2, magensa: true, number: "4111 1111 1111 1", expiry: "12/30", cvv: "123", can: true },
    { name: "a short expiry", amount: 2, magensa: true, number: "4111 1111 1111 1111", expiry: "12/3", cvv: "123", can: false },
  ];
  it.each(pay)("pay button: $name", (c) => {
    expect(canPayTip(c.amount, c.magensa, { number: c.number, expiry: c.expiry, cvv: c.cvv })).toBe(c.can);
  });
});

describe("card entry", () => {
  it.each([
    ["12 digits", "411111111111", "Enter a valid card number"],
    ["a wrong check digit", "4111111111111112", "Invalid card number"],
    ["the approved test card", "4111 1111 1111 1111", null],
  ])("card number: %s", (_n, text, want) => expect(cardNumberProblem(text)).toBe(want));
  it.each([
    ["month 13", "13/30", "Invalid"],
    ["month 00", "00/30", "Invalid"],
    ["three digits", "12/3", "MM/YY"],
    ["a past year passes", "12/20", null],
  ])("expiry: %s", (_n, text, want) => expect(expiryProblem(text)).toBe(want));
  it("formats as it is typed", () => {
    expect(cardNumberInput("41111111111111112")).toBe("4111 1111 1111 1111");
    expect(["1", "12", "123"].map(expiryInput)).toEqual(["1", "12", "12/3"]);
    expect(expiryInput("12/")).toBe("12");
    expect(requiredProblem("   ")).toBe("Required");
  });
});

describe("the cart's tip", () => {
  const presets: { name: string; setting: unknown; presets: number[] }[] = [
    { name: "missing: the defaults", setting: undefined, presets: [15, 18, 20, 25] },
    { name: "a non-number with blanks is dropped", setting: "10, abc ,20", presets: [10, 20] },
    { name: "a decimal is no integer", setting: "12.5,18", presets: [18] },
    { name: "empty", setting: "", presets: [] },
  ];
  it.each(presets)("presets: $name", (c) => {
    expect(parseTipPresets(c.setting)).toEqual(c.presets);
  });

  const amounts: { name: string; chosen: number | null; presets: number[]; custom: string; amount: number }[] = [
    { name: "nothing chosen: the first preset", chosen: null, presets: [15, 18], custom: "", amount: 6 },
    { name: "a chosen preset", chosen: 20, presets: [15, 18], custom: "", amount: 8 },
    { name: "Other with an amount", chosen: -1, presets: [15], custom: "3.5", amount: 3.5 },
    { name: "Other with no number", chosen: -1, presets: [15], custom: "x", amount: 0 },
    { name: "No Tip", chosen: 0, presets: [15], custom: "9", amount: 0 },
    { name: "no presets, nothing chosen", chosen: null, presets: [], custom: "", amount: 0 },
  ];
  it.each(amounts)("amount on 40.00: $name", (c) => {
    expect(cartTipAmount(effectiveTipPct(c.chosen, c.presets), 40, c.custom)).toBeCloseTo(c.amount, 10);
  });
});
