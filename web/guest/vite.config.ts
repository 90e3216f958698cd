import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import { guestCatalogueKeys } from "./src/build/catalogue_keys.ts";
import { earlyReads } from "./src/build/page_preloads.ts";
import { precompressAssets } from "./src/build/precompress.ts";
import { parseOnlineTheme, parsePresets, themeCss } from "./src/pages/common/theme_tokens";

// Node 20 (Debian's) lacks Map.groupBy, which vitest's reporter needs to print a failure.
const mapWithGroupBy = Map as unknown as { groupBy?: unknown };
if (!mapWithGroupBy.groupBy) {
  mapWithGroupBy.groupBy = <T, K>(items: Iterable<T>, keyOf: (item: T, index: number) => K) => {
    const groups = new Map<K, T[]>();
    let index = 0;
    for (const item of items) {
      const key = keyOf(item, index++);
      const group = groups.get(key);
      if (group) group.push(item); else groups.set(key, [item]);
    }
    return groups;
  };
}

// The pages' colours: the station's theme data read at build time and written as the
// module "virtual:kestrio-theme.css" (shades darkened where a preset colour is too light).
const themeSources = ["theme_presets.cpp", "online_order_theme.cpp"].map((f) => fileURLToPath(new URL(`../../app/theme/${f}`, import.meta.url)));
function stationTheme(): Plugin {
  const id = "virtual:kestrio-theme.css";
  const resolved = "\0kestrio-theme.css";
  return {
    name: "kestrio-station-theme",
    resolveId: (source) => (source === id ? resolved : null),
    load(loaded) {
      if (loaded !== resolved) return null;
      for (const f of themeSources) this.addWatchFile(f);
      const [presets, online] = themeSources.map((f) => readFileSync(f, "utf8"));
      return themeCss(parsePresets(presets!), parseOnlineTheme(online!));
    },
  };
}

// The station's catalogues as l10n.ts imports them, holding only the keys the site's
// sources name.
export const catalogueKeysOptions = {
  srcDir: fileURLToPath(new URL("./src", import.meta.url)),
  catalogueDir: fileURLToPath(new URL("../../app/l10n/catalogue", import.meta.url)),
  importer: fileURLToPath(new URL("./src/l10n/l10n.ts", import.meta.url)),
};

// The early script and the page modules whose chunks it has the browser load beside the
// page's own script.
const src = (f: string) => fileURLToPath(new URL(`./src/${f}`, import.meta.url));
const earlyReadsOptions = {
  entry: src("early/main.ts"),
  pages: { scanorder: src("pages/scan/ScanOrderPage.tsx"), tip: src("pages/tip/TipPage.tsx"), online: src("pages/online/OnlineSite.tsx") },
};

// The site is served by kestrio-backend (or any static server) at /scanorder/*, /tip/*
// and /online/*: one page, its hashed assets under /guest-assets/.
export default defineConfig({
  base: "/",
  // The theme first, then the catalogues cut to the keys the site names, the early script
  // with each page's chunks; last the assets as written, with their brotli and gzip copies
  // beside them.
  plugins: [stationTheme(), guestCatalogueKeys(catalogueKeysOptions), earlyReads(earlyReadsOptions), precompressAssets("guest-assets")],
  oxc: { jsx: { runtime: "automatic", importSource: "preact" } },
  build: {
    outDir: process.env.KESTRIO_GUEST_SITE_DIR ?? "dist",
    emptyOutDir: true,
    assetsDir: "guest-assets",
    // Every asset is a file: the page's policy allows no inline data scripts.
    assetsInlineLimit: 0,
    target: "es2020",
    sourcemap: false,
  },
  server: { fs: { allow: ["../.."] } },
  // No transform cache between runs: the shipped catalogues depend on every site source,
  // which a cache keyed by the catalogue file alone would not see change.
  test: { include: ["src/**/*.test.ts"], environment: "node", fsModuleCache: false },
} as never);
