// The station program's own catalogue (app/l10n/catalogue/*.json), read at build time.
// A text is named by its key; "{}" in a text takes the next argument, as on the station.
import en from "../../../../app/l10n/catalogue/en.json";

export type Catalogue = Record<string, string>;

const english = en as Catalogue;

const loaders: Record<string, () => Promise<{ default: Catalogue }>> = {
  zh: () => import("../../../../app/l10n/catalogue/zh.json"),
  ja: () => import("../../../../app/l10n/catalogue/ja.json"),
  ko: () => import("../../../../app/l10n/catalogue/ko.json"),
  vi: () => import("../../../../app/l10n/catalogue/vi.json"),
};

let current: Catalogue = english;
let currentCode = "en";

export const uiLanguages = ["en", "zh", "ja", "ko", "vi"];

// Loads the catalogue of a language ("en" or one of the four others).
export async function useLanguage(code: string): Promise<void> {
  const load = loaders[code];
  current = load ? (await load()).default : english;
  currentCode = code in loaders ? code : "en";
  // The page says which language it reads in as soon as its texts are that language's.
  if (typeof document !== "undefined") document.documentElement.lang = currentCode;
}

// The language whose catalogue the page shows.
export function languageShown(): string {
  return currentCode;
}

// Each "{}" takes the next argument; one without an argument stays as written.
export function fill(pattern: string, args: ReadonlyArray<string | number>): string {
  let next = 0;
  return pattern.replace(/\{\}/g, (hole) => (next < args.length ? String(args[next++]) : hole));
}

// The text of `key` in the page's language, English where that language lacks it.
// An unknown key shows as itself, so a missing text is seen, not hidden; the site's
// catalogue test fails on any key the catalogue does not hold.
export function t(key: string, ...args: Array<string | number>): string {
  const pattern = current[key] ?? english[key];
  return pattern === undefined ? key : fill(pattern, args);
}
