// The online page's figures are the backend's: for a store whose pricing the device does
// not reckon itself (dine-in tax only, tax included), the total shown before the card is
// the station's grand total, the card is charged it once, and the confirmation shows the
// order's total and what was paid. On a backend without the quote the card meets the
// backend's own figure instead: the guest confirms the new total and pays it once (the
// check of the shown total is then skipped, and says so). Run by guest_site_e2e_test,
// which plays the station.
import path from "node:path";
import { launch, phone, watchConsole } from "./browser.mjs";
import { addItem, held } from "./guest_steps.mjs";
import { ask, askJson, check, log } from "./station_link.mjs";

const site = process.env.KESTRIO_SITE_URL;
const store = process.env.KESTRIO_STORE_ID;
// One guest per store: the backend allows one code a minute to a phone.
const guestPhone = `+1555${store.replace(/\D/g, "").padEnd(7, "0").slice(0, 7)}`;
const moneyOf = (text) => Number(String(text).replace(/[^\d.]/g, ""));

// Each change drops the quote of the order before it, and the next is asked shortly after:
// the figures are the backend's once no estimate has shown for longer than that wait.
async function settledQuote(page, scope) {
  for (let i = 0; i < 40; i++) {
    await page.waitForTimeout(250);
    if ((await scope.getByTestId("estimate").count()) > 0) continue;
    await page.waitForTimeout(600);
    if ((await scope.getByTestId("estimate").count()) === 0) return;
  }
  throw new Error("the backend's quote never replaced the estimate");
}

// Whether this backend answers the quote (a backend without it knows no such procedure).
async function backendQuotes(page) {
  return page.evaluate(async () => {
    const key = document.querySelector('meta[name="kestrio-anon-key"]')?.getAttribute("content") ?? "";
    const named = document.querySelector('meta[name="kestrio-functions-url"]')?.getAttribute("content") ?? "";
    const r = await fetch(`${named || "/functions/v1"}/guest-order-quote`, {
      method: "POST", headers: { apikey: key, Authorization: `Bearer ${key}`, "Content-Type": "application/json" }, body: "{}",
    });
    return r.status !== 404;
  });
}

// Screenshots only when asked for (KESTRIO_SCREENS_DIR).
async function shot(page, name) {
  if (process.env.KESTRIO_SCREENS_DIR) await page.screenshot({ path: path.join(process.env.KESTRIO_SCREENS_DIR, `${name}.png`) });
}

const browser = await launch();
const errors = [];
try {
  const ctx = await phone(browser);
  const page = await ctx.newPage();
  watchConsole(page, errors);
  await page.goto(`${site}/online/${store}/menu`);
  await page.getByTestId("menu").waitFor();
  const quotes = await backendQuotes(page);
  await addItem(page, "Starters", "itm-edamame");
  const gate = page.getByTestId("otp-gate");
  await gate.getByRole("button", { name: "Continue with Phone" }).click();
  await gate.locator('input[name="contact"]').fill(guestPhone);
  await gate.locator('input[type="checkbox"]').check();
  await gate.getByRole("button", { name: "Send Code" }).click();
  await gate.locator('input[name="code"]').fill(await ask(`code ${guestPhone}`));
  await gate.getByRole("button", { name: "Verify" }).click();
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("tip-row").getByRole("button", { name: "No Tip", exact: true }).click();
  await page.getByTestId("summary").locator(".row", { hasText: /^Tip/ }).waitFor({ state: "detached" });
  // The estimate mark goes once the backend's quote of the order as it stands has answered.
  if (quotes) await settledQuote(page, page.getByTestId("cart"));
  const cartTotal = moneyOf(await page.getByTestId("cart").getByTestId("total").textContent());
  await page.getByTestId("main-action").click();
  await page.getByTestId("checkout").waitFor();
  const id = await held(page, store, "current_order_id");
  await page.getByTestId("continue").click();
  await page.getByTestId("continue").click();
  const pay = page.getByTestId("payment-step");
  await pay.waitFor();
  // The checkout's steps changed the order: the quote of the order as it now stands.
  if (quotes) await settledQuote(page, pay);
  const shown = moneyOf(await page.getByTestId("pay-total").textContent());
  check(shown === cartTotal, `the payment step shows the cart's total (${shown}, ${cartTotal})`);
  await pay.getByRole("button", { name: "Credit Card" }).click();
  await pay.locator('input[name="name"]').fill("Quote Guest");
  await pay.locator('input[name="card_number"]').fill("4111 1111 1111 1111");
  await pay.locator('input[name="expiration"]').fill("1230");
  await pay.locator('input[name="cvv"]').fill("123");
  await page.getByTestId("place-order").click();
  const newTotal = page.getByTestId("new-total");
  await Promise.race([page.getByTestId("receipt").waitFor(), newTotal.waitFor()]);
  let confirmedDue = null;
  if (await newTotal.count()) {
    // The backend's amount due is another than the estimate: it asks before charging it.
    check(!quotes, "a quoted total needs no second confirmation");
    confirmedDue = moneyOf(await newTotal.getByTestId("confirm-total").textContent());
    await shot(page, "web_online_new_total_390");
    await newTotal.getByTestId("confirm-total").click();
    await page.getByTestId("receipt").waitFor();
  }
  const station = await askJson(`station-order ${id}`);
  const grand = Number(station.data?.order?.grand_total);
  if (quotes) check(grand === shown, `the total shown is the station's grand total (${shown}, station ${grand})`);
  else check(grand === (confirmedDue ?? shown), `the card paid the station's grand total (${confirmedDue ?? shown}, station ${grand})`);
  const charges = await askJson(`charges ${id}`);
  check(charges.count === 1 && charges.placed === 1 && Number(charges.amount) === grand,
        `the card was charged the station's total once (${JSON.stringify(charges)})`);
  const receiptTotal = moneyOf(await page.getByTestId("receipt-total").textContent());
  const paidRow = moneyOf(await page.getByTestId("receipt").getByTestId("paid-row").textContent());
  check(receiptTotal === grand && paidRow === grand, `the confirmation shows the order's total and what was paid (${receiptTotal}, ${paidRow})`);
  check((await askJson("tickets 1")).count === 1, "the paid order reached the kitchen");
  if (!quotes) await ask("skip the backend answers no guest-order-quote yet: the totals shown before the card were the device's estimate, so their check against the station's was skipped");
  await ctx.close();
  check(errors.length === 0, `no script error and nothing refused by the policy (${errors.join("; ")})`);
} catch (e) {
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
}
log("quoted totals: all checks passed");
process.exit(0);
