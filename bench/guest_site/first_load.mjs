// The guest site's first load: what a page loads before it shows (as sent, compressed,
// and the JavaScript and CSS gzipped) and the time from navigation to the page shown in
// headless Chromium with the CPU slowed 4x: on loopback, and on a phone's network
// (Chromium's emulation: 1.6 Mbit/s down, 750 kbit/s up, 150 ms round trip) on a first
// visit and on a revisit with the browser's cache.
//   node bench/guest_site/first_load.mjs [build folder]
// Beside the site's pages, two pages of the benchmark's own through the same browser,
// server and profiles: one that draws a line at once, and one that draws it after one read
// of the store's record. They are the floor under any page's figure on this machine.
// Targets: the menu shown in at most 600 ms at 4x CPU on loopback, 2.5 s on the phone's
// network on a first visit and 1 s on a revisit; at most 100 KB gzipped loaded before the
// menu shows.
import fs from "node:fs";
import os from "node:os";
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
  { name: "scan and order (menu shown)", path: (s, token) => `/scanorder/${s}?table=1&token=${token}`, shown: '[data-testid="menu"]' },
  { name: "online landing page (shown)", path: (s) => `/online/${s}`, shown: '[data-testid="landing"]' },
  { name: "online ordering page (menu shown)", path: (s) => `/online/${s}/menu`, shown: '[data-testid="menu"]' },
  { name: "tip page (shown)", path: (s) => `/tip/${s}?order_id=none&seq=1`, shown: '[data-testid="tip-page"], #app .center:not(:has(.spinner))' },
  { name: "floor: a line drawn at once", floor: true, path: (s) => `/scanorder/${s}?blank=1`, shown: '[data-testid="menu"]' },
  { name: "floor: a line drawn after one read", floor: true, path: (s) => `/scanorder/${s}`, shown: '[data-testid="menu"]' },
];

// The floor pages: a page as small as a page can be, and the same after the store's record
// is read as the site reads it.
function writeFloorSite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kestrio-site-floor-"));
  fs.mkdirSync(path.join(dir, "guest-assets"));
  fs.writeFileSync(path.join(dir, "index.html"), `<!doctype html>
<html lang="en">
  <head>
    <meta charset="utf-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1" />
    <meta name="kestrio-anon-key" content="__KESTRIO_ANON_KEY__" />
    <title>Floor</title>
    <script type="module" crossorigin src="/guest-assets/floor.js"></script>
  </head>
  <body><div id="app"></div></body>
</html>
`);
  fs.writeFileSync(path.join(dir, "guest-assets/floor.js"), `const draw = (text) => {
  const line = document.createElement("div");
  line.dataset.testid = "menu";
  line.textContent = text;
  document.getElementById("app").replaceChildren(line);
};
if (new URLSearchParams(location.search).has("blank")) draw("Menu");
else {
  const key = document.querySelector('meta[name="kestrio-anon-key"]').content;
  fetch("/rest/v1/rpc/get_online_settings", {
    method: "POST",
    headers: { apikey: key, Authorization: "Bearer " + key, "Content-Type": "application/json", "Content-Profile": "app_public", "Accept-Profile": "app_public" },
    body: JSON.stringify({ p_store_id: location.pathname.split("/")[2] }),
  }).then((r) => r.json()).then((s) => draw("Menu: " + Object.keys(s ?? {}).length));
}
`);
  return dir;
}

// A phone's network as Chromium emulates it: throughput in bytes per second.
const phoneNetwork = { offline: false, latency: 150, downloadThroughput: (1.6e6 / 8), uploadThroughput: (750e3 / 8) };
const profiles = [
  { name: "loopback, 4x CPU", network: null, revisit: false },
  { name: "phone network, 4x CPU, first visit", network: phoneNetwork, revisit: false },
  { name: "phone network, 4x CPU, revisit with the cache", network: phoneNetwork, revisit: true },
];

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Runs in the page before its own scripts: the moment the element first shows, seen from
// inside the page (a locator's wait would inject the test driver's own script, about 100 ms
// of work at 4x CPU beside the page's).
function shownProbe(selector) {
  const mark = () => {
    if (window.__kestrioShownAt === undefined && document.querySelector(selector))
      window.__kestrioShownAt = performance.timeOrigin + performance.now();
  };
  new MutationObserver(mark).observe(document, { childList: true, subtree: true });
}

