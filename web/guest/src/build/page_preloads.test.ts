/// <reference types="node" />
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { runInNewContext } from "node:vm";
import { afterEach, describe, expect, it } from "vitest";
import { earlyReads, earlyScriptName, pageCodeOf, type BundledChunk } from "./page_preloads";

const chunk = (fileName: string, imports: string[], more: Partial<BundledChunk> = {}): BundledChunk =>
  ({ type: "chunk", fileName, facadeModuleId: null, isEntry: false, imports, ...more });

describe("each page's code", () => {
  // The entry and what it loads; a page whose chunk imports a chain, the entry's own
  // shared chunk among it; a page that imports only what the entry loads.
  const bundle = Object.fromEntries([
    chunk("a/index-1.js", ["a/preact-1.js"], { isEntry: true, facadeModuleId: "/src/main.tsx" }),
    chunk("a/preact-1.js", []),
    chunk("a/Scan-1.js", ["a/index-1.js", "a/tiles-1.js", "a/preact-1.js"], { facadeModuleId: "/src/pages/Scan.tsx" }),
    chunk("a/tiles-1.js", ["a/rules-1.js", "a/index-1.js"], { viteMetadata: { importedCss: new Set(["a/tiles-1.css"]) } }),
    chunk("a/rules-1.js", ["a/tiles-1.js"]),
    chunk("a/Tip-1.js", ["a/preact-1.js"], { facadeModuleId: "/src/pages/Tip.tsx", viteMetadata: { importedCss: new Set(["a/Tip-1.css"]) } }),
    chunk("a/Lazy-1.js", [], { facadeModuleId: "/src/pages/Lazy.tsx" }),
    { type: "asset" as const, fileName: "a/tiles-1.css" },
  ].map((c) => [c.fileName, c]));

  it("is its chunk and the chunks it imports, without what the entry loads", () => {
    expect(pageCodeOf(bundle, { scanorder: "/src/pages/Scan.tsx", tip: "/src/pages/Tip.tsx" }, "/")).toEqual({
      scanorder: { js: ["/a/Scan-1.js", "/a/tiles-1.js", "/a/rules-1.js"], css: ["/a/tiles-1.css"] },
      tip: { js: ["/a/Tip-1.js"], css: ["/a/Tip-1.css"] },
    });
  });

  it("is named under the site's base", () => {
    expect(pageCodeOf(bundle, { online: "/src/pages/Lazy.tsx" }, "/site/")).toEqual({ online: { js: ["/site/a/Lazy-1.js"], css: [] } });
  });

  it("is a build error when a page has no chunk of its own", () => {
    expect(() => pageCodeOf(bundle, { online: "/src/pages/Online.tsx" }, "/")).toThrow(/Online\.tsx/);
    expect(() => pageCodeOf(bundle, { online: "/src/main.tsx" }, "/")).toThrow(/main\.tsx/);
  });

  it("names the early script by what it holds", () => {
    expect(earlyScriptName("a", "one")).toBe(earlyScriptName("a", "one"));
    expect(earlyScriptName("a", "one")).not.toBe(earlyScriptName("a", "two"));
    expect(earlyScriptName("a", "one")).toMatch(/^a\/early_reads-[\w-]{10}\.js$/);
  });
});

describe("the early script as built", () => {
  let dir = "";
  afterEach(() => rmSync(dir, { recursive: true, force: true }));

  // A site whose early script and page share a module, as the real ones share first_reads.ts.
  async function buildSite(pageText: string): Promise<{ html: string; files: Record<string, string> }> {
    dir = mkdtempSync(join(tmpdir(), "early-reads-"));
    const write = (name: string, text: string) => writeFileSync(join(dir, name), text);
    write("index.html", '<!doctype html><html><head><title>t</title><script type="module" src="./main.ts"></script></head><body></body></html>');
    write("shared.ts", 'export const greet = (n: string) => `hello ${n}`;');
    write("main.ts", 'import { greet } from "./shared"; console.log(greet("page")); void import("./page").then((m) => m.show()); void import("./other");');
    write("other.ts", 'import { more } from "./more"; console.log(more);');
    write("page.ts", `import { greet } from "./shared"; import { more } from "./more"; export const show = () => console.log(greet("${pageText}"), more);`);
    write("more.ts", "export const more = [1, 2, 3].map((n) => n * 2);");
    write("early.ts", 'import code from "virtual:kestrio-page-code"; import { greet } from "./shared"; (globalThis as { seen?: unknown }).seen = [greet("early"), code];');
    const { build } = await import("vite");
    await build({
      root: dir, configFile: false, logLevel: "silent",
      plugins: [earlyReads({ entry: join(dir, "early.ts"), pages: { scanorder: join(dir, "page.ts") } })],
      build: { outDir: join(dir, "dist"), assetsDir: "assets", minify: false, target: "es2020" },
    });
    const assets = join(dir, "dist", "assets");
    const files = Object.fromEntries(readdirSync(assets).map((f) => [f, readFileSync(join(assets, f), "utf8")]));
    return { html: readFileSync(join(dir, "dist", "index.html"), "utf8"), files };
  }

  it("is one file that imports nothing, loaded before the page's script, with the page's chunks", async () => {
    const { html, files } = await buildSite("one");
    const early = Object.keys(files).filter((f) => f.startsWith("early_reads-"));
    expect(early).toHaveLength(1);
    const text = files[early[0]!]!;
    // It runs on its own, its shared code within.
    expect(text).not.toMatch(/\bimport\b/);
    const ran: { seen?: unknown } = {};
    runInNewContext(text, ran);
    const page = Object.keys(files).find((f) => f.startsWith("page-"))!;
    // The chunk the page shares with another page, and not the entry the page imports from.
    const more = Object.keys(files).find((f) => f.startsWith("more-"))!;
    const other = Object.keys(files).find((f) => f.startsWith("other-"))!;
    const index = Object.keys(files).find((f) => f.startsWith("index-"))!;
    expect(files[page]).toContain(index);
    expect(ran.seen).toEqual(["hello early", { scanorder: { js: [`/assets/${page}`, `/assets/${more}`], css: [] } }]);
    expect(text).not.toContain(index);
    expect(text).not.toContain(other);
    const tag = `<script type="module" async crossorigin src="/assets/${early[0]}"></script>`;
    expect(html).toContain(tag);
    expect(html.indexOf(tag)).toBeLessThan(html.indexOf("/assets/index-"));
    expect(early[0]).toBe(earlyScriptName("assets", text).slice("assets/".length));
  }, 30_000);

  it("is named anew when its page's code is", async () => {
    const first = await buildSite("one");
    rmSync(dir, { recursive: true, force: true });
    const second = await buildSite("two");
    const name = (files: Record<string, string>) => Object.keys(files).find((f) => f.startsWith("early_reads-"));
    expect(name(first.files)).not.toBe(name(second.files));
  }, 30_000);
});
