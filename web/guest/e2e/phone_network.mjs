// A phone on the restaurant's network: the site under a host name that is not the
// loopback address, so the page is no secure context (no randomUUID, no lock manager).
// Two rounds and a card payment whose reply is lost once; a second phone in another time
// zone finds the table's open order; a table the station closes after the card was
// approved. Run by guest_site_e2e_test, which plays the station.
import path from "node:path";
import { launch, phone, watchConsole } from "./browser.mjs";
import { addItem, givePhone, held, inHistoryWithApproval, payInCardForm, signInByEmail, snackSays } from "./guest_steps.mjs";
import { ask, askJson, check, log } from "./station_link.mjs";

const site = new URL(process.env.KESTRIO_SITE_URL);
const store = process.env.KESTRIO_STORE_ID;
const lanHost = "kestrio-lan.test";
const lan = `http://${lanHost}:${site.port}`;
const replyLost = "The payment's answer did not arrive. Tap Pay again once you are online: the same payment is checked, never charged twice";

// Screenshots only when asked for (KESTRIO_SCREENS_DIR).
async function shot(page, name) {
  if (process.env.KESTRIO_SCREENS_DIR) await page.screenshot({ path: path.join(process.env.KESTRIO_SCREENS_DIR, `${name}.png`) });
}