// The page's own clock reading of that moment (the machine's clock, as Date.now()).
async function shownAt(cdp) {
  const until = Date.now() + 30000;
  while (Date.now() < until) {
    const { result } = await cdp.send("Runtime.evaluate", { expression: "window.__kestrioShownAt", returnByValue: true });
    if (typeof result.value === "number") return result.value;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error("the page did not show in 30 s");
}

// One navigation to the page shown: its time, what came over the wire (as sent) and the
// JavaScript and CSS among it gzipped, counted up to the moment it shows.
async function visit(page, cdp, url) {
  const sent = new Map();
  const scripts = new Set();
  const onResponse = (e) => {
    if (/\.(js|css)$/.test(new URL(e.response.url).pathname)) scripts.add(e.requestId);
  };
  // Each with the moment it came, on the machine's clock as the page reads it.
  const onFinished = (e) => sent.set(e.requestId, { at: Date.now(), bytes: e.encodedDataLength });
  cdp.on("Network.responseReceived", onResponse);
  cdp.on("Network.loadingFinished", onFinished);
  const bodies = [];
  const onBody = (r) => {
    if (!/\.(js|css)$/.test(new URL(r.url()).pathname)) return;
    // A response without a body counts nothing.
    bodies.push({ at: Date.now(), gzipped: r.body().then((b) => zlib.gzipSync(b).length, () => 0) });
  };
  page.on("response", onBody);
  const start = Date.now();
  await page.goto(url, { waitUntil: "commit" });
  const shown = await shownAt(cdp);
  cdp.off("Network.responseReceived", onResponse);
  cdp.off("Network.loadingFinished", onFinished);
  page.off("response", onBody);
  // What came before the page showed, not what it asks for afterwards.
  const before = [...sent].filter(([, f]) => f.at <= shown);
  const wire = before.reduce((a, [, f]) => a + f.bytes, 0);
  const wireScripts = before.filter(([id]) => scripts.has(id)).reduce((a, [, f]) => a + f.bytes, 0);
  const gzipped = (await Promise.all(bodies.filter((b) => b.at <= shown).map((b) => b.gzipped))).reduce((a, b) => a + b, 0);
  return { ms: Math.round(shown - start), wire, wireScripts, gzipped, files: before.length };
}

const floorSite = writeFloorSite();
const env = await startLocalBackend({ build, source, floorSite });
const browser = await chromium.launch({ executablePath: process.env.KESTRIO_CHROMIUM || "/usr/bin/chromium", headless: true,
                                        args: ["--no-sandbox", "--disable-dev-shm-usage"] });
try {
  for (const profile of profiles) {
    console.log(`${profile.name}:`);
    for (const p of pages) {
      const seen = [];
      for (let i = 0; i < runs; ++i) {
        // A new context each run: nothing cached, nothing kept in the browser's storage,
        // until a revisit's first load fills the cache.
        const ctx = await browser.newContext({ viewport: { width: 390, height: 844 } });
        const page = await ctx.newPage();
        await page.addInitScript(shownProbe, p.shown);
        const cdp = await ctx.newCDPSession(page);
        await cdp.send("Network.enable");
        await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
        if (profile.network) await cdp.send("Network.emulateNetworkConditions", profile.network);
        const url = (p.floor ? env.floorUrl : env.url) + p.path(env.store, env.tableToken);
        if (profile.revisit) await visit(page, cdp, url);
        seen.push(await visit(page, cdp, url));
        await ctx.close();
      }
      const ms = seen.map((r) => r.ms).sort((a, b) => a - b);
      const kb = (n) => (n / 1024).toFixed(1);
      console.log(`  ${p.name}: median ${median(ms)} ms (min ${ms[0]}, max ${ms[ms.length - 1]}); ` +
                  `over the wire ${kb(median(seen.map((r) => r.wire)))} KB in ${median(seen.map((r) => r.files))} requests (JS and CSS ${kb(median(seen.map((r) => r.wireScripts)))} KB), ` +
                  `JS and CSS the page runs ${kb(median(seen.map((r) => r.gzipped)))} KB gzipped`);
    }
  }
} finally {
  await browser.close();
  env.stop();
  fs.rmSync(floorSite, { recursive: true, force: true });
}
// What the build ships in all (the other languages load only when chosen), with the
// compressed copies the backend sends.
const assets = path.join(build, "guest-site/guest-assets");
const size = (f) => (fs.existsSync(f) ? `${(fs.statSync(f).size / 1024).toFixed(1)} KB` : "none");
for (const f of fs.readdirSync(assets).filter((n) => !/\.(br|gz)$/.test(n)).sort()) {
  const at = path.join(assets, f);
  console.log(`  ${f}: ${(fs.statSync(at).size / 1024).toFixed(1)} KB, brotli ${size(at + ".br")}, gzip ${size(at + ".gz")}`);
}
