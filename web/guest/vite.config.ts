import { defineConfig } from "vite";
import { precompressAssets } from "./src/build/precompress.ts";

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

// The site is served by kestrio-backend (or any static server) at /scanorder/*, /tip/*
// and /online/*: one page, its hashed assets under /guest-assets/.
export default defineConfig({
  base: "/",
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
  test: { include: ["src/**/*.test.ts"], environment: "node" },
  // Last: the assets as written, with their brotli and gzip copies beside them.
  plugins: [precompressAssets("guest-assets")],
} as never);
