// Every guest page and step read by everyone: axe's WCAG 2.1 A and AA rules on the menu,
// the item editor, the cart, the code gate, the checkout steps, the confirmation, the
// profile and the tip page, in two themes; a table's order made with the keyboard alone
// (Tab, Enter, Escape, typing: never the pointer); the same walks in 中文, 日本語, 한국어
// and Tiếng Việt with no English on the page but what the store wrote, a wrong code, a
// code asked for offline and a refused receipt included. Run by guest_site_e2e_test,
// which plays the station.
//
// Every finding is listed at the end (and written to KESTRIO_ACCESS_REPORT as JSON when
// set); any finding fails the run unless KESTRIO_ACCESS_REPORT_ONLY=1.
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { AxeBuilder } from "@axe-core/playwright";
import { launch, phone, watchConsole } from "./browser.mjs";
import { ask, askJson, log } from "./station_link.mjs";

const site = process.env.KESTRIO_SITE_URL;
const store = process.env.KESTRIO_STORE_ID;
const shots = process.env.KESTRIO_SCREENS_DIR;
const reportFile = process.env.KESTRIO_ACCESS_REPORT;
const reportOnly = process.env.KESTRIO_ACCESS_REPORT_ONLY === "1";
const themes = ["modern", "dark"];
const wcag = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"];

// ---- texts: the catalogue the pages use, and what the store wrote ----

const catalogueDir = path.resolve("../../app/l10n/catalogue");
const catalogue = (lang) => JSON.parse(readFileSync(path.join(catalogueDir, `${lang}.json`), "utf8"));
const english = catalogue("en");
const keyOf = new Map();
for (const [k, v] of Object.entries(english)) if (!keyOf.has(v)) keyOf.set(v, k);
const catalogues = { en: english, zh: catalogue("zh"), ja: catalogue("ja"), ko: catalogue("ko"), vi: catalogue("vi") };

// The page's wording of an English catalogue text in a language.
function tx(lang, text) {
  const key = keyOf.get(text);
  return (key && catalogues[lang][key]) || text;
}
const exactly = (s) => new RegExp(`^\\s*${s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}\\s*$`);

const words = (text) => (text.match(/\p{L}+/gu) ?? []).map((w) => w.toLowerCase());
const vocabulary = (cat) => new Set(Object.values(cat).flatMap((v) => words(v.replace(/\{\}/g, " "))));
const englishWords = vocabulary(english);
for (const w of ["the", "and", "your", "for", "with", "order", "items", "item", "add", "to", "of", "in", "on", "at",
                 "is", "are", "no", "not", "please", "select", "total", "tax", "tip", "pay", "card", "cart", "menu",
                 "back", "next", "continue", "send", "store", "time", "today", "open", "closed", "new", "sent",
                 "kitchen", "scheduled", "placed", "successfully", "receipt", "need", "note", "optional", "qty"])
  englishWords.add(w);
const ownWords = Object.fromEntries(["zh", "ja", "ko", "vi"].map((l) => [l, vocabulary(catalogues[l])]));

// What the store wrote: its name, the menu's and the modifiers' names.
const demoMenu = JSON.parse(readFileSync(path.resolve("../../backend/seed/demo/menu.json"), "utf8"));
// The store's address and phone are the ones the test program publishes (onlineStore()),
// and card brands are names.
const storeNames = new Set(["Demo Store", "100 Main St", "Springfield", "IL", "62701", "555-0100",
                            "Visa", "Mastercard", "Amex", "Discover"]);
(function collect(node) {
  if (Array.isArray(node)) node.forEach(collect);
  else if (node && typeof node === "object")
    for (const [k, v] of Object.entries(node)) {
      if ((k === "name" || k === "lan2" || k === "size" || k === "description") && typeof v === "string" && v.trim())
        storeNames.add(v.trim());
      else collect(v);
    }
})(demoMenu);
const storeNamesLongestFirst = [...storeNames].sort((a, b) => b.length - a.length);

