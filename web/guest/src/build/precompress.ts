// The build's compressed copies of the site's assets: each script, style, picture in text
// form and data file gets "<name>.br" and "<name>.gz" beside it, which the backend sends
// to a browser that takes that coding. A copy no smaller than the file is not kept.
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const compressible = /\.(js|mjs|css|svg|json|txt|map)$/;

export interface Packed {
  file: string;
  size: number;
  br: number | null;
  gz: number | null;
}

export function precompressFolder(dir: string, minBytes = 512): Packed[] {
  const out: Packed[] = [];
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (!statSync(path).isFile() || !compressible.test(name)) continue;
    const bytes = readFileSync(path);
    if (bytes.length < minBytes) continue;
    const br = brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    });
    const gz = gzipSync(bytes, { level: 9 });
    const keep = (packed: Buffer, suffix: string) => {
      if (packed.length >= bytes.length) return null;
      writeFileSync(path + suffix, packed);
      return packed.length;
    };
    out.push({ file: name, size: bytes.length, br: keep(br, ".br"), gz: keep(gz, ".gz") });
  }
  return out;
}

// The Vite step: after the bundle is written, the assets folder is compressed.
export function precompressAssets(assetsDir: string) {
  let outDir = "dist";
  return {
    name: "kestrio-precompress",
    apply: "build" as const,
    configResolved(config: { build: { outDir: string }; root: string }) {
      outDir = resolve(config.root, config.build.outDir);
    },
    writeBundle() {
      precompressFolder(join(outDir, assetsDir));
    },
  };
}
