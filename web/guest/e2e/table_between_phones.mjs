// One table, several phones (under a host name that is not the loopback address): each
// phone shows the table's order as the backend holds it. A phone put to sleep while another
// guest sends a round and pays everything wakes to "Paid" and offers no card; reloaded, its
// lines are the backend's, its subtotal their sum and its bar the amount due. A guest who
// sent nothing pays the table: the code first, then the card, one charge. Run by
// guest_site_e2e_test, which plays the station.
import path from "node:path";
import { launch, phone, watchConsole } from "./browser.mjs";
import { addItem, held, payInCardForm, signInByEmail, snackSays } from "./guest_steps.mjs";
import { ask, askJson, check, log } from "./station_link.mjs";

const site = new URL(process.env.KESTRIO_SITE_URL);
const store = process.env.KESTRIO_STORE_ID;
const lanHost = "kestrio-phones.test";
const lan = `http://${lanHost}:${site.port}`;
const placed = "Order placed successfully";
const confirmed = "Payment confirmed! Thank you.";

async function shot(page, name) {
  if (process.env.KESTRIO_SCREENS_DIR) await page.screenshot({ path: path.join(process.env.KESTRIO_SCREENS_DIR, `${name}.png`) });
}

async function tableLink(table) {
  const token = await ask(`table-token ${table}`);
  return `${lan}/scanorder/${store}?table=${table}${token ? `&token=${token}` : ""}`;
}

async function sendRound(page, item) {
  await addItem(page, "Starters", item);
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("main-action").click();
}

// The phone locks its screen (the page hidden, the network gone) and wakes again.
async function sleep(page, ctx) {
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  await ctx.setOffline(true);
}
async function wake(page, ctx) {
  await ctx.setOffline(false);
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
}

const cents = (text) => Math.round(Number(String(text ?? "").replace(/[^\d.]/g, "")) * 100);
const approvedOf = (order) => (order?.data?.pay ?? []).filter((p) => p.status === "APPROVED");

// What the cart sheet shows: its lines' amounts, its subtotal and its main action.
async function cartShows(page) {
  if (!(await page.getByTestId("cart").isVisible())) await page.getByTestId("bottom-bar").click();
  const cart = page.getByTestId("cart");
  await cart.getByTestId("summary").waitFor();
  const amounts = await cart.locator('[data-testid="cart-line"] .amt').allTextContents();
  const subtotal = await cart.getByTestId("summary").locator(".row").first().locator("span").nth(1).textContent();
  const action = (await cart.getByTestId("main-action").count()) ? await cart.getByTestId("main-action").textContent() : "";
  return { lines: amounts.length, lineCents: amounts.reduce((s, a) => s + cents(a), 0), subtotalCents: cents(subtotal),
           action: (action ?? "").trim(), payCard: await cart.getByTestId("pay-card").count(),
           cardForm: await page.getByTestId("card-form").count() };
}

const browser = await launch([`--host-resolver-rules=MAP ${lanHost} 127.0.0.1`]);
const errors = [];
try {
  // Two guests at T42, each sending a round.
  const link = await tableLink("T42");
  const aCtx = await phone(browser);
  const a = await aCtx.newPage();
  watchConsole(a, errors);
  await a.goto(link);
  await a.getByTestId("menu").waitFor();
  await sendRound(a, "itm-french-fries");
  await signInByEmail(a, "first@phones.test");
  await snackSays(a, placed);
  const orderId = await held(a, store, "current_order_id");

  const bCtx = await phone(browser);
  let b = await bCtx.newPage();
  watchConsole(b, errors);
  await b.goto(link);
  await b.getByTestId("bottom-bar").waitFor();
  await sendRound(b, "itm-edamame");
  await signInByEmail(b, "second@phones.test");
  await snackSays(b, placed);
  await b.getByTestId("bottom-bar").click();
  await b.getByTestId("pay-card").waitFor();

  // B's phone sleeps; A sends one more round and pays the whole table.
  await sleep(b, bCtx);
  await sendRound(a, "itm-spring-rolls");
  await snackSays(a, placed);
  await a.getByTestId("bottom-bar").click();
  await a.getByTestId("pay-card").click();
  await payInCardForm(a);
  await snackSays(a, confirmed);
  let station = await askJson(`station-order ${orderId}`);
  for (const until = Date.now() + 15000; approvedOf(station).length < 1 && Date.now() < until;) {
    await new Promise((r) => setTimeout(r, 250));
    station = await askJson(`station-order ${orderId}`);
  }
  const grand = cents(station.data.order.grand_total);
  const paidCents = approvedOf(station).reduce((s, p) => s + cents(p.amount), 0);
  check(station.data.details.length === 3 && paidCents === grand,
        `A paid the three rounds in one charge (${paidCents} of ${grand} cents, ${station.data.details.length} lines)`);

  // B wakes: Paid, no card offered, the table's three lines.
  await wake(b, bCtx);
  await b.getByTestId("cart").getByTestId("main-action").filter({ hasText: "Paid" }).waitFor();
  const woken = await cartShows(b);
  await shot(b, "web_scan_woken_after_other_paid_390");
  check(woken.lines === 3 && woken.payCard === 0 && woken.cardForm === 0 && woken.action.includes("Paid"),
        `the woken phone shows the table paid, no card (${JSON.stringify(woken)})`);

  // B reloads: the backend's lines, their sum, the due on the bar.
  await b.reload();
  await b.getByTestId("bottom-bar").waitFor();
  await b.waitForFunction(() => /\$0\.00/.test(document.querySelector('[data-testid="bottom-bar"]')?.textContent ?? ""), null,
                          { timeout: 15000 }).catch(() => undefined);
  const bar = (await b.getByTestId("bottom-bar").textContent()) ?? "";
  const reloaded = await cartShows(b);
  check(reloaded.lines === 3 && reloaded.subtotalCents === reloaded.lineCents && reloaded.lineCents > 0,
        `after a reload the lines are the backend's and the subtotal their sum (${JSON.stringify(reloaded)})`);
  check(/\$0\.00/.test(bar) && reloaded.action.includes("Paid") && reloaded.payCard === 0,
        `after a reload the bar shows the amount due, nothing (${bar.trim()}; ${reloaded.action})`);
  await aCtx.close();
  await bCtx.close();

  // A guest who sent nothing pays the table: the code, then the card, one charge.
  const link43 = await tableLink("T43");
  const eCtx = await phone(browser);
  const e = await eCtx.newPage();
  watchConsole(e, errors);
  await e.goto(link43);
  await e.getByTestId("menu").waitFor();
  await sendRound(e, "itm-french-fries");
  await signInByEmail(e, "orders@phones.test");
  await snackSays(e, placed);
  const order43 = await held(e, store, "current_order_id");
  await eCtx.close();
  const dCtx = await phone(browser);
  const d = await dCtx.newPage();
  watchConsole(d, errors);
  await d.goto(link43);
  await d.getByTestId("bottom-bar").click();
  await d.getByTestId("pay-card").click();
  await signInByEmail(d, "payer@phones.test");
  await payInCardForm(d);
  await snackSays(d, confirmed);
  const charges = await askJson(`charges ${order43}`);
  check(charges.count === 1 && charges.placed === 1, `the guest who only pays is charged once, and it is placed (${JSON.stringify(charges)})`);
  await d.getByTestId("paid-confirmation").waitFor();
  await dCtx.close();
  check(errors.length === 0, `no script error and nothing refused by the policy (${errors.join("; ")})`);
} catch (e) {
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
}
log("table between phones: all checks passed");
process.exit(0);
