// The guest site's first load: the JavaScript and CSS a page ships (gzipped) and the
// time from navigation to the page shown in headless Chromium with the CPU slowed 4x.
//   node bench/guest_site/first_load.mjs [build folder]
// Targets: scan and order 150 KB and 1.5 s; the online ordering page 200 KB, its
// landing page and menu 1.5 s each.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import { createRequire } from "node:module";
import { startLocalBackend } from "./local_backend.mjs";

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const build = path.resolve(process.argv[2] ?? path.join(source, "build"));
const require = createRequire(path.join(source, "web/guest/package.json"));
const { chromium } = require("playwright-core");

const runs = 5;
const pages = [
  { name: "scan and order (menu shown)", path: (s) => `/scanorder/${s}?table=1`, shown: '[data-testid="menu"]' },
  { name: "online landing page (shown)", path: (s) => `/online/${s}`, shown: '[data-testid="landing"]' },
  { name: "online ordering page (menu shown)", path: (s) => `/online/${s}/menu`, shown: '[data-testid="menu"]' },
  { name: "tip page (shown)", path: (s) => `/tip/${s}?order_id=none&seq=1`, shown: '[data-testid="tip-page"], #app .center:not(:has(.spinner))' },
];

const env = await startLocalBackend({ build, source });
const browser = await chromium.launch({ executablePath: process.env.KESTRIO_CHROMIUM || "/usr/bin/chromium", headless: true,
                                        args: ["--no-sandbox", "--disable-dev-shm-usage"] });
try {
  for (const p of pages) {
    const times = [];
    let shipped = 0;
    for (let i = 0; i < runs; ++i) {
      // A new context each run: nothing cached, nothing kept in the browser's storage.
      const ctx = await browser.newContext({ viewport: { width: 390, height: 844 } });
      const page = await ctx.newPage();
      const cdp = await ctx.newCDPSession(page);
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
      let bytes = 0;
      page.on("response", async (r) => {
        if (!/\.(js|css)$/.test(new URL(r.url()).pathname)) return;
        try {
          bytes += zlib.gzipSync(await r.body()).length;
        } catch {
          /* a response without a body */
        }
      });
      const start = Date.now();
      await page.goto(env.url + p.path(env.store));
      await page.locator(p.shown).first().waitFor();
      times.push(Date.now() - start);
      shipped = bytes;
      await ctx.close();
    }
    times.sort((a, b) => a - b);
    console.log(`${p.name}: ${(shipped / 1024).toFixed(1)} KB of JS and CSS gzipped; ` +
                `navigation to shown, 4x CPU slowdown: median ${times[Math.floor(runs / 2)]} ms (min ${times[0]}, max ${times[runs - 1]})`);
  }
} finally {
  await browser.close();
  env.stop();
}
// What the build ships in all (the other languages load only when chosen).
const assets = path.join(build, "guest-site/guest-assets");
for (const f of fs.readdirSync(assets).sort())
  console.log(`  ${f}: ${(zlib.gzipSync(fs.readFileSync(path.join(assets, f))).length / 1024).toFixed(1)} KB gzipped`);
