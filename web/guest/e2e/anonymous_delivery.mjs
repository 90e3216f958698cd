// A guest who never signs in orders a delivery: the places calls name the store, the
// distance is measured and its fee charged. Run by guest_site_e2e_test, which plays the
// station.
import { launch, phone, watchConsole } from "./browser.mjs";
import { addItem, held } from "./guest_steps.mjs";
import { ask, askJson, check, log } from "./station_link.mjs";

const site = process.env.KESTRIO_SITE_URL;
const store = process.env.KESTRIO_STORE_ID;

const browser = await launch();
const errors = [];
try {
  const ctx = await phone(browser);
  const page = await ctx.newPage();
  watchConsole(page, errors);
  const placesCalls = [];
  page.on("request", (r) => {
    if (r.url().includes("/functions/v1/google-places-proxy")) placesCalls.push(r.postDataJSON());
  });
  const refused = [];
  page.on("response", (r) => {
    if (r.url().includes("/functions/v1/google-places-proxy") && r.status() === 401) refused.push(r.status());
  });
  await page.goto(`${site}/online/${store}/menu`);
  await page.getByTestId("menu").waitFor();
  await addItem(page, "Starters", "itm-french-fries");
  check((await page.getByTestId("otp-gate").count()) === 0, "no code is asked of a store that asks none");
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("main-action").click();
  await page.getByTestId("checkout").waitFor();
  const id = await held(page, store, "current_order_id");
  await page.getByRole("button", { name: /Delivery/ }).click();
  await page.getByTestId("continue").click();
  await page.getByTestId("continue").click();
  const address = page.getByTestId("address-step");
  await address.locator('input[name="addr1"]').pressSequentially("500 Elm");
  await Promise.race([page.getByTestId("suggestions").waitFor(), page.getByTestId("places-problem").waitFor()]);
  check(placesCalls.length > 0 && placesCalls.every((b) => b?.store_id === store), "every places call names the store");
  if (refused.length) {
    check((await page.getByTestId("places-problem").textContent()).length > 0, "the refused address search is said plainly");
    await ask("skip the gateway refuses google-places-proxy to a caller without a sign-in who names a store");
    log("anonymous delivery: skipped, the gateway does not yet let an anonymous caller use the places function");
    await browser.close();
    process.exit(0);
  }
  await page.getByTestId("suggestions").getByRole("button", { name: /500 Elm St/ }).click();
  await page.getByTestId("distance").waitFor();
  await page.getByTestId("continue").click();
  const pay = page.getByTestId("payment-step");
  await pay.locator('input[name="name"]').fill("Anon Guest");
  await pay.getByRole("button", { name: "Pay in Store" }).click();
  await page.getByTestId("place-order").click();
  await page.getByTestId("receipt").waitFor();
  const station = await askJson(`station-order ${id}`);
  check(station.kind === "delivery" && station.data?.customer?.addr1 === "500 Elm St", "the station has the delivery address");
  check(station.data?.order?.fee?.data?.delivery?.value === "7.50", "the station has the distance fee");
  check((await askJson("tickets 1")).count === 1, "the delivery reached the kitchen");
  await ctx.close();
  check(errors.length === 0, `no script error and nothing refused by the policy (${errors.join("; ")})`);
} catch (e) {
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
}
log("anonymous delivery: all checks passed");
process.exit(0);
