import { defineConfig } from "vite";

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
} as never);