const browser = await launch([`--host-resolver-rules=MAP ${lanHost} 127.0.0.1`]);
const errors = [];
try {
  const ctx = await phone(browser);
  const page = await ctx.newPage();
  watchConsole(page, errors);
  // A table's link without its token says so as it opens.
  const bare = await phone(browser);
  const stray = await bare.newPage();
  await stray.goto(`${lan}/scanorder/${store}?table=T3`);
  await stray.getByTestId("table-link-invalid").waitFor();
  await shot(stray, "web_scan_link_invalid_390");
  check((await stray.getByTestId("table-link-invalid").textContent()).includes("This table's link is not valid: scan the table's code again"),
        "a table link without its token says so at once");
  await bare.close();

  const token = await ask("table-token T3");
  const link = `${lan}/scanorder/${store}?table=T3&token=${token}`;
  await page.goto(link);
  await page.getByTestId("menu").waitFor();
  const secure = await page.evaluate(() => ({
    secure: window.isSecureContext, uuid: typeof crypto.randomUUID, locks: typeof navigator.locks,
  }));
  check(!secure.secure && secure.uuid === "undefined" && secure.locks === "undefined",
        `the page under ${lanHost} is no secure context (${JSON.stringify(secure)})`);

  // Round one: add, sign in, the phone the store asks for, sent.
  await addItem(page, "Starters", "itm-french-fries");
  await page.getByTestId("bottom-bar").waitFor();
  check((await page.getByTestId("bottom-bar").textContent()).startsWith("1 Item"), "the + adds a line without a secure context");
  const first = await held(page, store, "current_order_id");
  check(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(first ?? ""), `the order has a version-4 id (${first})`);
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("main-action").click();
  await signInByEmail(page, "lan@guest.test");
  await givePhone(page, "5550003333");
  await snackSays(page, "Order placed successfully");
  check((await askJson("tickets 1")).count === 1, "the first round reached the kitchen");

  // A second phone, in a zone fourteen hours ahead, opens the same table's link.
  const ahead = await phone(browser, { timezoneId: "Pacific/Kiritimati" });
  const other = await ahead.newPage();
  watchConsole(other, errors);
  await other.goto(link);
  await other.getByTestId("bottom-bar").waitFor();
  check((await held(other, store, "current_order_id")) === first, "the phone in another zone joins the table's open order");
  check((await other.getByTestId("bottom-bar").textContent()).startsWith("1 Item"), "it shows the line already sent");
  await ahead.close();

  // Round two: the sent line's tile has no stepper, the new one is sent alone.
  check((await page.locator('[data-item="itm-french-fries"] .qty').count()) === 0, "a sent line's tile offers + only, no dead stepper");
  // Sent without a connection: said plainly, shown as pending, sent once back online.
  await addItem(page, "Starters", "itm-edamame");
  await page.getByTestId("bottom-bar").click();
  await ctx.setOffline(true);
  await page.getByTestId("main-action").click();
  await page.getByTestId("send-pending").waitFor();
  check(!(await page.locator("body").innerText()).includes("TypeError"), "no exception text is shown for a lost connection");
  await ctx.setOffline(false);
  await snackSays(page, "Order placed successfully");
  await page.getByTestId("send-pending").waitFor({ state: "detached" });
  check((await askJson("tickets 2")).count === 2, "the second round reached the kitchen once the phone was back online");

  // Pay: the card's reply is lost once; the page says so, and the same charge is asked
  // for again on the next tap: one charge, the order paid once.
  let dropped = false;
  await page.route("**/functions/v1/magensa-checkout", async (route) => {
    if (dropped) return route.continue();
    dropped = true;
    // The charge reaches the backend (this script resolves the test name itself), and
    // its reply never reaches the page.
    await route.fetch({ url: route.request().url().replace(lanHost, "127.0.0.1") });
    await route.abort("connectionreset");
  });
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("pay-card").click();
  await payInCardForm(page);
  await snackSays(page, replyLost);
  const lost = await askJson(`charges ${first}`);
  check(lost.count === 1 && lost.placed === 0, `the lost reply's charge was made once and not yet placed (${JSON.stringify(lost)})`);
  await page.getByTestId("pay-card").click();
  await payInCardForm(page);
  await snackSays(page, "Payment confirmed! Thank you.");
  const paid = await askJson(`paid ${first}`);
  check(paid.approved === 1, "the station's order holds one approved payment");
  const charges = await askJson(`charges ${first}`);
  check(charges.count === 1 && charges.placed === 1 && charges.amount === paid.amount,
        `one charge, taken by the order (${JSON.stringify(charges)}, paid ${paid.amount})`);
  const station = await askJson(`station-order ${first}`);
  check((station.data?.pay ?? []).filter((p) => p.status === "APPROVED").length === 1, "the station's copy is paid once");
  check(!(station.data?.pay ?? []).some((p) => p.status === "PENDING"), "no stray pending card record on the station's copy");
  await page.unroute("**/functions/v1/magensa-checkout");

  // Another table: the station closes its check after the card was approved. The store
  // is told of the charge and the guest keeps the order with its approval.
  const token4 = await ask("table-token T4");
  await page.goto(`${lan}/scanorder/${store}?table=T4&token=${token4}`);
  await page.getByTestId("menu").waitFor();
  await addItem(page, "Starters", "itm-french-fries");
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("main-action").click();
  await givePhone(page, "5550003333");
  await snackSays(page, "Order placed successfully");
  const fourth = await held(page, store, "current_order_id");
  await page.route("**/functions/v1/guest-order", async (route) => {
    const body = route.request().postDataJSON();
    if ((body?.p_data?.data?.pay ?? []).some((p) => p.status === "APPROVED")) await ask(`close-order ${fourth}`);
    await route.continue();
  });
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("pay-card").click();
  await payInCardForm(page);
  await snackSays(page, "The order was closed before your payment reached it");
  const closed = await askJson(`charges ${fourth}`);
  check(closed.count === 1 && closed.placed === 0 && closed.notices === 1,
        `one charge and one notice to the store (${JSON.stringify(closed)})`);
  check(await inHistoryWithApproval(page, store, fourth), "the guest's history keeps the order with its approval");
  check((await held(page, store, "current_order_id")) === null, "the closed order is no longer the current one");
  await ctx.close();
  check(errors.length === 0, `no script error and nothing refused by the policy (${errors.join("; ")})`);
} catch (e) {
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
}
log("phone on the network: all checks passed");
process.exit(0);
