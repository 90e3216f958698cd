// The table's order across a reload and between two phones: an approved charge whose
// placing was cut off is placed by the next page life, once; one the backend's sweep took
// out of use goes to the history with the store's refund and the table goes on; a second
// guest pays the round added after the first guest paid; a send made offline survives a
// reload and is sent once; a web order's cut-off placing is done by the next page life.
// Run by guest_site_e2e_test, which plays the station.
import path from "node:path";
import { AxeBuilder } from "@axe-core/playwright";
import { launch, phone, watchConsole } from "./browser.mjs";
import { addItem, held, inHistoryWithApproval, payInCardForm, signInByEmail, snackSays } from "./guest_steps.mjs";
import { ask, askJson, check, log } from "./station_link.mjs";

const site = process.env.KESTRIO_SITE_URL;
const store = process.env.KESTRIO_STORE_ID;
const offline = "No connection: we'll send your order when you're back online";
const placed = "Order placed successfully";
const confirmed = "Payment confirmed! Thank you.";

async function shot(page, name) {
  if (process.env.KESTRIO_SCREENS_DIR) await page.screenshot({ path: path.join(process.env.KESTRIO_SCREENS_DIR, `${name}.png`) });
}

async function tableLink(table) {
  const token = await ask(`table-token ${table}`);
  return `${site}/scanorder/${store}?table=${table}${token ? `&token=${token}` : ""}`;
}

// Every send that holds the approval fails as a lost connection while `cut.on`.
async function cutPlacing(page, cut) {
  await page.route("**/functions/v1/guest-order", async (route) => {
    const body = route.request().postDataJSON();
    if (cut.on && (body?.p_data?.data?.pay ?? []).some((p) => p.status === "APPROVED")) return route.abort("connectionreset");
    return route.continue();
  });
}

async function sendRound(page, item) {
  await addItem(page, "Starters", item);
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("main-action").click();
}

const approvedOf = (order) => (order?.data?.pay ?? []).filter((p) => p.status === "APPROVED");

