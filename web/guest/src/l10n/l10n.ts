// The station program's own catalogue (app/l10n/catalogue/*.json), read at build time:
// a text the catalogue holds shows in the page's language, any other stays as written.
import en from "../../../../app/l10n/catalogue/en.json";

type Catalogue = Record<string, string>;

const byText = new Map<string, string>();
for (const [key, text] of Object.entries(en as Catalogue)) if (!byText.has(text)) byText.set(text, key);

const loaders: Record<string, () => Promise<{ default: Catalogue }>> = {
  zh: () => import("../../../../app/l10n/catalogue/zh.json"),
  ja: () => import("../../../../app/l10n/catalogue/ja.json"),
  ko: () => import("../../../../app/l10n/catalogue/ko.json"),
  vi: () => import("../../../../app/l10n/catalogue/vi.json"),
};

let current: Catalogue | null = null;

export const uiLanguages = ["en", "zh", "ja", "ko", "vi"];

// Loads the catalogue of a language ("en" or one of the four others).
export async function useLanguage(code: string): Promise<void> {
  const load = loaders[code];
  current = load ? (await load()).default : null;
}

export function t(text: string): string {
  if (!current) return text;
  const key = byText.get(text);
  return (key && current[key]) || text;
}