// English words on the page in a language that is not English: visible text and the
// names a screen reader reads (labels, placeholders, pictures' texts).
async function englishOnPage(page, lang) {
  const texts = await page.evaluate(() => {
    const out = [document.body.innerText];
    for (const el of document.querySelectorAll("[aria-label], [placeholder], img[alt], [title]")) {
      if (el.closest("[hidden], [aria-hidden='true']")) continue;
      for (const a of ["aria-label", "placeholder", "alt", "title"]) if (el.getAttribute(a)) out.push(el.getAttribute(a));
    }
    // Names the backend gives as the store wrote them (the tip page's store name).
    const own = [...document.querySelectorAll("[data-store-text]")].map((el) => el.textContent.trim()).filter(Boolean);
    return { out, own };
  });
  const names = [...new Set([...storeNamesLongestFirst, ...texts.own])].sort((a, b) => b.length - a.length);
  const found = new Set();
  for (let text of texts.out) {
    for (const name of names) text = text.split(name).join(" ");
    text = text.replace(/\S*@\S+/g, " ").replace(/https?:\/\/\S+/g, " ").replace(/\bT\d+\b/g, " ");
    for (const line of text.split("\n")) {
      const bad = words(line).filter((w) => /^[a-z]{2,}$/.test(w) && !ownWords[lang].has(w) &&
                                            (englishWords.has(w) || (lang !== "vi" && w.length >= 3)));
      if (bad.length) found.add(line.trim().slice(0, 120));
    }
  }
  return [...found];
}

// ---- findings ----

const findings = [];
function finding(walk, step, kind, detail) {
  findings.push({ walk, step, kind, ...detail });
  log(`FINDING ${walk} / ${step}: ${kind} ${JSON.stringify(detail)}`);
}

async function audit(w, step, page) {
  // Settled: no animation midway, pictures decoded.
  await page.waitForTimeout(150);
  const result = await new AxeBuilder({ page }).withTags(wcag).analyze();
  for (const v of result.violations)
    finding(w.name, step, "axe", {
      rule: v.id, impact: v.impact, help: v.help, nodes: v.nodes.length,
      targets: v.nodes.slice(0, 4).map((n) => n.target.join(" ")),
      // For a contrast: the colours and the ratio found, against the one needed.
      ...(v.id === "color-contrast" ? { colours: v.nodes.slice(0, 4).map((n) => {
        const d = n.any?.[0]?.data ?? {};
        return `${n.target.join(" ")}: ${d.fgColor} on ${d.bgColor} ${d.contrastRatio}:1 (needs ${d.expectedContrastRatio})`;
      }) } : {}),
    });
  if (w.lang !== "en") {
    const lang = await page.evaluate(() => document.documentElement.lang);
    if (!lang.startsWith(w.lang)) finding(w.name, step, "language", { html_lang: lang });
    const left = await englishOnPage(page, w.lang);
    if (left.length) finding(w.name, step, "english", { texts: left });
    if (shots && w.theme === themes[0]) await page.screenshot({ path: path.join(shots, `web_${step}_${w.lang}.png`) });
  }
  log(`audited ${w.name} / ${step}: ${result.violations.length} rule(s) broken`);
}

// Runs the steps in order; the first that breaks ends the walk, as a finding.
async function walk(w, steps) {
  let at = "start";
  try {
    for (const [name, run] of steps) {
      at = name;
      await run();
    }
  } catch (e) {
    finding(w.name, at, "step", { error: String(e.message ?? e).split("\n")[0] });
  }
}

// ---- the walks ----

async function guestContext(browser, w) {
  const locales = { zh: "zh-CN", ja: "ja-JP", ko: "ko-KR", vi: "vi-VN" };
  const ctx = await phone(browser, { locale: locales[w.lang] ?? "en-US" });
  // The theme as the guest chose it before; the language is chosen on the page itself.
  await ctx.addInitScript(([s, theme]) => {
    for (const box of [`store_${s}_public`, `store_${s}_tip`]) localStorage.setItem(`${box}:theme`, JSON.stringify(theme));
  }, [store, w.theme]);
  // The store's second language is the walk's: the page's own entry turns to it.
  if (w.lang !== "en") await ask(`store-setting selected_lan2 "${w.lang}"`);
  return ctx;
}

