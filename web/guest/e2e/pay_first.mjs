// Pay before the order: a guest not signed in at a table. The page's checks (the code,
// the phone the store asks for) come before the card, so a cancelled phone prompt charges
// nothing; then a store that switches guest ordering off after the card was approved is
// told of the charge. Run by guest_site_e2e_test, which plays the station.
import { launch, phone, watchConsole } from "./browser.mjs";
import { addItem, givePhone, held, inHistoryWithApproval, payInCardForm, phonePrompt, signInByEmail, snackSays } from "./guest_steps.mjs";
import { ask, askJson, check, log } from "./station_link.mjs";

const site = process.env.KESTRIO_SITE_URL;
const store = process.env.KESTRIO_STORE_ID;

const browser = await launch();
const errors = [];
try {
  const ctx = await phone(browser);
  const page = await ctx.newPage();
  watchConsole(page, errors);
  const token = await ask("table-token T5");
  await page.goto(`${site}/scanorder/${store}?table=T5&token=${token}`);
  await page.getByTestId("menu").waitFor();
  await addItem(page, "Starters", "itm-french-fries");
  await page.getByTestId("bottom-bar").click();
  const main = page.getByTestId("main-action");
  check(/^.*Checkout \(\$/.test(await main.textContent()), "the cart offers Checkout before the order");
  const first = await held(page, store, "current_order_id");

  // Not signed in: the code first, then the phone; cancelled, nothing is charged.
  await main.click();
  await signInByEmail(page, "payfirst@guest.test");
  await phonePrompt(page).waitFor();
  check((await page.getByTestId("card-form").count()) === 0, "no card form before the phone");
  await page.getByRole("button", { name: "Cancel" }).click();
  await phonePrompt(page).waitFor({ state: "detached" });
  const none = await askJson(`charges ${first}`);
  check(none.count === 0 && (await askJson("orders")).count === 0, "a cancelled phone prompt charges and places nothing");

  // Again: the phone, the card, one charge and one order.
  await page.getByTestId("main-action").click();
  await givePhone(page, "5550004444");
  await payInCardForm(page);
  await snackSays(page, "Payment confirmed! Thank you.");
  const paid = await askJson(`paid ${first}`);
  const charges = await askJson(`charges ${first}`);
  check(paid.approved === 1 && charges.count === 1 && charges.placed === 1 && charges.amount === paid.amount,
        `one charge, placed with its order (${JSON.stringify(charges)})`);
  const station = await askJson(`station-order ${first}`);
  check(station.data?.customer?.phone === "5550004444", "the station has the phone given before the card");
  check((await askJson("tickets 1")).count === 1, "the paid order reached the kitchen");

  // Another table: the store switches guest ordering off once the card was approved.
  const token6 = await ask("table-token T6");
  await page.goto(`${site}/scanorder/${store}?table=T6&token=${token6}`);
  await page.getByTestId("menu").waitFor();
  await addItem(page, "Starters", "itm-edamame");
  const second = await held(page, store, "current_order_id");
  await page.route("**/functions/v1/guest-order", async (route) => {
    const body = route.request().postDataJSON();
    if ((body?.p_data?.data?.pay ?? []).some((p) => p.status === "APPROVED")) await ask("store-setting scan_order_open false");
    await route.continue();
  });
  await page.getByTestId("bottom-bar").click();
  await page.getByTestId("main-action").click();
  await givePhone(page, "5550004444");
  await payInCardForm(page);
  await snackSays(page, "The order was closed before your payment reached it");
  // The order never reached the backend, so the store hears of the charge from the
  // backend's sweep, not from the page's report of a fresh charge.
  const early = await askJson(`charges ${second}`);
  check(early.count === 1 && early.placed === 0 && early.notices === 0, `a fresh charge is not a notice yet (${JSON.stringify(early)})`);
  await ask(`sweep ${second}`);
  const told = await askJson(`charges ${second}`);
  check(told.count === 1 && told.placed === 0 && told.notices === 1, `one charge and one notice to the store (${JSON.stringify(told)})`);
  check((await askJson("orders")).count === 1, "the switched-off store took no order");
  check(await inHistoryWithApproval(page, store, second), "the guest's history keeps the order with its approval");
  await ctx.close();
  check(errors.length === 0, `no script error and nothing refused by the policy (${errors.join("; ")})`);
} catch (e) {
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
}
log("pay first: all checks passed");
process.exit(0);
