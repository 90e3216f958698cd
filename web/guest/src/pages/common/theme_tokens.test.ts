/// <reference types="node" />
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { accessibleShade, contrast, drawnPairs, hex, parseOnlineTheme, parsePresets, rgbOf, Rgb, themeCss, themeTokens } from "./theme_tokens";

const themeDir = join(__dirname, "../../../../../app/theme");
const presets = parsePresets(readFileSync(join(themeDir, "theme_presets.cpp"), "utf8"));
const online = parseOnlineTheme(readFileSync(join(themeDir, "online_order_theme.cpp"), "utf8"));
const rgb = (h: string): Rgb => rgbOf(parseInt(h.slice(1), 16));

describe("theme colours from the station's theme data", () => {
  it("reads the three presets and the online-order look as the station writes them", () => {
    expect(Object.keys(presets).sort()).toEqual(["cafe", "dark", "modern"]);
    expect(hex(presets.modern!.primary)).toBe("#009688");
    expect(hex(presets.cafe!.error)).toBe("#e76f51");
    expect(presets.dark!.dark).toBe(true);
    expect(hex(online.primary)).toBe("#e8573a");
    expect(hex(online.onPrimary)).toBe("#ffffff");
    expect(hex(online.outline)).toBe("#b0a8a0");
  });

  it("reaches AA for every pair the pages draw, in every theme", () => {
    const problems: string[] = [];
    for (const [name, roles] of [...Object.entries(presets), ["online", online] as const]) {
      const tokens = themeTokens(roles);
      for (const [fg, bg, ratio] of drawnPairs) {
        const c = contrast(rgb(tokens[fg]!), rgb(tokens[bg]!));
        if (c < ratio) problems.push(`${name}: ${fg} on ${bg} is ${c.toFixed(2)}:1`);
      }
      for (const snack of ["--snack-green", "--snack-orange", "--snack-red", "--snack-plain"])
        if (contrast(rgb(tokens[snack]!), [255, 255, 255]) < 4.5) problems.push(`${name}: white on ${snack}`);
    }
    expect(problems).toEqual([]);
  });

  it("keeps a colour that passes and darkens one that does not, as little as needed", () => {
    const white: Rgb = [255, 255, 255];
    expect(accessibleShade([0, 121, 107], [white], 4.5)).toEqual([0, 121, 107]);
    const teal = accessibleShade(rgbOf(0x009688), [white], 4.5);
    expect(contrast(teal, white)).toBeGreaterThanOrEqual(4.5);
    // Not much darker than it must be, and the same hue.
    expect(contrast(teal, white)).toBeLessThan(4.7);
    expect(teal[0]).toBe(0);
    expect(teal[1]! / teal[2]!).toBeCloseTo(0x96 / 0x88, 1);
    expect(contrast(accessibleShade(rgbOf(0x333333), [[0, 0, 0]], 4.5, true), [0, 0, 0])).toBeGreaterThanOrEqual(4.5);
  });

  it("writes one block per theme, the modern one also as the default", () => {
    const css = themeCss(presets, online);
    for (const sel of [":root {", ':root[data-theme="modern"]', ':root[data-theme="cafe"]', ':root[data-theme="dark"]', ':root[data-theme="online"]'])
      expect(css).toContain(sel);
    expect(css).toContain("color-scheme: dark");
  });

  it("fails loudly when the station's data loses a role", () => {
    expect(() => parsePresets("constexpr PresetColors kOdd = { /*dark*/ false, /*primary*/ 0x000000 };")).toThrow(/onPrimary/);
  });
});