// The guest turns the page to the walk's language with the page's own entry (the table
// page's overflow menu, the online site's account menu).
async function chooseLanguage(page, w, online) {
  if (w.lang === "en") return;
  if (online) {
    await page.getByTestId("account-menu").click();
    await page.getByTestId("language").click();
  } else {
    await page.getByRole("button", { name: exactly("More") }).click();
    await page.getByRole("menuitem", { name: exactly("Language") }).click();
  }
  await page.waitForFunction((lang) => document.documentElement.lang === lang, w.lang);
}

// A category or modifier by its name or its second-language name, whichever the page shows.
const categoryNames = {};
const menuData = demoMenu.data ?? demoMenu;
for (const section of ["menu", "modifier"])
  for (const node of Object.values(menuData[section] ?? {}))
    if (node && typeof node === "object" && typeof node.name === "string")
      categoryNames[node.name] ??= [node.name, node.lan2].filter(Boolean);
const escaped = (n) => n.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const categoryText = (name) => new RegExp((categoryNames[name] ?? [name]).map(escaped).join("|"));
// The chip's own name, then at most its price or count.
const storeText = (name) => new RegExp(`^\\s*(${(categoryNames[name] ?? [name]).map(escaped).join("|")})\\s*([+$(-]|$)`);

async function openCategory(page, name) {
  const head = page.locator(".cat-head", { hasText: categoryText(name) }).first();
  if ((await head.getAttribute("aria-expanded")) !== "true") await head.click();
}

async function signInByEmail(page, lang, email) {
  const gate = page.getByTestId("otp-gate");
  await gate.getByRole("button", { name: exactly(tx(lang, "Continue with Email")) }).click();
  await gate.locator('input[name="contact"]').fill(email);
  await gate.getByRole("button", { name: exactly(tx(lang, "Send Code")) }).click();
  await gate.locator('input[name="code"]').waitFor();
  return async (step) => {
    await gate.locator('input[name="code"]').fill(await ask(`code ${email}`));
    await step?.();
    await gate.getByRole("button", { name: exactly(tx(lang, "Verify")) }).click();
    await gate.waitFor({ state: "detached" });
  };
}

let tableNo = 20;

async function snackIn(page, lang, english) {
  await page.getByTestId("snack").filter({ hasText: tx(lang, english) }).first().waitFor();
}

