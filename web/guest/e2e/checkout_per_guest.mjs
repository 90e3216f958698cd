// Each guest at a table pays by a hosted checkout of their own: A's checkout waits, open,
// for A's first round; B at the same table sends a round to the same order, gets a
// checkout of B's own for it, declines it and pays it again for the same lines; A's
// checkout still pays A's lines only. Where the table pays after its rounds, a guest who
// taps Pay while another guest's checkout of the table is open is told so, and the table
// is paid once. Run by
// guest_site_e2e_test, which plays the station.
import { launch, phone, watchConsole } from "./browser.mjs";
import { addItem, held, signInByEmail, snackSays } from "./guest_steps.mjs";
import { ask, askJson, check, log } from "./station_link.mjs";

const site = process.env.KESTRIO_SITE_URL;
const store = process.env.KESTRIO_STORE_ID;
const cents = (text) => Math.round(Number(String(text ?? "").replace(/[^\d.]/g, "")) * 100);

// The hosted checkout page the guest's tap opened, and the amount it asks.
async function hostedPage(popup) {
  const tab = await popup;
  const head = tab.getByRole("heading", { name: /^Pay \$/ });
  await head.waitFor({ timeout: 20000 });
  return { tab, amount: cents(await head.textContent()) };
}

async function checkoutRound(page, ctx, item, email) {
  await addItem(page, "Starters", item);
  await page.getByTestId("bottom-bar").click();
  const main = page.getByTestId("main-action");
  // The first round reads "Checkout ($…)", a later one "Send 1 New Item": both pay first.
  check(/Checkout \(\$|Send 1 New Item/.test(await main.textContent()), "the cart pays before the round");
  const popup = ctx.waitForEvent("page");
  await main.click();
  await signInByEmail(page, email);
  const hosted = await hostedPage(popup);
  await page.getByTestId("checkout-dialog").waitFor();
  return hosted;
}

const browser = await launch();
const errors = [];
try {
  check((await ask("gateway codepay")) === "ok", "the store takes cards through CodePay");
  const token = await ask("table-token T51");
  const link = `${site}/scanorder/${store}?table=T51${token ? `&token=${token}` : ""}`;

  // A's first round waits for A's checkout, left open.
  const aCtx = await phone(browser);
  const a = await aCtx.newPage();
  watchConsole(a, errors);
  await a.goto(link);
  await a.getByTestId("menu").waitFor();
  const aCheckout = await checkoutRound(a, aCtx, "itm-french-fries", "first@checkouts.test");
  const orderId = await held(a, store, "current_order_id");
  check(aCheckout.amount > 0, `A's checkout asks for A's round (${aCheckout.amount} cents)`);

  // B at the same table: the order is the table's, B's round goes to it and B's checkout
  // is B's own.
  const bCtx = await phone(browser);
  const b = await bCtx.newPage();
  watchConsole(b, errors);
  await b.goto(link);
  await b.getByTestId("menu").waitFor();
  const bFirst = await checkoutRound(b, bCtx, "itm-edamame", "second@checkouts.test");
  check((await held(b, store, "current_order_id")) === orderId, "B's round went to the table's order");
  check(bFirst.amount > 0 && bFirst.tab.url() !== aCheckout.tab.url(), `B has a checkout of its own (${bFirst.amount} cents)`);

  // B declines, then pays again: the same checkout opened again, for the same lines.
  await bFirst.tab.getByRole("button", { name: "Decline" }).click();
  await snackSays(b, "Payment DECLINED");
  await b.getByTestId("checkout-dialog").waitFor({ state: "detached" });
  if (!(await b.getByTestId("cart").isVisible())) await b.getByTestId("bottom-bar").click();
  const pay = b.getByTestId("pay-card");
  await pay.waitFor();
  const again = bCtx.waitForEvent("page");
  await pay.click();
  const bAgain = await hostedPage(again);
  check(bAgain.amount === bFirst.amount, `the declined checkout asks again for B's round (${bAgain.amount} of ${bFirst.amount} cents)`);
  await bAgain.tab.getByRole("button", { name: "Approve" }).click();
  await snackSays(b, "Payment confirmed! Thank you.");

  // A's checkout, open all along, pays A's round only.
  await aCheckout.tab.reload();
  check(cents(await aCheckout.tab.getByRole("heading", { name: /^Pay \$/ }).textContent()) === aCheckout.amount,
        "A's checkout still asks for A's round alone");
  await aCheckout.tab.getByRole("button", { name: "Approve" }).click();
  await snackSays(a, "Payment confirmed! Thank you.");

  let station = await askJson(`station-order ${orderId}`);
  const approved = (o) => (o?.data?.pay ?? []).filter((p) => p.status === "APPROVED");
  for (const until = Date.now() + 15000; approved(station).length < 2 && Date.now() < until;) {
    await new Promise((r) => setTimeout(r, 250));
    station = await askJson(`station-order ${orderId}`);
  }
  const paid = approved(station).map((p) => cents(p.amount)).sort((x, y) => x - y);
  const asked = [aCheckout.amount, bFirst.amount].sort((x, y) => x - y);
  check(JSON.stringify(paid) === JSON.stringify(asked), `each checkout paid its guest's round (${paid} for ${asked})`);
  const lines = (station?.data?.details ?? []).filter((l) => l.kind !== "NOTE");
  check(lines.length === 2 && lines.every((l) => l.status !== "HOLD"), `both rounds released (${JSON.stringify(lines.map((l) => l.status))})`);
  check(cents(station.data.order.grand_total) === paid[0] + paid[1], "the two checkouts paid the order's total");
  check((await askJson("orders")).count === 1, "one order at the table");
  await aCtx.close();
  await bCtx.close();

  // Paying after the rounds: while C's checkout of the table's due is open, D's tap on Pay
  // is told in D's language that another guest is paying, and opens no second checkout;
  // once C's checkout approves, the table is paid once.
  await ask("store-setting pay_before_order false");
  const token52 = await ask("table-token T52");
  const link52 = `${site}/scanorder/${store}?table=T52${token52 ? `&token=${token52}` : ""}`;
  const sendAndTapPay = async (ctx, item, email) => {
    const page = await ctx.newPage();
    watchConsole(page, errors);
    await page.goto(link52);
    await page.getByTestId("menu").waitFor();
    await addItem(page, "Starters", item);
    await page.getByTestId("bottom-bar").click();
    await page.getByTestId("main-action").click();
    await signInByEmail(page, email);
    await snackSays(page, "Order placed successfully");
    if (!(await page.getByTestId("cart").isVisible())) await page.getByTestId("bottom-bar").click();
    const popup = ctx.waitForEvent("page");
    await page.getByTestId("pay-card").click();
    return { page, popup };
  };
  const cCtx = await phone(browser);
  const cTap = await sendAndTapPay(cCtx, "itm-french-fries", "third@checkouts.test");
  const c = { page: cTap.page, hosted: await hostedPage(cTap.popup) };
  const order52 = await held(c.page, store, "current_order_id");
  const dCtx = await phone(browser);
  const d = await sendAndTapPay(dCtx, "itm-edamame", "fourth@checkouts.test");
  await snackSays(d.page, "Another guest is paying this order");
  check((await held(d.page, store, "current_order_id")) === order52, "the second guest's round went to the table's order");
  // The tab opened at the tap is closed again: no second checkout.
  const dTab = await d.popup;
  if (!dTab.isClosed()) await dTab.waitForEvent("close");
  // C's checkout still pays what the table owed when C opened it; once it approves, D's
  // tap pays the rest by a checkout of D's own: the table's total paid once.
  await c.hosted.tab.reload();
  const cAmount = cents(await c.hosted.tab.getByRole("heading", { name: /^Pay \$/ }).textContent());
  check(cAmount === c.hosted.amount, "the first guest's open checkout still asks what it asked");
  await c.hosted.tab.getByRole("button", { name: "Approve" }).click();
  await snackSays(c.page, "Payment confirmed! Thank you.");
  const dPopup = dCtx.waitForEvent("page");
  await d.page.getByTestId("pay-card").click();
  const dHosted = await hostedPage(dPopup);
  await dHosted.tab.getByRole("button", { name: "Approve" }).click();
  await snackSays(d.page, "Payment confirmed! Thank you.");
  // The station's copy takes the second approval in on its own turn: read until it has.
  const approvedOf = (order) => (order?.data?.pay ?? []).filter((p) => p.status === "APPROVED").map((p) => cents(p.amount));
  let station52 = await askJson(`station-order ${order52}`);
  for (let i = 0; i < 40 && approvedOf(station52).length < 2; ++i) {
    await new Promise((done) => setTimeout(done, 250));
    station52 = await askJson(`station-order ${order52}`);
  }
  const approved52 = approvedOf(station52);
  check(approved52.length === 2 && approved52[0] === cAmount && approved52[1] === dHosted.amount &&
        cAmount + dHosted.amount === cents(station52.data.order.grand_total),
        `the table's total paid once, by the two checkouts in turn (${JSON.stringify(approved52)} of ${station52?.data?.order?.grand_total})`);
  await cCtx.close();
  await dCtx.close();
  check(errors.length === 0, `no script error and nothing refused by the policy (${errors.join("; ")})`);
} catch (e) {
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
}
log("checkout per guest: all checks passed");
process.exit(0);
