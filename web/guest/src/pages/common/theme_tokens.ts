// The guest pages' colours, made at build time from the station's theme data: the three
// presets (app/theme/theme_presets.cpp) and the online-order look
// (app/theme/online_order_theme.cpp). Where a preset colour is too light for the text
// or control drawn with it, a darker shade of the same hue is used (a lighter one in the
// dark theme), so every pair the pages draw reaches WCAG AA: 4.5:1 for text, 3:1 for
// control edges.

export type Rgb = [number, number, number];

export interface ThemeRoles {
  dark: boolean;
  primary: Rgb; onPrimary: Rgb; secondary: Rgb; onSecondary: Rgb; error: Rgb; onError: Rgb;
  surface: Rgb; onSurface: Rgb; surfaceVariant: Rgb; surfaceContainerHighest: Rgb; onSurfaceVariant: Rgb;
  outline: Rgb; outlineVariant: Rgb; background: Rgb; onBackground: Rgb;
}

const roleNames = ["primary", "onPrimary", "secondary", "onSecondary", "error", "onError", "surface", "onSurface",
  "surfaceVariant", "surfaceContainerHighest", "onSurfaceVariant", "outline", "outlineVariant", "background", "onBackground"] as const;

export function rgbOf(value: number): Rgb {
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

export function hex([r, g, b]: Rgb): string {
  return `#${[r, g, b].map((c) => c.toString(16).padStart(2, "0")).join("")}`;
}

// The presets as theme_presets.cpp writes them: `constexpr PresetColors kName = { /*role*/ value, ... };`.
export function parsePresets(cpp: string): Record<string, ThemeRoles> {
  const out: Record<string, ThemeRoles> = {};
  for (const m of cpp.matchAll(/constexpr\s+PresetColors\s+k(\w+)\s*=\s*\{([^}]*)\}/g)) {
    const fields: Record<string, string> = {};
    for (const f of m[2]!.matchAll(/\/\*(\w+)\*\/\s*([^,\s]+)/g)) fields[f[1]!] = f[2]!;
    const roles: Partial<ThemeRoles> = { dark: fields.dark === "true" };
    for (const r of roleNames) {
      if (fields[r] === undefined) throw new Error(`theme ${m[1]} has no ${r}`);
      (roles as Record<string, Rgb>)[r] = rgbOf(Number(fields[r]));
    }
    out[m[1]!.toLowerCase()] = roles as ThemeRoles;
  }
  return out;
}

// The online-order look as online_order_theme.cpp builds it: `s.role = ...(0xAARRGGBB)`
// or a named Qt colour.
export function parseOnlineTheme(cpp: string): ThemeRoles {
  const named: Record<string, Rgb> = { white: [255, 255, 255], black: [0, 0, 0] };
  const roles: Partial<ThemeRoles> = {};
  for (const m of cpp.matchAll(/\bs\.(\w+)\s*=\s*([^;]+);/g)) {
    const [, role, value] = m;
    if (role === "dark") roles.dark = value!.trim() === "true";
    const argb = /0x([0-9A-Fa-f]{8})/.exec(value!);
    const qt = /Qt::(\w+)/.exec(value!);
    const rgb = argb ? rgbOf(parseInt(argb[1]!, 16) & 0xffffff) : qt ? named[qt[1]!] : undefined;
    if (rgb && (roleNames as readonly string[]).includes(role!)) (roles as Record<string, Rgb>)[role!] = rgb;
  }
  for (const r of roleNames) if (!roles[r]) throw new Error(`the online theme has no ${r}`);
  return { dark: false, ...roles } as ThemeRoles;
}

function channel(c: number): number {
  const s = c / 255;
  return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
}

export function luminance([r, g, b]: Rgb): number {
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

export function contrast(a: Rgb, b: Rgb): number {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x! + 0.05) / (y! + 0.05);
}

export function mix(a: Rgb, b: Rgb, f: number): Rgb {
  return [0, 1, 2].map((i) => Math.round(a[i]! + (b[i]! - a[i]!) * f)) as Rgb;
}

// The colour itself when it already reaches `ratio` against every one of `against`;
// else the nearest shade towards black (towards white when `lighten`) that does.
export function accessibleShade(colour: Rgb, against: Rgb[], ratio: number, lighten = false): Rgb {
  const target: Rgb = lighten ? [255, 255, 255] : [0, 0, 0];
  for (let step = 0; step <= 100; ++step) {
    const c = mix(colour, target, step / 100);
    if (against.every((a) => contrast(c, a) >= ratio)) return c;
  }
  throw new Error(`no shade of ${hex(colour)} reaches ${ratio}:1`);
}

