// "Try Demo" on a phone: the demo copy's front page says it is loading, a guest fills a
// cart without a sign-in, the checkout says the copy takes no orders, and the backend is
// never asked anything in the name of "demo" but the copy's published record. Run by
// guest_site_e2e_test.
import { launch, phone, watchConsole } from "./browser.mjs";
import { addItem, held, snackSays } from "./guest_steps.mjs";
import { check, log } from "./station_link.mjs";

const site = process.env.KESTRIO_SITE_URL;

const browser = await launch();
const errors = [];
try {
  const ctx = await phone(browser);
  const page = await ctx.newPage();
  watchConsole(page, errors);
  const asked = [];
  page.on("request", (r) => {
    const u = new URL(r.url());
    if (!u.pathname.startsWith("/rest/v1/") && !u.pathname.startsWith("/functions/v1/")) return;
    const body = r.postData() ?? "";
    if (/"demo"/.test(body) || u.search.includes("demo")) asked.push(`${u.pathname} ${body.slice(0, 80)}`);
  });
  // The page before its scripts run, as a slow phone shows it.
  const html = await (await page.request.get(`${site}/online/demo`)).text();
  check(html.includes('data-testid="page-loading"'), "the front page says it is loading before its scripts run");
  await page.goto(`${site}/online/demo`);
  await page.getByTestId("landing").waitFor();
  await page.getByTestId("order-online").click();
  await page.getByTestId("menu").waitFor();
  await addItem(page, "Starters", "itm-edamame");
  await page.getByTestId("bottom-bar").waitFor();
  check((await page.getByTestId("otp-gate").count()) === 0, "the demo copy adds to the cart without a sign-in");
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("main-action").click();
  await snackSays(page, "This is a demo: it takes no orders.");
  check((await page.getByTestId("checkout").count()) === 0, "no checkout opens for the demo copy");
  const others = asked.filter((a) => !a.startsWith("/rest/v1/rpc/get_online_settings"));
  check(others.length === 0, `nothing but its record is asked for in the name of "demo" (${others.join("; ")})`);
  check((await held(page, "demo", "current_order_id")) !== null, "the cart is kept in the browser");
  await ctx.close();
  check(errors.length === 0, `no script error and nothing refused by the policy (${errors.join("; ")})`);
} catch (e) {
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
}
log("demo copy: all checks passed");
process.exit(0);
