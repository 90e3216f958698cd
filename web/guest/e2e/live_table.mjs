// A table on a phone under a host name that is not the loopback address: the title names
// the table as the store published it; the item editor shows the modifiers' prices and no
// quote is asked for a line still missing its required choice; the phone's Back closes
// the cart sheet; a note typed on two lines reaches the kitchen ticket as two lines;
// Clear with sent lines keeps them; paid at the table, the number and the amount stay on
// show; on the online site Back goes one checkout step back; no request of the site is
// answered "not found" (its icon included). Run by guest_site_e2e_test, which plays the
// station.
import path from "node:path";
import { launch, phone, watchConsole } from "./browser.mjs";
import { addItem, openCategory, payInCardForm, held, signInByEmail, snackSays } from "./guest_steps.mjs";
import { ask, askJson, check, log } from "./station_link.mjs";

const site = new URL(process.env.KESTRIO_SITE_URL);
const store = process.env.KESTRIO_STORE_ID;
const lanHost = "kestrio-table.test";
const lan = `http://${lanHost}:${site.port}`;
// The online store's day ends at 23:59: in its last half hour no time slot is left.
const now = new Date();
const onlineToo = now.getHours() * 60 + now.getMinutes() < 23 * 60 + 25;

async function shot(page, name) {
  if (process.env.KESTRIO_SCREENS_DIR) await page.screenshot({ path: path.join(process.env.KESTRIO_SCREENS_DIR, `${name}.png`) });
}

// The browser's Back, as the phone's Back button gives it.
// Given after the evaluate returns: a Back that leaves the document would otherwise
// destroy the context the evaluate still waits in.
async function back(page) {
  await page.evaluate(() => {
    setTimeout(() => history.back(), 0);
  });
}

