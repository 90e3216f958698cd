/// <reference types="node" />
// The early script (early/main.ts) as the build ships it: one file of its own that imports
// nothing, holding each page's chunk names, which exist only once the site is bundled, and
// named by the hash of what it holds (a browser keeps /guest-assets/ files for good).
// index.html loads it beside the page's own script.
import { createHash } from "node:crypto";
import type { Plugin } from "vite";
import type { PageCode } from "../early/early_reads";

export interface BundledChunk {
  type: "chunk";
  fileName: string;
  facadeModuleId: string | null;
  isEntry: boolean;
  imports: string[];
  viteMetadata?: { importedCss: Set<string> };
}

type Bundle = Record<string, BundledChunk | { type: "asset" }>;

export type PageModules = Partial<Record<keyof PageCode, string>>;

// For each page, the chunk of its module and every chunk it imports statically, the
// way the page's lazy import loads them; what an entry loads comes with the entry.
export function pageCodeOf(bundle: Bundle, pages: PageModules, base: string): PageCode {
  const chunks = Object.values(bundle).filter((c): c is BundledChunk => c.type === "chunk");
  const byName = new Map(chunks.map((c) => [c.fileName, c]));
  const withEntry = new Set<string>();
  const reach = (name: string, into: Set<string>, skip: Set<string>) => {
    if (into.has(name) || skip.has(name)) return;
    const c = byName.get(name);
    if (!c) return;
    into.add(name);
    for (const i of c.imports) reach(i, into, skip);
  };
  for (const c of chunks) if (c.isEntry) reach(c.fileName, withEntry, new Set());
  const code: PageCode = {};
  for (const [page, module] of Object.entries(pages) as [keyof PageCode, string][]) {
    const own = chunks.find((c) => c.facadeModuleId === module && !c.isEntry);
    if (!own) throw new Error(`no chunk of its own for ${module}`);
    const names = new Set<string>();
    reach(own.fileName, names, withEntry);
    const css = new Set([...names].flatMap((n) => [...(byName.get(n)!.viteMetadata?.importedCss ?? [])]));
    code[page] = { js: [...names].map((n) => base + n), css: [...css].map((n) => base + n) };
  }
  return code;
}

const virtualId = "virtual:kestrio-page-code";

// The entry bundled on its own with the page code's names: a file that imports anything
// would load after it and wait for the shared chunks it came from.
async function bundleEarly(entry: string, code: PageCode, target: unknown): Promise<string> {
  const { build } = await import("vite");
  const out = await build({
    configFile: false, envFile: false, publicDir: false, logLevel: "silent",
    plugins: [{
      name: "kestrio-page-code",
      resolveId: (id) => (id === virtualId ? `\0${virtualId}` : null),
      load: (id) => (id === `\0${virtualId}` ? `export default ${JSON.stringify(code)};` : null),
    }],
    build: { write: false, target: target as string, minify: true, modulePreload: false, copyPublicDir: false, reportCompressedSize: false,
             rolldownOptions: { input: entry, output: { format: "es" } } },
  });
  const files = (Array.isArray(out) ? out : [out]).flatMap((o) => ("output" in o ? o.output : []));
  const only = files[0];
  if (files.length !== 1 || only?.type !== "chunk" || only.imports.length || only.dynamicImports.length) {
    throw new Error(`the early script must be one file that imports nothing (${files.map((f) => f.fileName).join(", ")})`);
  }
  return only.code;
}

export function earlyScriptName(assetsDir: string, source: string): string {
  return `${assetsDir}/early_reads-${createHash("sha256").update(source).digest("base64url").slice(0, 10)}.js`;
}

export function earlyReads({ entry, pages }: { entry: string; pages: PageModules }): Plugin {
  let base = "/";
  let assetsDir = "assets";
  let target: unknown = "es2020";
  let shipped = "";
  return {
    name: "kestrio-early-reads",
    apply: "build",
    configResolved(config) {
      base = config.base;
      assetsDir = config.build.assetsDir;
      target = config.build.target;
    },
    // Before the page is written (its html is made after this plugin's step).
    async generateBundle(_options, bundle) {
      const source = await bundleEarly(entry, pageCodeOf(bundle as unknown as Bundle, pages, base), target);
      shipped = earlyScriptName(assetsDir, source);
      this.emitFile({ type: "asset", fileName: shipped, source });
    },
    // Before the page's own script, so its request goes first.
    transformIndexHtml: {
      order: "post",
      handler(html) {
        if (!shipped) throw new Error("the early script was not built before the page");
        const tag = `<script type="module" async crossorigin src="${base}${shipped}"></script>`;
        const at = html.indexOf("<script");
        return at < 0 ? html.replace("</head>", `  ${tag}\n  </head>`) : `${html.slice(0, at)}${tag}\n    ${html.slice(at)}`;
      },
    },
  };
}
