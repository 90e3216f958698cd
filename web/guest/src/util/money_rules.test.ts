// The money rule the station and the backend apply too, over the case table all read
// (tests/shared_rules at the top of the repository), and the texts built on it.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixed2, money, percentOfCents, roundCents } from "./money";

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Case = any;
const table = JSON.parse(
  readFileSync(new URL("../../../../tests/shared_rules/percent_of.json", import.meta.url), "utf8"),
) as { cases: Case[] };

describe("a percentage of an amount", () => {
  it.each(table.cases.map((c) => [c.name, c] as [string, Case]))("%s", (_n: string, c: Case) => {
    expect(fixed2(percentOfCents(c.amount, c.rate) / 100)).toBe(c.want);
    expect(fixed2(c.amount * c.rate)).toBe(c.want);
  });
});

describe("money texts", () => {
  it.each([
    [0.125, 13, "$0.13"],
    [-0.125, -13, "$-0.13"],
    [1.005, 100, "$1.00"],
    [2.5, 250, "$2.50"],
    [28.08, 2808, "$28.08"],
    [-0.004, 0, "$0.00"],
  ])("%s", (value: number, cents: number, text: string) => {
    expect(roundCents(value)).toBe(cents);
    expect(money(value)).toBe(text);
  });
});
