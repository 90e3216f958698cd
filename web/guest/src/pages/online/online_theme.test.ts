/// <reference types="node" />
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { contrast, mix, parseOnlineTheme, themeTokens, type Rgb } from "../common/theme_tokens";
import { badgeColour, readable, statusColour } from "./online_theme";

const rgb = (c: string): Rgb => [0, 2, 4].map((i) => parseInt(c.slice(1 + i, 3 + i), 16)) as Rgb;
const tk = themeTokens(parseOnlineTheme(readFileSync(join(__dirname, "../../../../../app/theme/online_order_theme.cpp"), "utf8")));

describe("online colours", () => {
  it("keep a colour that already reads and darken one that does not only as far as needed", () => {
    expect(readable("#1a1f71", ["#ffffff"], 4.5)).toBe("#1a1f71");
    const dark = readable("#e8573a", ["#ffffff"], 4.5);
    expect(contrast(rgb(dark), [255, 255, 255])).toBeGreaterThanOrEqual(4.5);
    expect(contrast(rgb("#e8573a"), [255, 255, 255])).toBeLessThan(4.5);
    // Not darker than it needs: part of the way back toward the store's colour no longer reads.
    expect(contrast(mix(rgb(dark), rgb("#e8573a"), 0.15), [255, 255, 255])).toBeLessThan(4.5);
  });

  it("give each past order's status its colour, readable on its own tint", () => {
    const base = (status: string) => statusColour(status, tk);
    const cases: Array<[string, string]> = [
      ["submitted", badgeColour("#ef6c00", tk["--surface"]!)],
      ["accepted", badgeColour("#1565c0", tk["--surface"]!)],
      ["confirmed", badgeColour("#1565c0", tk["--surface"]!)],
      ["ready", badgeColour("#2e7d32", tk["--surface"]!)],
      ["completed", badgeColour(tk["--primary"]!, tk["--surface"]!)],
      ["void", badgeColour(tk["--error"]!, tk["--surface"]!)],
      ["cancelled", badgeColour(tk["--error"]!, tk["--surface"]!)],
      // Spelled otherwise: muted.
      ["Ready", badgeColour(tk["--on-surface-variant"]!, tk["--surface"]!)],
      ["unknown", badgeColour(tk["--on-surface-variant"]!, tk["--surface"]!)],
    ];
    for (const [status, want] of cases) {
      const got = base(status);
      expect(got, status).toBe(want);
      expect(contrast(rgb(got), mix(rgb(tk["--surface"]!), rgb(got), 0.15)), status).toBeGreaterThanOrEqual(4.5);
    }
    expect(new Set(["submitted", "accepted", "ready", "completed", "void", "other"].map(base)).size).toBe(6);
  });
});
