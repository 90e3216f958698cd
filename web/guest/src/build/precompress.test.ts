import { randomBytes } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { brotliDecompressSync, gunzipSync } from "node:zlib";
import { afterEach, describe, expect, it } from "vitest";
import { precompressFolder } from "./precompress";

describe("precompressed assets", () => {
  let dir = "";
  afterEach(() => rmSync(dir, { recursive: true, force: true }));

  it("leaves brotli and gzip copies that decode to the file, and only where they help", () => {
    dir = mkdtempSync(join(tmpdir(), "guest-assets-"));
    const script = "export const menu = [" + Array.from({ length: 400 }, (_, i) => `{"id":"item-${i}"}`).join(",") + "];";
    writeFileSync(join(dir, "index-abc.js"), script);
    writeFileSync(join(dir, "index-abc.css"), "body{margin:0}".repeat(100));
    writeFileSync(join(dir, "tiny-abc.js"), "console.log(1)");
    // Random bytes do not compress: no copy is kept.
    writeFileSync(join(dir, "noise-abc.json"), randomBytes(4096));
    writeFileSync(join(dir, "photo-abc.png"), Buffer.alloc(4096));

    const packed = precompressFolder(dir);
    // A second run (a rebuild into the same folder) compresses no copy again.
    expect(precompressFolder(dir).map((p) => p.file)).toEqual(packed.map((p) => p.file));

    expect(brotliDecompressSync(readFileSync(join(dir, "index-abc.js.br"))).toString()).toBe(script);
    expect(gunzipSync(readFileSync(join(dir, "index-abc.js.gz"))).toString()).toBe(script);
    expect(existsSync(join(dir, "index-abc.css.br")) && existsSync(join(dir, "index-abc.css.gz"))).toBe(true);
    expect(existsSync(join(dir, "tiny-abc.js.gz"))).toBe(false);
    expect(existsSync(join(dir, "photo-abc.png.gz"))).toBe(false);
    expect(existsSync(join(dir, "noise-abc.json.gz")) || existsSync(join(dir, "noise-abc.json.br"))).toBe(false);
    expect(packed.map((p) => p.file)).toEqual(["index-abc.css", "index-abc.js", "noise-abc.json"]);
  });
});