const luminanceAbove = (c: Rgb) => luminance(c) > 0.5;

// Status colours the pages add to the station's roles (sent lines, snacks).
const statusColours = { green: rgbOf(0x2e7d32), orange: rgbOf(0xef6c00), red: rgbOf(0xc62828), snack: rgbOf(0x323232) };

export interface Tokens {
  [name: string]: string;
}

// The CSS variables of one theme. Text roles reach 4.5:1 on every surface they are drawn
// on; the outline (edges of fields and chips) reaches 3:1 on them.
export function themeTokens(t: ThemeRoles): Tokens {
  const surfaces = [t.surface, t.background, t.surfaceContainerHighest];
  const lighten = t.dark;
  const textOn = (c: Rgb, onColour: Rgb) => accessibleShade(c, [...surfaces, onColour], 4.5, lighten);
  const primary = textOn(t.primary, t.onPrimary);
  const error = textOn(t.error, t.onError);
  const white: Rgb = [255, 255, 255];
  return {
    "--primary": hex(primary), "--on-primary": hex(t.onPrimary),
    "--secondary": hex(accessibleShade(t.secondary, [t.onSecondary], 4.5, !luminanceAbove(t.onSecondary))), "--on-secondary": hex(t.onSecondary),
    "--error": hex(error), "--on-error": hex(t.onError),
    "--surface": hex(t.surface), "--on-surface": hex(accessibleShade(t.onSurface, surfaces, 4.5, !lighten)),
    "--surface-variant": hex(t.surfaceVariant), "--container": hex(t.surfaceContainerHighest),
    "--on-surface-variant": hex(accessibleShade(t.onSurfaceVariant, [...surfaces, t.surfaceVariant], 4.5, lighten)),
    "--outline": hex(accessibleShade(t.outline, surfaces, 3, lighten)),
    "--outline-variant": hex(t.outlineVariant),
    "--background": hex(t.background), "--on-background": hex(t.onBackground),
    "--green": hex(accessibleShade(statusColours.green, surfaces, 4.5, lighten)),
    "--orange": hex(accessibleShade(statusColours.orange, surfaces, 4.5, lighten)),
    "--snack-green": hex(accessibleShade(statusColours.green, [white], 4.5)),
    "--snack-orange": hex(accessibleShade(statusColours.orange, [white], 4.5)),
    "--snack-red": hex(accessibleShade(statusColours.red, [white], 4.5)),
    "--snack-plain": hex(statusColours.snack),
  };
}

// Which pairs the pages draw, for the check of every theme.
export const drawnPairs: Array<[string, string, number]> = [
  ["--on-primary", "--primary", 4.5], ["--primary", "--surface", 4.5], ["--primary", "--background", 4.5], ["--primary", "--container", 4.5],
  ["--on-secondary", "--secondary", 4.5], ["--on-error", "--error", 4.5], ["--error", "--surface", 4.5], ["--error", "--container", 4.5], ["--error", "--background", 4.5],
  ["--on-surface", "--surface", 4.5], ["--on-surface", "--container", 4.5], ["--on-surface", "--background", 4.5],
  ["--on-surface-variant", "--surface", 4.5], ["--on-surface-variant", "--container", 4.5], ["--on-surface-variant", "--surface-variant", 4.5],
  ["--outline", "--surface", 3], ["--outline", "--background", 3],
  ["--green", "--surface", 4.5], ["--green", "--background", 4.5],
  ["--orange", "--surface", 4.5], ["--orange", "--background", 4.5],
];

export function themeCss(presets: Record<string, ThemeRoles>, online: ThemeRoles): string {
  const block = (selector: string, roles: ThemeRoles) => {
    const vars = Object.entries(themeTokens(roles)).map(([k, v]) => `${k}: ${v};`).join(" ");
    return `${selector} { ${vars} color-scheme: ${roles.dark ? "dark" : "light"}; }`;
  };
  const lines = ["/* Made at build time from app/theme/theme_presets.cpp and app/theme/online_order_theme.cpp. */"];
  if (presets.modern) lines.push(block(":root", presets.modern));
  for (const [name, roles] of Object.entries(presets)) lines.push(block(`:root[data-theme="${name}"]`, roles));
  lines.push(block(':root[data-theme="online"]', online));
  return lines.join("\n") + "\n";
}
