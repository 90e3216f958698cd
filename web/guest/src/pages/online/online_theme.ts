// The online site's own look: the station's online-order colours, read from its theme
// source when the site is built, each darkened only as far as a guest needs to read it
// (4.5:1 for text, 3:1 for the edges of controls).
import source from "../../../../../app/theme/online_order_theme.cpp?raw";

export type Roles = Record<string, string>;

// "s.primary = onlineOrderThemeRgb(0xFFE8573A);", "s.onPrimary = Qt::white;" and
// "k.pageBackground = ...": role name to "#rrggbb".
export function themeRoles(text: string): Roles {
  const roles: Roles = {};
  const named: Record<string, string> = { white: "#ffffff", black: "#000000" };
  const line = /\b[sk]\.(\w+)\s*=\s*(?:onlineOrderThemeRgb\(0x[0-9a-fA-F]{2}([0-9a-fA-F]{6})\)|(?:QColor\()?Qt::(white|black)\)?)\s*;/g;
  for (const m of text.matchAll(line)) roles[m[1]!] = m[2] ? `#${m[2].toLowerCase()}` : named[m[3]!]!;
  return roles;
}

function channels(hex: string): [number, number, number] {
  const v = hex.replace("#", "");
  return [0, 2, 4].map((i) => parseInt(v.slice(i, i + 2), 16)) as [number, number, number];
}

function luminance(hex: string): number {
  const [r, g, b] = channels(hex).map((c) => {
    const x = c / 255;
    return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
}

export function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi! + 0.05) / (lo! + 0.05);
}

// `a` moved toward `b` by the share t (0 = a, 1 = b).
export function mix(a: string, b: string, t: number): string {
  const ca = channels(a);
  const cb = channels(b);
  return `#${ca.map((c, i) => Math.round(c * (1 - t) + cb[i]! * t).toString(16).padStart(2, "0")).join("")}`;
}

// The colour itself when it reads at `ratio` on every background, else the lightest
// shade of it toward black that does.
export function readable(colour: string, backgrounds: string[], ratio: number): string {
  for (let t = 0; t <= 1.0001; t += 0.01) {
    const c = mix(colour, "#000000", t);
    if (backgrounds.every((b) => contrast(c, b) >= ratio)) return c;
  }
  return "#000000";
}

// A badge's text on a 15 % tint of its own colour over the surface: the shade of the
// colour that reads there.
export function badgeColour(colour: string, surface: string): string {
  for (let t = 0; t <= 1.0001; t += 0.01) {
    const c = mix(colour, "#000000", t);
    if (contrast(c, mix(surface, c, 0.15)) >= 4.5) return c;
  }
  return "#000000";
}

const text = 4.5;
const edge = 3;

// The guest pages' colour variables for the online site.
export function onlineTokens(r: Roles = themeRoles(source)): Record<string, string> {
  const page = r.pageBackground ?? r.surface!;
  const grounds = [r.surface!, page, r.surfaceContainerHighest!, r.surfaceVariant!, "#ffffff"];
  // Filled controls carry white text, and the same colour is text on every ground.
  const primary = readable(r.primary!, [...grounds, r.onPrimary!], text);
  const error = readable(r.error!, [...grounds, r.onError!], text);
  return {
    "--primary": primary, "--on-primary": r.onPrimary!, "--secondary": r.secondary!,
    "--error": error, "--on-error": r.onError!,
    "--surface": r.surface!, "--on-surface": r.onSurface!, "--surface-variant": r.surfaceVariant!,
    "--container": r.surfaceContainerHighest!, "--on-surface-variant": readable(r.onSurfaceVariant!, grounds, text),
    "--outline": readable(r.outline!, grounds, edge), "--outline-variant": r.outlineVariant!,
    "--background": page, "--on-background": r.onBackground!,
    "--green": readable("#2e7d32", grounds, text), "--orange": readable("#ef6c00", grounds, text),
    "color-scheme": "light",
  };
}

// A past order's status colour, by the status exactly as the backend wrote it.
export function statusColour(status: string, tokens: Record<string, string>): string {
  const surface = tokens["--surface"]!;
  switch (status) {
    case "submitted": return badgeColour("#ef6c00", surface);
    case "accepted": case "confirmed": return badgeColour("#1565c0", surface);
    case "ready": return badgeColour("#2e7d32", surface);
    case "completed": return badgeColour(tokens["--primary"]!, surface);
    case "void": case "cancelled": return badgeColour(tokens["--error"]!, surface);
    default: return badgeColour(tokens["--on-surface-variant"]!, surface);
  }
}

export const tokens = onlineTokens();

// Put on the page's root while an online page is shown, whatever theme the store's
// stations use; taken off when it goes.
export function applyOnlineTheme(root: HTMLElement): () => void {
  root.dataset.site = "online";
  for (const [k, v] of Object.entries(tokens)) root.style.setProperty(k, v);
  return () => {
    delete root.dataset.site;
    for (const k of Object.keys(tokens)) root.style.removeProperty(k);
  };
}
