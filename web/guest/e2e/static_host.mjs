// The built site on a plain static host of its own, as the README's hosted deployment
// serves it: a third origin, apart from the project (the gateway) and the functions, its
// page's metas filled the way the README says. A table's round is placed through it.
// Run by guest_site_e2e_test, which plays the station.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { launch, phone, watchConsole } from "./browser.mjs";
import { ask, askJson, check, log } from "./station_link.mjs";
import { addItem, signInByEmail } from "./guest_steps.mjs";

const project = process.env.KESTRIO_SITE_URL;
const store = process.env.KESTRIO_STORE_ID;
const siteDir = process.env.KESTRIO_GUEST_SITE_DIR;
const functions = process.env.KESTRIO_FUNCTIONS_URL;
const anonKey = process.env.KESTRIO_ANON_KEY;
const table = "T3";

const types = { ".js": "text/javascript", ".css": "text/css", ".png": "image/png", ".svg": "image/svg+xml",
                ".json": "application/json", ".woff2": "font/woff2", ".webmanifest": "application/manifest+json" };

// A static host: index.html (filled once) for the guest paths, the files under
// guest-assets/ as they are, nothing else.
function serve(origin) {
  const page = fs.readFileSync(path.join(siteDir, "index.html"), "utf8")
    .replace("__KESTRIO_PROJECT_URL__", project)
    .replace("__KESTRIO_ANON_KEY__", anonKey)
    .replace("__KESTRIO_PUBLIC_WEB_BASE__", origin)
    .replace("__KESTRIO_FUNCTIONS_URL__", functions);
  return (req, res) => {
    const url = new URL(req.url, origin);
    if (/^\/(scanorder|tip|online)(\/|$)/.test(url.pathname)) {
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-cache" });
      res.end(page);
      return;
    }
    const name = url.pathname.startsWith("/guest-assets/") ? path.basename(url.pathname) : "";
    const file = name ? path.join(siteDir, "guest-assets", name) : "";
    if (!file || !fs.existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(name)] ?? "application/octet-stream" });
    res.end(fs.readFileSync(file));
  };
}

const server = http.createServer();
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
server.on("request", serve(origin));

const browser = await launch();
const errors = [];
try {
  check(new URL(origin).origin !== new URL(project).origin && new URL(origin).origin !== new URL(functions).origin,
        "the site's origin is neither the project's nor the functions server's");
  const page = await (await phone(browser)).newPage();
  watchConsole(page, errors);
  const token = await ask(`table-token ${table}`);
  const reply = await page.goto(`${origin}/scanorder/${store}?table=${table}${token ? `&token=${token}` : ""}`);
  check(reply.status() === 200, "the static host answers the table link");
  await page.getByTestId("menu").waitFor();
  check((await page.getByTestId("title").textContent()) === `Table ${table}`, "the menu came from the project");

  await addItem(page, "Starters", "itm-spring-rolls");
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("cart").waitFor();
  await page.getByTestId("main-action").click();
  await signInByEmail(page, "static-host@guest.test");
  await page.getByText("Order placed successfully").waitFor();
  const tickets = await askJson("tickets 1");
  check(tickets.count === 1 && /Spring Rolls/.test(tickets.texts[0]), "the round reached the kitchen");
  check(errors.length === 0, `the page ran without errors (${errors.join(" | ")})`);
} catch (e) {
  // What the page showed when a step failed, for the log.
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
  server.closeAllConnections();
  server.close();
}
log("static host: all checks passed");
process.exit(0);