async function scanWalk(browser, w) {
  const ctx = await guestContext(browser, w);
  const page = await ctx.newPage();
  watchConsole(page, w.errors);
  const table = `T${++tableNo}`;
  const email = `${w.name.replace(/\W/g, "")}@guest.test`;
  let orderId = "";
  let verify = null;
  const editor = page.getByTestId("item-editor");
  await walk(w, [
    ["scan_menu", async () => {
      const token = await ask(`table-token ${table}`);
      await page.goto(`${site}/scanorder/${store}?table=${table}${token ? `&token=${token}` : ""}`);
      await page.getByTestId("menu").waitFor();
      await chooseLanguage(page, w, false);
      await audit(w, "scan_menu", page);
    }],
    ["scan_item_editor", async () => {
      await openCategory(page, "Mains");
      await page.locator('[data-item="itm-build-your-burger"] .add-btn').click();
      await editor.waitFor();
      await audit(w, "scan_item_editor", page);
    }],
    ["scan_editor_message", async () => {
      // OK before the doneness: the editor says what is missing.
      await editor.getByRole("button", { name: exactly(tx(w.lang, "OK")) }).click();
      await page.getByTestId("snack").first().waitFor();
      await audit(w, "scan_editor_message", page);
    }],
    ["scan_cart", async () => {
      await editor.getByRole("button", { name: storeText("Medium") }).first().click();
      await editor.getByRole("button", { name: storeText("Cheese") }).first().click();
      await editor.getByRole("button", { name: exactly(tx(w.lang, "OK")) }).click();
      await editor.waitFor({ state: "detached" });
      await page.getByTestId("bottom-bar").click();
      await page.getByTestId("cart").waitFor();
      await audit(w, "scan_cart", page);
    }],
    ["scan_code_gate", async () => {
      await page.getByTestId("main-action").click();
      await page.getByTestId("otp-gate").waitFor();
      await audit(w, "scan_code_gate", page);
    }],
    ["scan_code_offline", async () => {
      // The code asked for without a connection: said in the page's language.
      const gate = page.getByTestId("otp-gate");
      await gate.getByRole("button", { name: exactly(tx(w.lang, "Continue with Email")) }).click();
      await gate.locator('input[name="contact"]').fill(email);
      await ctx.setOffline(true);
      await gate.getByRole("button", { name: exactly(tx(w.lang, "Send Code")) }).click();
      await snackIn(page, w.lang, "No connection: please try again when you're back online");
      await audit(w, "scan_code_offline", page);
      await ctx.setOffline(false);
      await gate.getByRole("button", { name: exactly(tx(w.lang, "← Back")) }).click();
    }],
    ["scan_code_entry", async () => {
      verify = await signInByEmail(page, w.lang, email);
      await audit(w, "scan_code_entry", page);
    }],
    ["scan_code_wrong", async () => {
      // A wrong code: the backend's answer in the page's language, and the gate stays.
      const gate = page.getByTestId("otp-gate");
      const right = await ask(`code ${email}`);
      await gate.locator('input[name="code"]').fill(right === "000000" ? "111111" : "000000");
      await gate.getByRole("button", { name: exactly(tx(w.lang, "Verify")) }).click();
      await snackIn(page, w.lang, "The code is wrong or has expired");
      await audit(w, "scan_code_wrong", page);
    }],
    ["scan_sent", async () => {
      await verify();
      await page.getByTestId("snack").first().waitFor();
      orderId = await page.evaluate((s) => JSON.parse(localStorage.getItem(`store_${s}_public:current_order_id`) ?? "null"), store);
      await audit(w, "scan_sent", page);
    }],
    ["scan_refused", async () => {
      // The backend refuses a round (the store stopped taking orders after the page
      // opened): its reason in the page's language.
      if (w.lang === "en") return;
      await ask("store-setting scan_order_open false");
      await openCategory(page, "Starters");
      await page.locator('[data-item="itm-edamame"] .add-btn').click();
      await page.getByTestId("bottom-bar").click();
      await page.getByTestId("main-action").click();
      await page.getByTestId("snack").filter({ hasText: tx(w.lang, "The store is not taking orders now") }).first().waitFor();
      await audit(w, "scan_refused", page);
      await ask("store-setting scan_order_open true");
      await page.getByTestId("bottom-bar").click();
      await page.getByTestId("main-action").click();
      await page.getByTestId("snack").filter({ hasText: tx(w.lang, "Order placed successfully") }).first().waitFor();
    }],
    ["scan_pay", async () => {
      await page.getByTestId("bottom-bar").click();
      await page.getByTestId("pay-card").waitFor();
      await audit(w, "scan_pay", page);
    }],
    ["scan_card_form", async () => {
      await page.getByTestId("pay-card").click();
      await page.getByTestId("card-form").waitFor();
      await audit(w, "scan_card_form", page);
    }],
    ["scan_declined", async () => {
      // A card the gateway declines: its reason in the page's language.
      if (w.lang === "en") return;
      const form = page.getByTestId("card-form");
      await form.locator('input[name="card_number"]').fill("4000 0000 0000 0002");
      await form.locator('input[name="expiration"]').fill("1230");
      await form.locator('input[name="cvv"]').fill("123");
      await form.locator('input[name="card_holder_name"]').fill("Guest One");
      await form.getByRole("button", { name: /\$/ }).click();
      await page.getByTestId("snack").filter({ hasText: tx(w.lang, "Card declined") }).first().waitFor();
      await audit(w, "scan_declined", page);
    }],
    ["scan_paid", async () => {
      if (!(await page.getByTestId("card-form").isVisible())) {
        if (!(await page.getByTestId("pay-card").isVisible())) await page.getByTestId("bottom-bar").click();
        await page.getByTestId("pay-card").click();
      }
      const form = page.getByTestId("card-form");
      await form.locator('input[name="card_number"]').fill("4111 1111 1111 1111");
      await form.locator('input[name="expiration"]').fill("1230");
      await form.locator('input[name="cvv"]').fill("123");
      await form.locator('input[name="card_holder_name"]').fill("Guest One");
      await form.getByRole("button", { name: /\$/ }).click();
      await form.waitFor({ state: "detached" });
      await page.getByTestId("snack").first().waitFor();
      await audit(w, "scan_paid", page);
    }],
    ["tip", async () => {
      const seq = await askJson(`seq ${orderId}`);
      await page.goto(`${site}/tip/${store}?order_id=${encodeURIComponent(orderId)}&seq=${encodeURIComponent(String(seq.daily_seq ?? ""))}`);
      await page.getByTestId("pay-tip").waitFor();
      // The language the guest chose on the table's page, and the same entry to change it.
      if (w.lang !== "en") await page.getByTestId("language").waitFor();
      await audit(w, "tip", page);
    }],
    ["tip_thanks", async () => {
      const tip = page.getByTestId("tip-page");
      await tip.getByRole("button", { name: /18\s?%/ }).click();
      await tip.locator('input[name="card_number"]').fill("4111111111111111");
      await tip.locator('input[name="expiration"]').fill("1230");
      await tip.locator('input[name="cvv"]').fill("123");
      await tip.locator('input[name="card_holder_name"]').fill("Guest One");
      await page.getByTestId("pay-tip").click();
      await page.getByTestId("tip-thanks").waitFor();
      await audit(w, "tip_thanks", page);
    }],
  ]);
  await ctx.close();
}