const browser = await launch();
const errors = [];
try {
  const ctx = await phone(browser);
  let page = await ctx.newPage();
  watchConsole(page, errors);

  // A round sent, the card approved, its placing cut off; the page says the payment is
  // being sent, never "Paid". The reload places it.
  const link5 = await tableLink("T5");
  await page.goto(link5);
  await page.getByTestId("menu").waitFor();
  await sendRound(page, "itm-french-fries");
  await signInByEmail(page, "reload@guest.test");
  await snackSays(page, placed);
  const first = await held(page, store, "current_order_id");
  const cut = { on: true };
  await cutPlacing(page, cut);
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("pay-card").click();
  await payInCardForm(page);
  await snackSays(page, offline);
  await page.getByTestId("sending-payment").waitFor();
  const before = await askJson(`charges ${first}`);
  check(before.count === 1 && before.placed === 0, `the charge was made and not yet placed (${JSON.stringify(before)})`);
  await page.reload();
  await page.getByTestId("sending-payment").waitFor();
  await shot(page, "web_scan_sending_payment_390");
  if (await page.getByTestId("bottom-bar").isVisible()) {
    await page.getByTestId("bottom-bar").click();
    const action = (await page.getByTestId("main-action").textContent()) ?? "";
    check(action.includes("Sending your payment") && !action.includes("Paid"), `the cart says the payment is being sent (${action.trim()})`);
    // The approval is not paid yet: no "Paid" row, and the due shown is what is left after it.
    const due = (await page.getByTestId("total").textContent()) ?? "";
    check((await page.getByTestId("paid-row").count()) === 0 && due.trim() === "$0.00",
          `no Paid row while the payment is sent, the due less it (${due.trim()})`);
    await page.keyboard.press("Escape");
  }
  cut.on = false;
  await snackSays(page, confirmed);
  await page.getByTestId("sending-payment").waitFor({ state: "detached" });
  const after = await askJson(`charges ${first}`);
  check(after.count === 1 && after.placed === 1 && after.notices === 0, `one charge, taken by the order (${JSON.stringify(after)})`);
  const station = await askJson(`station-order ${first}`);
  check(approvedOf(station).length === 1, "the station's copy is paid once");

  // Cut off again, and a quarter of an hour passes: the backend's sweep tells the store to
  // refund the charge. The next page life says so, keeps the order in the history and
  // the table goes on.
  const link6 = await tableLink("T6");
  await page.goto(link6);
  await page.getByTestId("menu").waitFor();
  await sendRound(page, "itm-french-fries");
  await snackSays(page, placed);
  const sixth = await held(page, store, "current_order_id");
  cut.on = true;
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("pay-card").click();
  await payInCardForm(page);
  await snackSays(page, offline);
  await page.close();
  await ask(`sweep ${sixth}`);
  page = await ctx.newPage();
  watchConsole(page, errors);
  await page.goto(link6);
  await snackSays(page, "the store will refund it");
  const swept = await askJson(`charges ${sixth}`);
  check(swept.count === 1 && swept.placed === 0 && swept.notices === 1, `one charge, one notice to the store (${JSON.stringify(swept)})`);
  check(await inHistoryWithApproval(page, store, sixth), "the guest's history keeps the order with its approval");
  await page.getByTestId("menu").waitFor();
  await sendRound(page, "itm-edamame");
  await snackSays(page, placed);
  const goesOn = await askJson(`station-order ${sixth}`);
  check(goesOn.data.details.length === 2 && approvedOf(goesOn).length === 0, "the next Send reaches the table's order, with no payment on it");

  // Two phones at one table: the first pays its round, the second adds one and pays it.
  const link7 = await tableLink("T7");
  await page.goto(link7);
  await page.getByTestId("menu").waitFor();
  await sendRound(page, "itm-french-fries");
  await snackSays(page, placed);
  const seventh = await held(page, store, "current_order_id");
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("pay-card").click();
  await payInCardForm(page);
  await snackSays(page, confirmed);
  const secondPhone = await phone(browser);
  const other = await secondPhone.newPage();
  watchConsole(other, errors);
  await other.goto(link7);
  await other.getByTestId("bottom-bar").waitFor();
  check((await held(other, store, "current_order_id")) === seventh, "the second phone joins the table's order");
  await sendRound(other, "itm-edamame");
  await signInByEmail(other, "second@guest.test");
  await snackSays(other, placed);
  await other.getByTestId("bottom-bar").click();
  await other.getByTestId("pay-card").waitFor();
  await shot(other, "web_scan_second_guest_pays_390");
  const payText = (await other.getByTestId("pay-card").textContent()) ?? "";
  check(/Pay \$\d+\.\d\d/.test(payText) && (await other.getByText("Pay at Counter").count()) === 1,
        `the second guest is offered the amount due and the counter (${payText.trim()})`);
  await other.getByTestId("pay-card").click();
  await payInCardForm(other);
  await snackSays(other, confirmed);
  const both = await askJson(`charges ${seventh}`);
  check(both.count === 2 && both.placed === 2, `two charges, both taken by the order (${JSON.stringify(both)})`);
  // The second payment reaches the station's copy with the store's next event: the copy
  // is read again until it carries both approvals, or the wait ends.
  let paidInFull = await askJson(`station-order ${seventh}`);
  for (const until = Date.now() + 15000; approvedOf(paidInFull).length < 2 && Date.now() < until;) {
    await new Promise((r) => setTimeout(r, 250));
    paidInFull = await askJson(`station-order ${seventh}`);
  }
  const paidCents = approvedOf(paidInFull).reduce((s, p) => s + Math.round(Number(p.amount) * 100), 0);
  const grand = Math.round(Number(paidInFull.data.order.grand_total) * 100);
  check(approvedOf(paidInFull).length === 2 && paidCents === grand, `the order is paid in full (${paidCents} of ${grand} cents)`);
  await secondPhone.close();

  // A send made without a connection survives a reload and is sent once back online.
  const link8 = await tableLink("T8");
  await page.goto(link8);
  await page.getByTestId("menu").waitFor();
  await addItem(page, "Starters", "itm-french-fries");
  await page.getByTestId("bottom-bar").click();
  const eighthDraft = await held(page, store, "current_order_id");
  await ctx.setOffline(true);
  await page.getByTestId("main-action").click();
  await page.getByTestId("send-pending").waitFor();
  // Back online, the sends still get nowhere; the guest reloads.
  await page.route("**/functions/v1/guest-order", (route) => route.abort("connectionreset"));
  await ctx.setOffline(false);
  await page.reload();
  await page.getByTestId("send-pending").waitFor();
  await shot(page, "web_scan_send_pending_reload_390");
  await page.unroute("**/functions/v1/guest-order");
  await ctx.setOffline(true);
  await ctx.setOffline(false);
  await snackSays(page, placed);
  await page.getByTestId("send-pending").waitFor({ state: "detached" });
  const eighth = await askJson(`station-order ${eighthDraft}`);
  check(eighth.data.details.length === 1, `the pending send reached the table's order once (${eighth.data.details.length} line(s))`);
  await ctx.close();

  // A web order paid by card whose placing the page's end cut off: the site opened again
  // places it with its approval, once.
  const web = await phone(browser);
  let wp = await web.newPage();
  watchConsole(wp, errors);
  await wp.goto(`${site}/online/${store}/menu`);
  await wp.getByTestId("menu").waitFor();
  await addItem(wp, "Starters", "itm-spring-rolls");
  await signInByEmail(wp, "web@guest.test");
  await wp.getByTestId("bottom-bar").click();
  await wp.getByTestId("main-action").click();
  await wp.getByTestId("checkout").waitFor();
  const webId = await held(wp, store, "current_order_id");
  await wp.getByTestId("continue").click();
  await wp.getByTestId("slots").waitFor();
  await wp.getByTestId("continue").click();
  const step = wp.getByTestId("payment-step");
  await step.getByRole("button", { name: "Credit Card" }).click();
  await step.locator('input[name="name"]').fill("Web Guest");
  await step.locator('input[name="card_number"]').fill("4111 1111 1111 1111");
  await step.locator('input[name="expiration"]').fill("1230");
  await step.locator('input[name="cvv"]').fill("123");
  await cutPlacing(wp, { on: true });
  await wp.getByTestId("place-order").click();
  await snackSays(wp, offline);
  const webBefore = await askJson(`charges ${webId}`);
  check(webBefore.count === 1 && webBefore.placed === 0, `the web order's charge was made, not yet placed (${JSON.stringify(webBefore)})`);
  await wp.close();
  wp = await web.newPage();
  watchConsole(wp, errors);
  await wp.goto(`${site}/online/${store}/menu`);
  await snackSays(wp, confirmed);
  // The confirmation a direct placing opens, with the order's number.
  await wp.getByTestId("receipt").waitFor();
  const webSeq = await askJson(`seq ${webId}`);
  const webNumber = (await wp.getByTestId("order-number").textContent()) ?? "";
  check(webNumber.includes(`#${webSeq.daily_seq}`) && (await wp.getByTestId("receipt-offer").count() + await wp.getByTestId("receipt-form").count()) === 1,
        `the resumed web order opens its confirmation with its number and the receipt offer (${webNumber}, ${JSON.stringify(webSeq)})`);
  const webAfter = await askJson(`charges ${webId}`);
  check(webAfter.count === 1 && webAfter.placed === 1, `one charge, taken by the web order (${JSON.stringify(webAfter)})`);
  check(approvedOf(await askJson(`station-order ${webId}`)).length === 1, "the station's copy of the web order is paid once");
  await web.close();

  // In Korean the cart buttons' names still hold the number they show.
  await ask('store-setting selected_lan2 "ko"');
  const ko = await phone(browser);
  const kp = await ko.newPage();
  watchConsole(kp, errors);
  await kp.goto(await tableLink("T9"));
  await kp.getByTestId("menu").waitFor();
  await kp.getByRole("button", { name: "More", exact: true }).click();
  await kp.getByRole("menuitem", { name: "Language", exact: true }).click();
  await kp.waitForFunction(() => document.documentElement.lang === "ko");
  await kp.locator(".cat-head").first().click();
  await kp.locator(".add-btn").first().click();
  await kp.getByTestId("bottom-bar").waitFor();
  const names = await new AxeBuilder({ page: kp }).withRules(["label-content-name-mismatch"]).analyze();
  const cartName = (await kp.getByTestId("cart-button").getAttribute("aria-label")) ?? "";
  check(names.violations.length === 0 && cartName.includes("1"),
        `the cart button's name holds its number in Korean (${cartName}; ${names.violations.map((v) => v.id).join(", ")})`);
  await ko.close();
  check(errors.length === 0, `no script error and nothing refused by the policy (${errors.join("; ")})`);
} catch (e) {
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
}
log("reload and rounds: all checks passed");
process.exit(0);
