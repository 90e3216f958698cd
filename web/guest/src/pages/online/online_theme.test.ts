import { describe, expect, it } from "vitest";
import source from "../../../../../app/theme/online_order_theme.cpp?raw";
import { badgeColour, contrast, mix, onlineTokens, readable, statusColour, themeRoles } from "./online_theme";

describe("online colours", () => {
  const roles = themeRoles(source);

  it("are read from the station's online-order theme", () => {
    expect(roles).toMatchObject({
      primary: "#e8573a", onPrimary: "#ffffff", secondary: "#ff9a3e", error: "#e53935", onError: "#ffffff", surface: "#fffcf8",
      onSurface: "#2d2d2d", surfaceVariant: "#fff3eb", surfaceContainerHighest: "#fff0e6", onSurfaceVariant: "#5c5c5c",
      outline: "#b0a8a0", outlineVariant: "#e8dfd6", background: "#ffffff", onBackground: "#000000", pageBackground: "#fffcf8",
    });
  });

  it("read at 4.5:1 as text and 3:1 as a control's edge on every ground the pages use", () => {
    const tk = onlineTokens(roles);
    const grounds = [tk["--surface"]!, tk["--background"]!, tk["--container"]!, tk["--surface-variant"]!, "#ffffff"];
    for (const name of ["--primary", "--error", "--on-surface", "--on-surface-variant", "--green", "--orange"])
      for (const g of grounds) expect(contrast(tk[name]!, g), `${name} on ${g}`).toBeGreaterThanOrEqual(4.5);
    expect(contrast(tk["--on-primary"]!, tk["--primary"]!)).toBeGreaterThanOrEqual(4.5);
    expect(contrast(tk["--on-error"]!, tk["--error"]!)).toBeGreaterThanOrEqual(4.5);
    for (const g of grounds) expect(contrast(tk["--outline"]!, g)).toBeGreaterThanOrEqual(3);
  });

  it("keep a colour that already reads and darken one that does not only as far as needed", () => {
    expect(readable("#1a1f71", ["#ffffff"], 4.5)).toBe("#1a1f71");
    const dark = readable("#e8573a", ["#ffffff"], 4.5);
    expect(contrast(dark, "#ffffff")).toBeGreaterThanOrEqual(4.5);
    expect(contrast("#e8573a", "#ffffff")).toBeLessThan(4.5);
    // Not darker than it needs: part of the way back toward the store's colour no longer reads.
    expect(contrast(mix(dark, "#e8573a", 0.15), "#ffffff")).toBeLessThan(4.5);
  });

  it("give each past order's status its colour, readable on its own tint", () => {
    const tk = onlineTokens(roles);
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
      expect(contrast(got, mix(tk["--surface"]!, got, 0.15)), status).toBeGreaterThanOrEqual(4.5);
    }
    expect(new Set(["submitted", "accepted", "ready", "completed", "void", "other"].map(base)).size).toBe(6);
  });
});