const browser = await launch([`--host-resolver-rules=MAP ${lanHost} 127.0.0.1`]);
const errors = [];
const missing = [];
const refusedQuotes = [];
try {
  const ctx = await phone(browser);
  const page = await ctx.newPage();
  watchConsole(page, errors);
  const watch = (p) => p.on("response", (r) => {
    if (r.status() === 404 && r.url().startsWith(lan)) missing.push(r.url());
    if (r.url().includes("guest-order-quote") && r.status() >= 400) refusedQuotes.push(r.status());
  });
  watch(page);
  const token = await ask("table-token T41");
  const link = `${lan}/scanorder/${store}?table=T41${token ? `&token=${token}` : ""}`;
  await page.goto(link);
  await page.getByTestId("menu").waitFor();
  const title = (await page.getByTestId("title").textContent()) ?? "";
  check(title.trim() === "Table Patio 1", `the title names the table as the store published it (${title})`);

  // The burger: the editor shows what each modifier costs, and nothing is quoted while
  // the doneness is missing.
  await openCategory(page, "Mains");
  await page.locator('[data-item="itm-build-your-burger"] .add-btn').click();
  const editor = page.getByTestId("item-editor");
  await editor.waitFor();
  const cheese = (await editor.getByRole("button", { name: /^Cheese/ }).first().textContent()) ?? "";
  check(/Cheese \+\$\d+\.\d\d/.test(cheese), `the editor shows the modifier's price (${cheese.trim()})`);
  await editor.getByRole("button", { name: /^Cheese/ }).first().click();
  await page.waitForTimeout(1200);
  check(refusedQuotes.length === 0, `no quote was refused while the doneness is missing (${refusedQuotes.join(", ")})`);
  await editor.getByRole("button", { name: /^Medium/ }).click();
  await editor.getByRole("button", { name: "OK", exact: true }).click();
  await editor.waitFor({ state: "detached" });

  // Back closes the cart sheet, and the table's page stays.
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("cart").waitFor();
  await back(page);
  await page.getByTestId("cart").waitFor({ state: "detached" });
  await page.getByTestId("menu").waitFor();
  check(page.url() === link, `Back closed the sheet and left the page where it was (${page.url()})`);

  // A note on two lines, sent with the first round: the kitchen ticket prints both.
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("cart").locator("textarea").fill("PEANUT ALLERGY\nno nuts in the sauce please");
  await page.getByTestId("main-action").click();
  await signInByEmail(page, "table@guest.test");
  await snackSays(page, "Order placed successfully");
  const orderId = await held(page, store, "current_order_id");
  const round = await askJson("tickets 1");
  const ticket = round.texts.join("\n");
  check(/\[Note\] PEANUT ALLERGY[^\n]*\n\s*no nuts in the sauce please/.test(ticket) && /Build Your Burger/.test(ticket),
        `the kitchen ticket prints the burger and the note's two lines (${JSON.stringify(ticket)})`);

  // Clear with a sent line takes only the new one.
  await addItem(page, "Starters", "itm-edamame");
  await page.getByTestId("bottom-bar").click();
  const cart = page.getByTestId("cart");
  check((await cart.getByTestId("cart-line").count()) === 2, "a sent line and a new one");
  await cart.getByTestId("clear-cart").click();
  await page.locator(".dialog").getByRole("button", { name: "Clear", exact: true }).click();
  await cart.getByTestId("cart-line").first().waitFor();
  await page.waitForTimeout(300);
  check((await cart.getByTestId("cart-line").count()) === 1, "Clear kept the sent line");
  check(await cart.getByTestId("clear-cart").isDisabled(), "Clear is off with nothing unsent");
  await cart.getByTestId("pay-card").waitFor();

  // A new total asked about before the charge: its rows read apart.
  let asked = false;
  await page.route("**/functions/v1/magensa-checkout", async (route) => {
    if (asked) return route.continue();
    asked = true;
    const due = (await page.getByTestId("total").first().textContent())?.replace(/[^\d.]/g, "") ?? "0";
    return route.fulfill({ status: 409, contentType: "application/json",
                           body: JSON.stringify({ error: "the amount due changed", amount_due: due }) });
  });
  await cart.getByTestId("pay-card").click();
  await payInCardForm(page);
  const dialog = page.getByTestId("new-total");
  await dialog.waitFor();
  const row = dialog.locator(".row").first();
  const [label, amount] = [await row.locator("span").nth(0).boundingBox(), await row.locator("span").nth(1).boundingBox()];
  check(label && amount && amount.x - (label.x + label.width) >= 8, "the new total's label and amount stand apart");
  await shot(page, "web_scan_new_total_390");
  await dialog.getByTestId("confirm-total").click();
  await snackSays(page, "Payment confirmed! Thank you.");

  // Paid at the table: the number, what was paid and the sent line stay.
  const paid = await askJson(`paid ${orderId}`);
  if (!(await page.getByTestId("cart").isVisible())) await page.getByTestId("bottom-bar").click();
  const confirmation = page.getByTestId("paid-confirmation");
  await confirmation.waitFor();
  await shot(page, "web_scan_paid_at_table_390");
  const number = (await confirmation.getByTestId("order-number").textContent()) ?? "";
  const amountText = (await confirmation.getByTestId("paid-amount").textContent()) ?? "";
  const seq = await askJson(`seq ${orderId}`);
  check(number.includes(`#${seq.daily_seq}`), `the confirmation names the order's number (${number}, ${JSON.stringify(seq)})`);
  check(amountText.includes(`$${Number(paid.amount).toFixed(2)}`), `the confirmation names what was paid (${amountText}, ${paid.amount})`);
  check((await page.getByTestId("cart").getByTestId("cart-line").count()) === 1, "the sent line stays after paying");
  const action = (await page.getByTestId("main-action").textContent()) ?? "";
  check(action.includes("Paid") && (await page.getByTestId("card-form").count()) === 0, `the cart says Paid (${action.trim()})`);
  await ctx.close();

  // Online: Back goes one checkout step back, then out of the checkout to the menu.
  if (onlineToo) {
    const web = await phone(browser);
    const wp = await web.newPage();
    watchConsole(wp, errors);
    watch(wp);
    await wp.goto(`${lan}/online/${store}/menu`);
    await wp.getByTestId("menu").waitFor();
    await addItem(wp, "Starters", "itm-spring-rolls");
    await signInByEmail(wp, "steps@guest.test");
    await wp.getByTestId("bottom-bar").click();
    await wp.getByTestId("main-action").click();
    await wp.getByTestId("checkout").waitFor();
    await wp.getByTestId("continue").click();
    await wp.getByTestId("slots").waitFor();
    await back(wp);
    await wp.getByTestId("slots").waitFor({ state: "detached" });
    check(await wp.getByTestId("checkout").isVisible(), "Back from the time step shows the service step");
    await back(wp);
    await wp.getByTestId("checkout").waitFor({ state: "detached" });
    check(wp.url().endsWith(`/online/${store}/menu`), `Back from the first step is the menu again (${wp.url()})`);
    await web.close();
  }
  check(missing.length === 0, `nothing the site asked for was missing (${missing.join(", ")})`);
  check(errors.length === 0, `no script error and nothing refused by the policy (${errors.join("; ")})`);
} catch (e) {
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
}
log("live table: all checks passed");
process.exit(0);
