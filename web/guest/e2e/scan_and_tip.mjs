// End to end on a phone: a table's link, two rounds to the kitchen, a card payment,
// then the receipt's tip link. Run by guest_site_e2e_test, which plays the station.
import path from "node:path";
import { desktop, launch, phone, watchConsole } from "./browser.mjs";
import { ask, askJson, check, log } from "./station_link.mjs";

const site = process.env.KESTRIO_SITE_URL;
const store = process.env.KESTRIO_STORE_ID;
const shots = process.env.KESTRIO_SCREENS_DIR;
const table = "T7";

// A tap's answer comes once its change is kept: wait for the words, not the first snack.
async function snackSays(page, text, what) {
  await page.getByTestId("snack").filter({ hasText: text }).first().waitFor({ timeout: 5000 })
    .catch(() => { throw new Error(`check failed: ${what}`); });
  log(`ok: ${what}`);
}

async function shot(page, name) {
  if (!shots) return;
  await page.screenshot({ path: path.join(shots, `${name}.png`), fullPage: false });
}

async function openCategory(page, name) {
  const head = page.locator(".cat-head", { hasText: name });
  if ((await head.getAttribute("aria-expanded")) !== "true") await head.click();
}

async function currentOrderId(page) {
  return page.evaluate((s) => JSON.parse(localStorage.getItem(`store_${s}_public:current_order_id`) ?? "null"), store);
}

async function cardForm(page, number) {
  const form = page.getByTestId("card-form");
  await form.locator('input[name="card_number"]').fill(number);
  await form.locator('input[name="expiration"]').fill("1230");
  await form.locator('input[name="cvv"]').fill("123");
  await form.locator('input[name="card_holder_name"]').fill("Guest One");
  return form;
}

// The next tap on Pay Tip is charged and its reply lost: the page hears nothing.
async function tipReplyLost(page) {
  let dropped = false;
  await page.route("**/functions/v1/tip-checkout", async (route) => {
    if (dropped) return route.continue();
    dropped = true;
    await route.fetch();
    await route.abort("connectionreset");
  });
  await page.getByTestId("pay-tip").click();
  await page.getByTestId("pay-error").waitFor();
}

