// The online site's colours are the "online" block the build makes from the station's
// online-order theme (common/theme_tokens.ts); this adds what the pages pick by value:
// a card brand's or an order status's shade that reads where it is drawn.
import { accessibleShade, contrast, hex, mix, type Rgb } from "../common/theme_tokens";

const rgb = (colour: string): Rgb => {
  const v = colour.trim().replace("#", "");
  return [0, 2, 4].map((i) => parseInt(v.slice(i, i + 2), 16)) as Rgb;
};

// The colour itself when it reads at `ratio` on every background, else the nearest
// shade of it toward black that does.
export function readable(colour: string, backgrounds: string[], ratio: number): string {
  return hex(accessibleShade(rgb(colour), backgrounds.map(rgb), ratio));
}

// A badge's text on a 15 % tint of its own colour over the surface: the shade of the
// colour that reads there.
export function badgeColour(colour: string, surface: string): string {
  const ground = rgb(surface);
  for (let step = 0; step <= 100; ++step) {
    const c = mix(rgb(colour), [0, 0, 0], step / 100);
    if (contrast(c, mix(ground, c, 0.15)) >= 4.5) return hex(c);
  }
  return "#000000";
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

// The colour variables the page shows now.
export function pageTokens(root: HTMLElement = document.documentElement): Record<string, string> {
  const style = getComputedStyle(root);
  return Object.fromEntries(["--surface", "--primary", "--error", "--on-surface-variant"].map((k) => [k, style.getPropertyValue(k).trim()]));
}

// Marks the root while an online page is shown (its own rules in online.css).
export function applyOnlineTheme(root: HTMLElement): () => void {
  root.dataset.site = "online";
  return () => { delete root.dataset.site; };
}
