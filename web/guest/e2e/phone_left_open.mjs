// A phone left open at a table (under a host name that is not the loopback address): the
// title names the table once; a Verify whose answer was lost lets the guest ask a new code; two dishes and a note are two items; a dish left without
// its required choice opens its editor on Send and nothing is refused; while this phone's
// cart stays open another guest sends a round, and before its Pay the cart lists that
// round with a subtotal that is its lines' sum; Back with the card form open goes back to
// the cart, and a second Back stays on the site; two taps on the bar while the cart's code
// is still on its way open one cart. On the online site a delivery in 日本語
// reads its fee row as 配達料, and no quote is asked before the address is typed. Run by
// guest_site_e2e_test, which plays the station.
import fs from "node:fs";
import { launch, phone, watchConsole } from "./browser.mjs";
import { addItem, held, openCategory, signInByEmail, snackSays } from "./guest_steps.mjs";
import { ask, check, log } from "./station_link.mjs";

const site = new URL(process.env.KESTRIO_SITE_URL);
const store = process.env.KESTRIO_STORE_ID;
const lanHost = "kestrio-open.test";
const lan = `http://${lanHost}:${site.port}`;
const placed = "Order placed successfully";
const ja = JSON.parse(fs.readFileSync("../../app/l10n/catalogue/ja.json", "utf8"));
// The online store's day ends at 23:59: in its last half hour no time slot is left.
const now = new Date();
const onlineToo = now.getHours() * 60 + now.getMinutes() < 23 * 60 + 25;

const cents = (text) => Math.round(Number(String(text ?? "").replace(/[^\d.]/g, "")) * 100);

// The one-time code by e-mail with the first Verify's answer lost on its way back (the
// backend took the code): the page lets the guest ask a new code at once, and it signs in.
async function signInWithTheFirstAnswerLost(page, email) {
  const gate = page.getByTestId("otp-gate");
  await gate.waitFor();
  await gate.getByRole("button", { name: "Continue with Email" }).click();
  await gate.locator('input[name="contact"]').fill(email);
  await gate.getByRole("button", { name: "Send Code" }).click();
  await gate.locator('input[name="code"]').waitFor();
  const first = await ask(`code ${email}`);
  let lost = false;
  let taken = false;
  await page.route("**/auth/v1/verify**", async (route) => {
    if (lost) return route.continue();
    lost = true;
    // Sent from here, where the phone's host name is not mapped: to the same server by its address.
    const answer = await route.fetch({ url: route.request().url().replace(lanHost, "127.0.0.1") });
    taken = answer.ok();
    await route.abort("failed");
  });
  await gate.locator('input[name="code"]').fill(first);
  await gate.getByRole("button", { name: "Verify" }).click();
  const resend = gate.getByRole("button", { name: /^Resend/ });
  for (let i = 0; i < 200 && !lost; ++i) await page.waitForTimeout(50);
  await page.waitForFunction(() => !document.querySelector('[data-testid="otp-gate"] .spinner'));
  check(taken, "the first Verify reached the backend, which took the code");
  check(await resend.isEnabled(), `a lost Verify answer lets the guest ask a new code at once (${await resend.textContent()})`);
  // The backend's own interval between two codes (two seconds in this run).
  await page.waitForTimeout(2500);
  await resend.click();
  let next = first;
  for (let i = 0; i < 50 && next === first; ++i) {
    await page.waitForTimeout(200);
    next = await ask(`code ${email}`);
  }
  check(next !== first, "a new code was sent");
  await gate.locator('input[name="code"]').fill(next);
  await gate.getByRole("button", { name: "Verify" }).click();
  await gate.waitFor({ state: "detached" });
  await page.unroute("**/auth/v1/verify**");
}

// The browser's Back, as the phone's Back button gives it (after the evaluate returns).
async function back(page) {
  await page.evaluate(() => void setTimeout(() => history.back(), 0));
}