const browser = await launch();
const errors = [];
try {
  const ctx = await phone(browser);
  const page = await ctx.newPage();
  watchConsole(page, errors);
  const token = await ask(`table-token ${table}`);
  const link = `${site}/scanorder/${store}?table=${table}${token ? `&token=${token}` : ""}`;
  const reply = await page.goto(link);
  check(reply.status() === 200, "the table link opens a page");
  check(/script-src 'self'/.test(reply.headers()["content-security-policy"] ?? ""), "the page carries its policy");
  await page.getByTestId("menu").waitFor();
  check((await page.getByTestId("title").textContent()) === `Table ${table}`, "the phone title names the table");
  await shot(page, "web_scan_menu_390");

  // A second tab of the same table, open before the first add.
  const other = await ctx.newPage();
  await other.goto(link);
  await other.getByTestId("menu").waitFor();

  await openCategory(page, "Mains");
  await page.locator('[data-item="itm-build-your-burger"] .add-btn').click();
  const editor = page.getByTestId("item-editor");
  await editor.waitFor();
  await shot(page, "web_scan_item_editor_390");
  await editor.getByRole("button", { name: "OK" }).click();
  await snackSays(page, 'Please select 1 option from "Doneness"', "OK asks for the doneness");
  await editor.getByRole("button", { name: "Medium" }).click();
  for (const t of ["Cheese", "Bacon", "Avocado"]) await editor.getByRole("button", { name: t }).click();
  await editor.getByRole("button", { name: "Grilled Onion" }).click();
  await snackSays(page, "Maximum 3 selections allowed for Toppings", "a fourth topping is refused");
  await editor.getByRole("button", { name: "Avocado" }).click();
  await editor.getByRole("button", { name: "OK" }).click();
  await editor.waitFor({ state: "detached" });

  const first = await currentOrderId(page);
  await other.getByTestId("bottom-bar").waitFor();
  check((await currentOrderId(other)) === first, "the second tab holds the same order");
  check((await other.getByTestId("bottom-bar").textContent()).startsWith("1 Item"), "the second tab shows the line");
  await other.close();

  // A locked phone or a reload keeps the cart.
  await page.reload();
  await page.getByTestId("bottom-bar").waitFor();
  const bar = await page.getByTestId("bottom-bar").textContent();
  check(bar.startsWith("1 Item | $17.32"), `the reload keeps the burger and its toppings, 16.00 and 8.25 % tax (${bar})`);

  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("cart").waitFor();
  await shot(page, "web_scan_cart_390");
  await page.getByTestId("main-action").click();
  const gate = page.getByTestId("otp-gate");
  await gate.waitFor();
  await shot(page, "web_scan_code_gate_390");
  await gate.getByRole("button", { name: "Continue with Email" }).click();
  await gate.locator('input[name="contact"]').fill("table7@guest.test");
  await gate.getByRole("button", { name: "Send Code" }).click();
  await gate.locator('input[name="code"]').waitFor();
  const code = await ask("code table7@guest.test");
  check(/^\d{6}$/.test(code), "the code reached the outbox");
  await gate.locator('input[name="code"]').fill(code);
  await gate.getByRole("button", { name: "Verify" }).click();

  // The store asks for a phone, and the e-mail sign-in gave none: the prompt comes
  // before the first order. Cancelled, nothing is placed.
  const prompt = page.getByRole("heading", { name: "Phone Number Required" });
  await prompt.waitFor();
  await shot(page, "web_scan_phone_prompt_390");
  await page.getByRole("button", { name: "Cancel" }).click();
  await prompt.waitFor({ state: "detached" });
  check((await askJson("orders")).count === 0, "a cancelled phone prompt places nothing");
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("main-action").click();
  await prompt.waitFor();
  await page.locator('input[type="tel"]').fill("(555) 000-7777");
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("Order placed successfully").waitFor();

  const round1 = await askJson("tickets 1");
  check(round1.count === 1, "one kitchen ticket for the first round");
  check(/Build Your Burger/.test(round1.texts[0]) && /Cheese/.test(round1.texts[0]) && /Bacon/.test(round1.texts[0]),
        "the ticket has the burger with its two toppings");

  const taken = await askJson(`station-order ${first}`);
  check(taken.data?.customer?.phone === "5550007777", `the station has the prompted phone (${taken.data?.customer?.phone})`);

  // Round two: only the new line goes to the kitchen; the phone is not asked again.
  await openCategory(page, "Starters");
  await page.locator('[data-item="itm-french-fries"] .add-btn').click();
  await page.getByTestId("bottom-bar").click();
  const send = page.getByTestId("main-action");
  check((await send.textContent()).includes("Send 1 New Item"), "the cart offers the new line only");
  await send.click();
  await page.getByText("Order placed successfully").waitFor();
  const round2 = await askJson("tickets 2");
  check(round2.count === 2, "one more kitchen ticket for the second round");
  check(/French Fries/.test(round2.texts[1]) && !/Burger/.test(round2.texts[1]), "the second ticket has only the new line");

  // Pay by card: the approved test card; the order is paid once at the station.
  await page.getByTestId("bottom-bar").click();
  const pay = page.getByTestId("pay-card");
  await pay.waitFor();
  const asked = await pay.textContent();
  check(asked.includes("$21.92"), `Pay asks for both rounds, 20.25 and 8.25 % tax (${asked})`);
  await shot(page, "web_scan_pay_390");
  await pay.click();
  const form = await cardForm(page, "4111 1111 1111 1111");
  await shot(page, "web_scan_card_form_390");
  await form.getByRole("button", { name: /Pay \$21\.92/ }).click();
  await page.getByText("Payment confirmed! Thank you.").waitFor();
  const paid = await askJson(`paid ${first}`);
  check(paid.approved === 1, "the station's order holds one approved payment");
  check(paid.amount === "21.92", `the payment is the order's amount (${paid.amount})`);

  // The receipt's tip link: 18 % paid, one tip record.
  const seq = await askJson(`seq ${first}`);
  const tipLink = `${site}/tip/${store}?order_id=${encodeURIComponent(first)}&seq=${encodeURIComponent(String(seq.daily_seq ?? ""))}`;
  await page.goto(tipLink);
  const tip = page.getByTestId("tip-page");
  await tip.waitFor();
  await page.getByTestId("pay-tip").waitFor();
  await shot(page, "web_tip_390");
  await tip.getByRole("button", { name: /18%/ }).click();
  await tip.locator('input[name="card_number"]').fill("4111111111111111");
  await tip.locator('input[name="expiration"]').fill("1230");
  await tip.locator('input[name="cvv"]').fill("123");
  await tip.locator('input[name="card_holder_name"]').fill("Guest One");
  const label = await page.getByTestId("pay-tip").textContent();
  check(/^Pay Tip \$3\.9[45]$/.test(label), `18 % of the order's total, 21.92, is offered (${label})`);
  // The tip's reply is lost once: the charge is made, the page hears nothing; the next
  // tap sends the same payment and reads the backend's "already charged" as paid.
  await tipReplyLost(page);
  check((await askJson(`tips ${first}`)).count === 1, "the lost reply's tip was charged");
  await page.getByTestId("pay-tip").click();
  await page.getByTestId("tip-thanks").waitFor();
  await page.unroute("**/functions/v1/tip-checkout");
  check((await page.getByTestId("tip-thanks").textContent()).includes(label.replace("Pay Tip ", "")),
        "the thank-you names the tip charged");
  await shot(page, "web_tip_thanks_390");
  const tips = await askJson(`tips ${first}`);
  check(tips.count === 1 && `Pay Tip $${tips.amount}` === label, "one tip record, of the amount the button named");

  // A second tip whose reply is lost, the page reloaded before the next tap: the tap
  // after the reload sends the same payment, so the card is charged once.
  await page.goto(tipLink);
  await tip.waitFor();
  const fillTip = async () => {
    await tip.getByRole("button", { name: /15%/ }).click();
    await tip.locator('input[name="card_number"]').fill("4111111111111111");
    await tip.locator('input[name="expiration"]').fill("1230");
    await tip.locator('input[name="cvv"]').fill("123");
    await tip.locator('input[name="card_holder_name"]').fill("Guest One");
  };
  await page.getByTestId("pay-tip").waitFor();
  await fillTip();
  await tipReplyLost(page);
  check((await askJson(`tips ${first}`)).count === 2, "the lost reply's second tip was charged");
  await page.reload();
  await tip.waitFor();
  await page.getByTestId("pay-tip").waitFor();
  await fillTip();
  await page.getByTestId("pay-tip").click();
  await page.getByTestId("tip-thanks").waitFor();
  await page.unroute("**/functions/v1/tip-checkout");
  check((await askJson(`tips ${first}`)).count === 2, "the tap after the reload charged nothing more: one tip for the attempt");
  await ctx.close();

  // The same pages at 1280 px: the cart beside the menu.
  const wide = await desktop(browser);
  const w = await wide.newPage();
  watchConsole(w, errors);
  const wideToken = await ask("table-token T8");
  await w.goto(`${site}/scanorder/${store}?table=T8${wideToken ? `&token=${wideToken}` : ""}`);
  await w.getByTestId("menu").waitFor();
  await openCategory(w, "Starters");
  await w.locator('[data-item="itm-spring-rolls"] .add-btn').click();
  await w.getByTestId("cart-button").click();
  await w.getByTestId("cart").waitFor();
  await shot(w, "web_scan_menu_1280");
  await openCategory(w, "Mains");
  await w.locator('[data-item="itm-build-your-burger"] .add-btn').click();
  const wideEditor = w.getByTestId("item-editor");
  await wideEditor.waitFor();
  await wideEditor.getByRole("button", { name: "Medium" }).click();
  await wideEditor.getByRole("button", { name: "Cheese" }).click();
  await shot(w, "web_scan_item_editor_1280");
  await wideEditor.getByRole("button", { name: "OK" }).click();
  await wideEditor.waitFor({ state: "detached" });
  await w.getByTestId("cart").waitFor();
  await shot(w, "web_scan_cart_1280");
  await w.getByTestId("main-action").click();
  await w.getByTestId("otp-gate").waitFor();
  await shot(w, "web_scan_code_gate_1280");
  await w.goto(tipLink);
  await w.getByTestId("tip-page").waitFor();
  await shot(w, "web_tip_1280");
  await wide.close();
  check(errors.length === 0, `no script error and nothing refused by the policy (${errors.join("; ")})`);
} catch (e) {
  // What the page showed when a step failed, for the log.
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
}
log("scan and tip: all checks passed");
process.exit(0);
