// End to end on the online ordering site: a pickup paid in the store, a delivery paid by
// card after a declined one, the profile's Reorder, Logout then Back. Run by
// guest_site_e2e_test, which plays the station.
import path from "node:path";
import { desktop, launch, phone, watchConsole } from "./browser.mjs";
import { ask, askJson, check, log } from "./station_link.mjs";
import { pickAddress } from "./guest_steps.mjs";

const site = process.env.KESTRIO_SITE_URL;
const store = process.env.KESTRIO_STORE_ID;
const shots = process.env.KESTRIO_SCREENS_DIR;
const guestPhone = "+15550001111";

async function shot(page, name) {
  if (shots) await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

async function openCategory(page, name) {
  const head = page.locator(".cat-head", { hasText: name }).first();
  if ((await head.getAttribute("aria-expanded")) !== "true") await head.click();
}

async function addItem(page, category, item) {
  await openCategory(page, category);
  await page.locator(`[data-item="${item}"] .add-btn`).click();
}

async function toCheckout(page, tip) {
  await page.getByTestId("bottom-bar").click();
  if (tip) await page.getByTestId("tip-row").getByRole("button", { name: tip, exact: true }).click();
  await page.getByTestId("main-action").click();
  await page.getByTestId("checkout").waitFor();
}

async function orderId(page) {
  return page.evaluate((s) => JSON.parse(localStorage.getItem(`store_${s}_public:current_order_id`) ?? "null"), store);
}

async function fillCard(page, number) {
  const step = page.getByTestId("payment-step");
  await step.locator('input[name="card_number"]').fill(number);
  await step.locator('input[name="expiration"]').fill("1230");
  await step.locator('input[name="cvv"]').fill("123");
}

// The store's gallery pictures, served here in place of the picture host.
async function servePictures(context) {
  const colours = { "a.svg": "#c0392b", "b.svg": "#2471a3" };
  await context.route("https://pictures.example.test/**", (route) => {
    const colour = colours[new URL(route.request().url()).pathname.slice(1)];
    if (!colour) return route.fulfill({ status: 404, body: "" });
    return route.fulfill({ contentType: "image/svg+xml",
                           body: `<svg xmlns="http://www.w3.org/2000/svg" width="800" height="400"><rect width="800" height="400" fill="${colour}"/></svg>` });
  });
}

const browser = await launch();
const errors = [];
try {
  const ctx = await phone(browser);
  await servePictures(ctx);
  const page = await ctx.newPage();
  watchConsole(page, errors);
  await page.goto(`${site}/online/${store}`);
  const landing = page.getByTestId("landing");
  await landing.waitFor();
  check((await landing.locator("h1").textContent()) === "Welcome To Demo Store!", "the landing page welcomes the guest");
  check((await page.getByRole("link", { name: "Call Us" }).getAttribute("href")) === "tel:5550100", "Call Us is a tel: link");
  // Every web picture of the gallery, one per page; the guest turns them, the dots follow.
  const gallery = page.getByTestId("gallery");
  await page.getByTestId("broken-picture").waitFor();
  check((await gallery.locator("img").count()) === 2 && (await page.getByTestId("broken-picture").count()) === 1,
        "the hero shows each web picture of the gallery, a broken one as such");
  check((await page.getByTestId("gallery-dot").count()) === 3, "one dot per picture");
  await landing.locator("img").first().evaluate((img) => img.decode());
  await shot(page, "web_online_landing_390");
  const dotOn = () => page.getByTestId("gallery-dot").evaluateAll((ds) => ds.findIndex((d) => d.classList.contains("on")));
  check((await dotOn()) === 0, "the first picture's dot is on");
  await gallery.evaluate((g) => g.scrollTo({ left: g.clientWidth, behavior: "instant" }));
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="gallery-dot"]')[1]?.classList.contains("on"));
  check((await dotOn()) === 1, "turning the gallery moves its dot");
  await page.getByTestId("order-online").click();
  await page.getByTestId("menu").waitFor();
  await shot(page, "web_online_menu_390");

  // The first add asks for the one-time code; by SMS, so the profile has a phone.
  await addItem(page, "Starters", "itm-spring-rolls");
  const gate = page.getByTestId("otp-gate");
  await gate.getByRole("button", { name: "Continue with Phone" }).click();
  await gate.locator('input[name="contact"]').fill(guestPhone);
  await gate.locator('input[type="checkbox"]').check();
  await gate.getByRole("button", { name: "Send Code" }).click();
  await gate.locator('input[name="code"]').waitFor();
  await gate.locator('input[name="code"]').fill(await ask(`code ${guestPhone}`));
  await gate.getByRole("button", { name: "Verify" }).click();
  await page.getByTestId("bottom-bar").waitFor();

  // A pickup, as soon as possible, paid in the store, with an 18 % tip chosen in the cart.
  await page.getByTestId("bottom-bar").click();
  const tipRow = page.getByTestId("tip-row");
  await tipRow.getByTestId("tip-amount").waitFor();
  check((await tipRow.getByTestId("tip-amount").textContent()) === "$0.97" || (await tipRow.getByTestId("tip-amount").textContent()) === "$0.98",
        "the cart starts on the first preset, 15 %");
  await tipRow.getByRole("button", { name: "18%", exact: true }).click();
  check((await tipRow.getByTestId("tip-amount").textContent()) === "$1.17", "18 % of 6.50");
  // 6.50, 8.25 % tax 0.54, tip 1.17.
  await page.getByTestId("cart").getByText("$8.21").first().waitFor();
  await page.getByTestId("main-action").click();
  await page.getByTestId("checkout").waitFor();
  const first = await orderId(page);
  await shot(page, "web_online_checkout_type_390");
  await page.getByTestId("continue").click();
  await page.getByTestId("slots").waitFor();
  await shot(page, "web_online_checkout_time_390");
  await page.getByTestId("continue").click();
  const pay = page.getByTestId("payment-step");
  await pay.locator('input[name="name"]').fill("Pat Guest");
  await shot(page, "web_online_checkout_payment_390");
  await pay.getByRole("button", { name: "Pay in Store" }).click();
  await page.getByTestId("place-order").click();
  await page.getByTestId("receipt").waitFor();
  await shot(page, "web_online_receipt_390");
  const pickup = await askJson(`station-order ${first}`);
  check(pickup.kind === "pickup" && pickup.service_kind === "ASAP" && !!pickup.service_time, "the station has the pickup with its time");
  check(pickup.data?.order?.grat?.data?.tip?.value === "1.17" && pickup.data?.order?.grand_total === "8.21",
        `the station has the tip in the backend's total (${pickup.data?.order?.grand_total})`);
  const number = await page.getByTestId("order-number").textContent();
  check(number === `Order #${pickup.daily_seq}`, `the confirmation shows the station's number (${number})`);
  check((await askJson("tickets 1")).count === 1, "the pickup printed one kitchen ticket");
  check((await askJson("orders")).count === 1, "one order at the store");

  // "Need a receipt?": by text, sent only once the consent box is ticked.
  const receiptStep = page.getByTestId("receipt");
  await receiptStep.getByTestId("receipt-text").click();
  await receiptStep.locator('input[name="receipt-contact"]').fill(guestPhone);
  check(await receiptStep.getByTestId("receipt-send").isDisabled(), "Send waits for the SMS consent");
  await receiptStep.getByTestId("sms-consent").locator('input[type="checkbox"]').check();
  await receiptStep.getByTestId("receipt-send").click();
  await receiptStep.getByTestId("receipt-sent").waitFor();
  const texted = await askJson(`outbox ${guestPhone}`);
  const seq = pickup.daily_seq;
  // Beside a hosted project the link names the functions server, which answers it.
  const functionsServer = process.env.KESTRIO_FUNCTIONS_URL?.replace(/\/functions\/v1$/, "") ?? "";
  const linkBase = functionsServer && functionsServer !== new URL(site).origin ? functionsServer : "https://pages.example.test";
  check(new RegExp(`^Your #${seq} receipt from Demo Store: ${linkBase.replace(/[.]/g, "\\.")}/receipt/${store}/\\d+_${first}_${seq}\\.pdf$`).test(texted.body)
        && texted.order_id === first, `the receipt text reached the outbox (${texted.body})`);
  // The text's link opens the receipt: the functions server it names beside a hosted
  // project, else the same path on this backend answers the PDF.
  const receiptLink = texted.body.match(/https?:\/\/\S+$/)?.[0] ?? "";
  const receiptPath = new URL(receiptLink).pathname;
  const receiptServer = linkBase === functionsServer ? functionsServer : site;
  const pdf = await page.request.get(`${receiptServer}${receiptPath}`);
  const pdfBytes = await pdf.body();
  check(pdf.status() === 200 && pdf.headers()["content-type"] === "application/pdf" && pdf.headers()["cache-control"] === "no-store"
        && pdfBytes.subarray(0, 5).toString() === "%PDF-", `the receipt link opens a PDF (${pdf.status()} ${pdf.headers()["content-type"]})`);
  const stranger = await page.request.get(`${receiptServer}${receiptPath.replace(/\d+_/, "1_")}`);
  check(stranger.status() === 404, "a receipt name that was never sent opens nothing");

  // A delivery to a place of the fixture: suggestions, distance, its fee tier.
  await page.getByTestId("back-to-menu").click();
  await addItem(page, "Starters", "itm-french-fries");
  await toCheckout(page, "No Tip");
  const second = await orderId(page);
  await page.getByRole("button", { name: /Delivery/ }).click();
  await page.getByTestId("continue").click();
  await page.getByTestId("continue").click();
  const address = page.getByTestId("address-step");
  await pickAddress(page, address, "500 Elm", /500 Elm St/);
  await page.getByTestId("distance").waitFor();
  const distance = await page.getByTestId("distance").textContent();
  check(/4\.5 mi • 17 mins/.test(distance), `the distance of the route is shown (${distance})`);
  await shot(page, "web_online_checkout_address_390");
  await page.getByTestId("continue").click();
  await pay.waitFor();
  const payTotal = await page.getByTestId("pay-total").textContent();
  check(payTotal === "$12.10", `the total has 4.25, its 8.25 % tax and the 4-mile-and-over fee of 7.50 (${payTotal})`);
  await pay.getByRole("button", { name: "Credit Card" }).click();
  await pay.locator('input[name="name"]').fill("Pat Guest");
  await fillCard(page, "4000 0000 0000 0002");
  await page.getByTestId("place-order").click();
  await page.getByText(/^Declined: /).waitFor();
  check((await askJson("orders")).count === 1, "a declined card places nothing");
  await fillCard(page, "4111 1111 1111 1111");
  await page.getByTestId("place-order").click();
  await page.getByTestId("receipt").waitFor();
  const delivery = await askJson(`station-order ${second}`);
  const fee = delivery.data?.order?.fee?.data?.delivery;
  check(delivery.kind === "delivery" && delivery.data?.customer?.addr1 === "500 Elm St", "the station has the delivery address");
  check(fee?.value === "7.50", "the station has the distance fee");
  check((delivery.data?.pay ?? []).filter((p) => p.status === "APPROVED").length === 1, "the station has it paid once");
  check((await askJson("tickets 2")).count === 2, "the delivery printed one kitchen ticket");

  // The profile lists both orders; Reorder fills the cart.
  await page.getByTestId("back-to-menu").click();
  await page.getByTestId("account-menu").click();
  await page.getByTestId("my-profile").click();
  await page.getByTestId("past-order").first().waitFor();
  check((await page.getByTestId("past-order").count()) === 2, "the profile shows both orders");
  const profile = page.getByTestId("profile");
  await profile.locator('input[name="name"]').fill("Pat Profile");
  await profile.locator('input[name="street"]').fill("12 Oak Ave");
  await profile.locator('input[name="city"]').fill("Springfield");
  await profile.locator('input[name="state"]').fill("IL");
  await profile.locator('input[name="zip"]').fill("62704");
  // The pictures without the snack the declined card left.
  await page.getByText(/^Declined: /).waitFor({ state: "hidden" });
  await shot(page, "web_online_profile_390");
  await page.setViewportSize({ width: 1280, height: 800 });
  await shot(page, "web_online_profile_1280");
  await page.setViewportSize({ width: 390, height: 844 });
  await profile.getByRole("button", { name: "Save Profile" }).click();
  await page.getByText("Profile saved").waitFor();
  // Reorder the pickup: its lines, and no address of its own.
  await page.getByTestId("past-order").filter({ hasText: "$8.21" }).locator(".cat-head").click();
  await page.getByTestId("reorder").click();
  await page.getByTestId("bottom-bar").waitFor();
  check((await page.getByTestId("bottom-bar").textContent()).startsWith("1 Item"), "Reorder puts the items back in the cart");
  // The saved profile fills the checkout: the delivery address and the guest's name.
  await toCheckout(page);
  await page.getByRole("button", { name: /Delivery/ }).click();
  await page.getByTestId("continue").click();
  await page.getByTestId("continue").click();
  const saved = page.getByTestId("address-step");
  check((await saved.locator('input[name="addr1"]').inputValue()) === "12 Oak Ave"
        && (await saved.locator('input[name="zip"]').inputValue()) === "62704", "the checkout's address comes from the saved profile");
  const checkoutBack = () => page.getByTestId("checkout").getByRole("button", { name: "Back", exact: true }).click();
  await checkoutBack();
  await checkoutBack();
  await page.getByRole("button", { name: /Pickup/ }).click();
  await page.getByTestId("continue").click();
  await page.getByTestId("continue").click();
  check((await page.getByTestId("payment-step").locator('input[name="name"]').inputValue()) === "Pat Profile",
        "the checkout's name comes from the saved profile");
  // The reordered cart is placed, and the profile finds it with its number and status.
  const reordered = await orderId(page);
  await page.getByTestId("payment-step").getByRole("button", { name: "Pay in Store" }).click();
  await page.getByTestId("place-order").click();
  await page.getByTestId("receipt").waitFor();
  const again = await askJson(`station-order ${reordered}`);
  check(again.data?.customer?.phone === guestPhone, `the reordered order carries the guest's phone (${again.data?.customer?.phone})`);
  check((await askJson("tickets 3")).count === 3, "the reordered order printed one kitchen ticket");
  await page.getByTestId("back-to-menu").click();
  await page.getByTestId("account-menu").click();
  await page.getByTestId("my-profile").click();
  await page.getByTestId("profile").waitFor();
  await page.getByTestId("past-order").nth(2).waitFor();
  check((await page.getByTestId("past-order").count()) === 3, "the profile shows the reordered order too");
  const numbers = await page.getByTestId("past-order-number").allTextContents();
  check(numbers.includes(`#${again.daily_seq} `) || numbers.map((n) => n.trim()).includes(`#${again.daily_seq}`),
        `the profile shows the orders' numbers (${numbers.join(", ")})`);
  const statuses = await page.getByTestId("past-order-status").allTextContents();
  check(statuses.length === 3 && statuses.every((x) => x === x.toUpperCase() && x.length > 0), `the statuses read as words (${statuses.join(", ")})`);

  // Logout, then Back: the signed-out page.
  await page.getByTestId("account-menu").click();
  await page.getByTestId("logout").click();
  await page.getByTestId("landing").waitFor();
  await page.goBack();
  await page.getByTestId("signed-out").waitFor();
  check((await page.getByTestId("profile").count()) === 0 && (await page.getByTestId("login").count()) === 1, "Back after Logout shows the signed-out page");
  await ctx.close();

  const wide = await desktop(browser);
  await servePictures(wide);
  const w = await wide.newPage();
  watchConsole(w, errors);
  await w.goto(`${site}/online/${store}`);
  await w.getByTestId("landing").waitFor();
  await w.getByTestId("gallery").locator("img").first().evaluate((img) => img.decode());
  await shot(w, "web_online_landing_1280");
  await w.getByTestId("order-online").click();
  await w.getByTestId("menu").waitFor();
  await shot(w, "web_online_menu_1280");

  // At 1280 px: the cart beside the menu; a pickup at a chosen time, signed in by e-mail.
  await addItem(w, "Starters", "itm-edamame");
  const wideGate = w.getByTestId("otp-gate");
  await wideGate.getByRole("button", { name: "Continue with Email" }).click();
  await wideGate.locator('input[name="contact"]').fill("wide@guest.test");
  await wideGate.getByRole("button", { name: "Send Code" }).click();
  await wideGate.locator('input[name="code"]').fill(await ask("code wide@guest.test"));
  await wideGate.getByRole("button", { name: "Verify" }).click();
  await w.getByTestId("cart-line").first().waitFor();
  await shot(w, "web_online_cart_1280");
  await w.getByTestId("main-action").click();
  await w.getByTestId("checkout").waitFor();
  await shot(w, "web_online_checkout_type_1280");
  // The address step at this width, then back to a pickup.
  await w.getByRole("button", { name: /Delivery/ }).click();
  await w.getByTestId("continue").click();
  await w.getByTestId("continue").click();
  await pickAddress(w, w.getByTestId("address-step"), "500 Elm", /500 Elm St/);
  await w.getByTestId("distance").waitFor();
  await shot(w, "web_online_checkout_address_1280");
  for (let i = 0; i < 2; ++i) await w.getByTestId("checkout").getByRole("button", { name: "Back", exact: true }).click();
  await w.getByRole("button", { name: /Pickup/ }).click();
  await w.getByTestId("continue").click();
  await w.getByTestId("slots").waitFor();
  const chips = w.getByTestId("slots").locator(".chip");
  check((await chips.count()) >= 2, "today's slots are offered");
  // The first slot may be the minute it is now, gone before Place: the one after it.
  const pick = chips.nth(Math.min(2, (await chips.count()) - 1));
  await pick.click();
  const chosen = await pick.textContent();
  await shot(w, "web_online_checkout_time_1280");
  await w.getByTestId("continue").click();
  await w.getByTestId("payment-step").locator('input[name="name"]').fill("Wide Guest");
  await shot(w, "web_online_checkout_payment_1280");
  const third = await orderId(w);
  await w.getByTestId("payment-step").getByRole("button", { name: "Pay in Store" }).click();
  await w.getByTestId("place-order").click();
  await w.getByTestId("receipt").waitFor();
  // Signed in by e-mail: the receipt's e-mail field is open with the address in it.
  const wideReceipt = w.getByTestId("receipt");
  check((await wideReceipt.locator('input[name="receipt-contact"]').inputValue()) === "wide@guest.test", "the receipt offers the verified e-mail");
  await shot(w, "web_online_receipt_1280");
  await wideReceipt.getByTestId("receipt-send").click();
  await wideReceipt.getByTestId("receipt-sent").waitFor();
  const mailed = await askJson("outbox wide@guest.test");
  check(/^Your receipt from Demo Store \(#\d+\)$/.test(mailed.subject) && mailed.body.includes("Thank you for visiting Demo Store!")
        && mailed.body.includes(`href="${linkBase}/receipt/${store}/`) && mailed.order_id === third,
        `the e-mailed receipt reached the outbox (${mailed.subject})`);
  const scheduled = await askJson(`station-order ${third}`);
  const [hh, mm] = scheduled.service_time.slice(11, 16).split(":").map(Number);
  const label = `${hh % 12 === 0 ? 12 : hh % 12}:${String(mm).padStart(2, "0")} ${hh < 12 ? "AM" : "PM"}`;
  check(scheduled.service_kind === "SCHEDULED" && label === chosen, `the station has the chosen time (${chosen})`);
  check((await askJson("tickets 4")).count === 4, "the scheduled pickup printed one kitchen ticket");

  // With CodePay as the store's gateway: the hosted page opens in a new tab; its Approve
  // settles the payment and the page confirms.
  check((await ask("gateway codepay")) === "ok", "the store takes cards through CodePay");
  await w.getByTestId("back-to-menu").click();
  await addItem(w, "Starters", "itm-dumplings");
  await w.getByTestId("main-action").click();
  await w.getByTestId("continue").click();
  await w.getByTestId("continue").click();
  const payWide = w.getByTestId("payment-step");
  await payWide.locator('input[name="name"]').fill("Wide Guest");
  await payWide.getByRole("button", { name: "Credit Card" }).click();
  const fourth = await orderId(w);
  const hosted = wide.waitForEvent("page");
  await w.getByTestId("place-order").click();
  const checkoutTab = await hosted;
  await w.getByTestId("checkout-dialog").waitFor();
  await shot(w, "web_online_codepay_waiting_1280");
  await checkoutTab.getByRole("button", { name: "Approve" }).click();
  await w.getByTestId("receipt").waitFor();
  const codepay = await askJson(`paid ${fourth}`);
  check(codepay.approved === 1, "the hosted checkout paid the order once");
  check((await askJson("tickets 5")).count === 5, "the CodePay order printed one kitchen ticket");
  await wide.close();
  check(errors.length === 0, `no script error and nothing refused by the policy (${errors.join("; ")})`);
} catch (e) {
  for (const c of browser.contexts())
    for (const p of c.pages()) log(`page ${p.url()}:\n${await p.locator("body").innerText().catch(() => "")}`);
  throw e;
} finally {
  await browser.close();
}
log("online ordering: all checks passed");
process.exit(0);