const browser = await launch([`--host-resolver-rules=MAP ${lanHost} 127.0.0.1`]);
const errors = [];
try {
  const token = await ask("table-token T51");
  const link = `${lan}/scanorder/${store}?table=T51${token ? `&token=${token}` : ""}`;
  const aCtx = await phone(browser);
  const a = await aCtx.newPage();
  watchConsole(a, errors);
  const refusals = [];
  a.on("response", (r) => {
    if (/guest-order-(quote|submit)/.test(r.url()) && r.status() >= 400) refusals.push(`${r.status()} ${r.url()}`);
  });
  await a.goto(link);
  await a.getByTestId("menu").waitFor();
  const title = ((await a.getByTestId("title").textContent()) ?? "").trim();
  check(title === "Table 9", `the title names the table by its published name, once (${title})`);

  // Two dishes and a note: two items on the bar and its badge.
  await addItem(a, "Starters", "itm-edamame");
  await a.getByTestId("bottom-bar").click();
  await a.getByTestId("note").fill("no salt");
  await a.getByTestId("main-action").click();
  await signInWithTheFirstAnswerLost(a, "left-open@guest.test");
  await snackSays(a, placed);
  await addItem(a, "Starters", "itm-spring-rolls");
  await a.getByTestId("bottom-bar").click();
  check((await a.getByTestId("note").inputValue()) === "no salt", "the note box shows the note the order holds");
  await a.getByTestId("main-action").click();
  await snackSays(a, placed);
  if (await a.getByTestId("cart").isVisible()) await back(a);
  await a.getByTestId("cart").waitFor({ state: "detached" });
  const bar = ((await a.getByTestId("bottom-bar").textContent()) ?? "").trim();
  const badge = ((await a.getByTestId("bar-badge").textContent()) ?? "").trim();
  check(bar.startsWith("2 Items") && badge === "2", `two dishes and a note are two items (${bar}, badge ${badge})`);

  // The burger's editor closed without its doneness: Send opens it again, nothing refused.
  await openCategory(a, "Mains");
  await a.locator('[data-item="itm-build-your-burger"] .add-btn').click();
  const editor = a.getByTestId("item-editor");
  await editor.waitFor();
  await back(a);
  await editor.waitFor({ state: "detached" });
  await a.getByTestId("bottom-bar").click();
  await a.getByTestId("main-action").click();
  await editor.waitFor();
  check(refusals.length === 0, `Send opened the dish's editor and the backend refused nothing (${refusals.join(", ")})`);
  await editor.getByRole("button", { name: /^Medium/ }).click();
  await editor.getByRole("button", { name: "OK", exact: true }).click();
  await editor.waitFor({ state: "detached" });
  await a.getByTestId("main-action").click();
  await snackSays(a, placed);
  check(refusals.length === 0, `the round with its choice made was taken (${refusals.join(", ")})`);

  // Phone A keeps its cart open; phone B sends a round meanwhile.
  if (!(await a.getByTestId("cart").isVisible())) await a.getByTestId("bottom-bar").click();
  const cart = a.getByTestId("cart");
  await cart.getByTestId("pay-card").waitFor();
  const bCtx = await phone(browser);
  const b = await bCtx.newPage();
  watchConsole(b, errors);
  // B's cart code comes late: two taps on the bar meanwhile open one cart.
  let cartCodeGoes = () => undefined;
  const cartCode = new Promise((r) => (cartCodeGoes = r));
  await b.route(/\/guest-assets\/Cart-[^/]+\.js$/, async (route) => {
    await cartCode;
    await route.continue();
  });
  await b.goto(link);
  await b.getByTestId("menu").waitFor();
  await addItem(b, "Starters", "itm-french-fries");
  await b.getByTestId("bottom-bar").click();
  await b.getByTestId("bottom-bar").click();
  cartCodeGoes();
  const bCarts = b.locator('[data-testid="cart"]');
  await bCarts.first().waitFor();
  await b.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  check((await bCarts.count()) === 1, `two taps while the cart's code loads open one cart (${await bCarts.count()})`);
  await b.getByTestId("main-action").click();
  await signInByEmail(b, "second@guest.test");
  await snackSays(b, placed);
  await bCtx.close();

  // A's Pay: its cart is the backend's order before the card is asked for.
  await cart.getByTestId("pay-card").click();
  const form = a.getByTestId("card-form");
  await form.waitFor();
  await cart.locator('[data-testid="cart-line"]', { hasText: "French Fries" }).waitFor({ timeout: 10000 });
  const amounts = await cart.locator('[data-testid="cart-line"] .amt').allTextContents();
  const subtotal = await cart.getByTestId("summary").locator(".row").first().locator("span").nth(1).textContent();
  const lineCents = amounts.reduce((s, x) => s + cents(x), 0);
  check(amounts.length === 4 && lineCents === cents(subtotal),
        `A's cart lists B's round, its subtotal the sum of its lines (${amounts.join(" + ")} = ${subtotal})`);

  // Back with the card form open: the form goes, the cart and the site stay.
  const onPage = a.url();
  await back(a);
  await form.waitFor({ state: "detached" });
  await a.waitForTimeout(300);
  check(await cart.isVisible(), "Back from the card form is the cart again");
  check(a.url() === onPage, `the site stays (${a.url()})`);
  await back(a);
  await cart.waitFor({ state: "detached" });
  await a.getByTestId("menu").waitFor();
  check(a.url() === onPage, `a second Back closes the cart and stays on the site (${a.url()})`);
  await aCtx.close();

  // Online, in 日本語: the delivery's fee row in the page's language, no quote before the
  // address is there.
  if (onlineToo) {
    await ask('store-setting selected_lan2 "ja"');
    const web = await phone(browser, { locale: "ja-JP" });
    const wp = await web.newPage();
    watchConsole(wp, errors);
    const quotes = [];
    wp.on("response", (r) => {
      if (r.url().includes("guest-order-quote")) quotes.push(r.status());
    });
    // The dish chosen in English, then the page turned to 日本語 and opened again.
    await wp.goto(`${lan}/online/${store}/menu`);
    await wp.getByTestId("menu").waitFor();
    await addItem(wp, "Starters", "itm-french-fries");
    await wp.getByTestId("bottom-bar").waitFor();
    await wp.evaluate((s) => localStorage.setItem(`store_${s}_public:locale`, JSON.stringify("ja")), store);
    await wp.reload();
    await wp.getByTestId("menu").waitFor();
    check((await wp.evaluate(() => document.documentElement.lang)) === "ja", "the online site reads in 日本語");
    await wp.getByTestId("bottom-bar").click();
    await wp.getByTestId("main-action").click();
    await wp.getByTestId("checkout").waitFor();
    await wp.getByRole("button", { name: new RegExp(ja.delivery) }).first().click();
    await wp.getByTestId("continue").click();
    await wp.getByTestId("continue").click();
    const address = wp.getByTestId("address-step");
    await address.waitFor();
    await wp.waitForTimeout(800);
    check(quotes.every((s) => s < 400), `no quote was refused before the address was typed (${quotes.join(", ")})`);
    await address.locator('input[name="addr1"]').pressSequentially("500 Elm");
    await wp.getByTestId("suggestions").getByRole("button", { name: /500 Elm St/ }).click();
    await wp.getByTestId("distance").waitFor();
    await wp.getByTestId("continue").click();
    const pay = wp.getByTestId("payment-step");
    await pay.getByTestId("fee-row").first().waitFor();
    const rows = await pay.getByTestId("fee-row").allTextContents();
    check(rows.some((r) => r.startsWith(ja.delivery_fee) && r.includes("$7.50")) && !rows.some((r) => /Delivery Fee/.test(r)),
          `the delivery's fee row reads ${ja.delivery_fee} (${rows.join(" | ")})`);
    check(quotes.every((s) => s < 400), `no quote was refused on the way (${quotes.join(", ")})`);
    await web.close();
  }
  check(errors.length === 0, `no script error and nothing refused by the policy (${errors.join("; ")})`);
} catch (e) {
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
}
log("phone left open: all checks passed");
process.exit(0);
