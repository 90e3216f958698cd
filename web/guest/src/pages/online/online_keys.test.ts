/// <reference types="node" />
// The online pages also name keys through tables and choices the catalogue check cannot
// follow: every "online_..." key written in their sources (settings aside) is in every language.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const catalogueDir = join(__dirname, "../../../../../app/l10n/catalogue");
const languages = ["en", "zh", "ja", "ko", "vi"];

describe("online page keys", () => {
  it("are in every catalogue", () => {
    const used = new Set<string>();
    for (const f of readdirSync(__dirname).filter((n) => /\.tsx?$/.test(n) && !n.endsWith(".test.ts")))
      for (const m of readFileSync(join(__dirname, f), "utf8").matchAll(/(?<!getSetting(?:<unknown>)?\()"(online_[a-z0-9_]+)"/g)) used.add(m[1]!);
    expect(used.size).toBeGreaterThan(0);
    const missing = languages.flatMap((code) => {
      const cat = JSON.parse(readFileSync(join(catalogueDir, `${code}.json`), "utf8")) as Record<string, string>;
      return [...used].filter((k) => cat[k] === undefined).map((k) => `${code}: ${k}`);
    });
    expect(missing).toEqual([]);
  });
});