async function onlineWalk(browser, w) {
  const ctx = await guestContext(browser, w);
  // The store's pictures are not fetched from outside.
  await ctx.route(/^https:\/\//, (route) => route.fulfill({ status: 404, body: "" }));
  const page = await ctx.newPage();
  watchConsole(page, w.errors);
  const email = `online${w.name.replace(/\W/g, "")}@guest.test`;
  let verify = null;
  await walk(w, [
    ["online_landing", async () => {
      await page.goto(`${site}/online/${store}`);
      await page.getByTestId("landing").waitFor();
      await chooseLanguage(page, w, true);
      await audit(w, "online_landing", page);
    }],
    ["online_menu", async () => {
      await page.getByTestId("order-online").click();
      await page.getByTestId("menu").waitFor();
      await audit(w, "online_menu", page);
    }],
    ["online_code_gate", async () => {
      await openCategory(page, "Starters");
      await page.locator('[data-item="itm-spring-rolls"] .add-btn').click();
      await page.getByTestId("otp-gate").waitFor();
      await audit(w, "online_code_gate", page);
    }],
    ["online_code_entry", async () => {
      verify = await signInByEmail(page, w.lang, email);
      await audit(w, "online_code_entry", page);
    }],
    ["online_cart", async () => {
      await verify();
      await page.getByTestId("bottom-bar").click();
      await page.getByTestId("cart").waitFor();
      await audit(w, "online_cart", page);
    }],
    ["online_checkout_type", async () => {
      await page.getByTestId("main-action").click();
      await page.getByTestId("checkout").waitFor();
      await audit(w, "online_checkout_type", page);
    }],
    ["online_checkout_time", async () => {
      await page.getByTestId("continue").click();
      await page.getByTestId("slots").waitFor();
      await audit(w, "online_checkout_time", page);
    }],
    ["online_checkout_payment", async () => {
      await page.getByTestId("continue").click();
      await page.getByTestId("payment-step").waitFor();
      await audit(w, "online_checkout_payment", page);
    }],
    ["online_confirmation", async () => {
      const pay = page.getByTestId("payment-step");
      await pay.locator('input[name="name"]').fill("Pat Guest");
      await pay.getByRole("button", { name: exactly(tx(w.lang, "Pay in Store")) }).click();
      await page.getByTestId("place-order").click();
      await page.getByTestId("receipt").waitFor();
      await audit(w, "online_confirmation", page);
    }],
    ["online_receipt_refused", async () => {
      // The receipt function refuses: its reason in the page's language, beside the field.
      await page.route("**/functions/v1/guest-receipt", (route) =>
        route.fulfill({ status: 429, contentType: "application/json", body: JSON.stringify({ error: "too many receipts for this order" }) }));
      if (await page.getByTestId("receipt-email").isVisible()) await page.getByTestId("receipt-email").click();
      const form = page.getByTestId("receipt-form");
      await form.locator('input[name="receipt-contact"]').fill(email);
      await form.getByTestId("receipt-send").click();
      await form.getByRole("alert").filter({ hasText: tx(w.lang, "Too many receipts were sent for this order") }).waitFor();
      await audit(w, "online_receipt_refused", page);
      await page.unroute("**/functions/v1/guest-receipt");
    }],
    ["online_profile", async () => {
      await page.getByTestId("back-to-menu").click();
      const entry = page.getByTestId("my-profile");
      // The account entries may sit in the account menu.
      if (!(await entry.isVisible())) await page.getByTestId("account-menu").click();
      await entry.click();
      await page.getByTestId("profile").waitFor();
      await audit(w, "online_profile", page);
    }],
  ]);
  await ctx.close();
}

// ---- the keyboard alone ----

// Tab (or Shift+Tab) until the focused element passes the test; a finding when it never does.
async function tabTo(page, what, test, arg, { back = false, most = 80 } = {}) {
  for (let i = 0; i < most; ++i) {
    await page.keyboard.press(back ? "Shift+Tab" : "Tab");
    if (await page.evaluate(test, arg)) return;
  }
  throw new Error(`the keyboard never reaches ${what}`);
}
const focusedIn = ([testId, text]) => {
  const el = document.activeElement;
  if (!el || el === document.body) return false;
  const inside = !testId || el.closest(`[data-testid="${testId}"]`);
  return Boolean(inside) && (!text || (el.textContent ?? "").trim().startsWith(text) || el.getAttribute("aria-label") === text);
};
const focusedIs = ([selector]) => Boolean(document.activeElement?.matches(selector));
const shown = (page, testId) => page.getByTestId(testId).first().isVisible();

async function keyboardWalk(browser, w) {
  const ctx = await guestContext(browser, w);
  const page = await ctx.newPage();
  watchConsole(page, w.errors);
  // Nothing below may use the pointer: a tap or a click is a finding.
  await page.addInitScript(() => {
    window.__pointerUsed = 0;
    for (const type of ["pointerdown", "mousedown", "touchstart"])
      window.addEventListener(type, (e) => { if (e.isTrusted) window.__pointerUsed += 1; }, true);
  });
  const table = `T${++tableNo}`;
  const email = "keyboard@guest.test";
  await walk(w, [
    ["keyboard_menu", async () => {
      const token = await ask(`table-token ${table}`);
      await page.goto(`${site}/scanorder/${store}?table=${table}${token ? `&token=${token}` : ""}`);
      await page.getByTestId("menu").waitFor();
    }],
    ["keyboard_open_category", async () => {
      await tabTo(page, "the Mains category", ([names]) => {
        const el = document.activeElement;
        return Boolean(el?.matches(".cat-head") && names.some((n) => el.textContent.includes(n)));
      }, [categoryNames.Mains ?? ["Mains"]]);
      if ((await page.evaluate(() => document.activeElement.getAttribute("aria-expanded"))) !== "true")
        await page.keyboard.press("Enter");
    }],
    ["keyboard_add_item", async () => {
      await tabTo(page, "the burger's add button", ([id]) => {
        const el = document.activeElement;
        return Boolean(el?.closest(`[data-item="${id}"]`) && el.matches("button, [role='button']"));
      }, ["itm-build-your-burger"]);
      await page.keyboard.press("Enter");
      await page.getByTestId("item-editor").waitFor();
      soft(w, "keyboard_add_item", await page.evaluate(() => Boolean(document.activeElement?.closest('[data-testid="item-editor"]'))),
           "the editor takes the focus when it opens");
    }],
    ["keyboard_modifier", async () => {
      await tabTo(page, "the Medium chip", focusedIn, ["item-editor", "Medium"]);
      await page.keyboard.press("Enter");
      await tabTo(page, "the editor's OK", focusedIn, ["item-editor", tx(w.lang, "OK")]);
      await page.keyboard.press("Enter");
      await page.getByTestId("item-editor").waitFor({ state: "detached" });
    }],
    ["keyboard_cart_escape", async () => {
      await tabTo(page, "the cart bar", focusedIn, ["bottom-bar", ""]);
      await page.keyboard.press("Enter");
      await page.getByTestId("cart").waitFor();
      // Escape closes the sheet and gives the focus back to what opened it.
      soft(w, "keyboard_cart_escape", await page.evaluate(() => Boolean(document.activeElement?.closest('[data-testid="cart"]'))),
           "the cart sheet takes the focus when it opens");
      await page.keyboard.press("Escape");
      await page.waitForTimeout(300);
      soft(w, "keyboard_cart_escape", !(await shown(page, "cart")), "Escape closes the cart sheet");
      soft(w, "keyboard_cart_escape", await page.evaluate(focusedIn, ["bottom-bar", ""]), "the focus is back on the cart bar");
    }],
    ["keyboard_send", async () => {
      if (!(await shown(page, "cart"))) {
        if (!(await page.evaluate(focusedIn, ["bottom-bar", ""]))) await tabTo(page, "the cart bar", focusedIn, ["bottom-bar", ""]);
        await page.keyboard.press("Enter");
        await page.getByTestId("cart").waitFor();
      }
      await tabTo(page, "the send button", focusedIs, ['[data-testid="main-action"]']);
      await page.keyboard.press("Enter");
      await page.getByTestId("otp-gate").waitFor();
      await tabTo(page, "Continue with Email", focusedIn, ["otp-gate", tx(w.lang, "Continue with Email")]);
      await page.keyboard.press("Enter");
      await tabTo(page, "the e-mail field", focusedIs, ['input[name="contact"]']);
      await page.keyboard.type(email);
      await page.keyboard.press("Enter");
      await page.locator('input[name="code"]').waitFor();
      const code = await ask(`code ${email}`);
      if (!(await page.evaluate(focusedIs, ['input[name="code"]']))) await tabTo(page, "the code field", focusedIs, ['input[name="code"]']);
      await page.keyboard.type(code);
      await page.keyboard.press("Enter");
      await page.getByTestId("otp-gate").waitFor({ state: "detached" });
      const round = await askJson("tickets 1");
      check(round.count >= 1 && /Build Your Burger/.test(round.texts.join("\n")) && /Medium/.test(round.texts.join("\n")),
            "the kitchen has the burger, medium, sent by the keyboard alone");
      const used = await page.evaluate(() => window.__pointerUsed);
      check(used === 0, `no pointer used (${used})`);
    }],
  ]);
  await ctx.close();
}

// A keyboard user's finding that does not stop the walk.
function soft(w, step, cond, what) {
  if (!cond) finding(w.name, step, "keyboard", { failed: what });
  else log(`ok: ${what}`);
}

function check(cond, what) {
  if (!cond) throw new Error(`check failed: ${what}`);
  log(`ok: ${what}`);
}

// ---- the run ----

const browser = await launch();
try {
  const errors = [];
  // The keyboard's order is the store's first: its kitchen ticket is the first printed.
  await keyboardWalk(browser, { name: "keyboard en", lang: "en", theme: themes[0], errors });
  const runs = [
    ...themes.map((theme) => ({ lang: "en", theme })),
    ...["zh", "ja", "ko", "vi"].map((lang) => ({ lang, theme: themes[0] })),
  ];
  for (const r of runs) {
    const w = { ...r, name: `${r.lang} ${r.theme}`, errors };
    await scanWalk(browser, w);
    await onlineWalk(browser, w);
  }
  if (errors.length) finding("all", "console", "script", { errors });
} finally {
  await browser.close();
}

if (reportFile) writeFileSync(reportFile, JSON.stringify(findings, null, 2));
log(`guest access: ${findings.length} finding(s)`);
if (findings.length && !reportOnly) process.exit(1);
process.exit(0);
