// Steps the browser scripts share: a category opened, an item added, the one-time code
// by e-mail, the phone the store asks for, the card form, an address picked from its
// suggestions, and what the browser holds.
import { ask, check } from "./station_link.mjs";

export async function openCategory(page, name) {
  const head = page.locator(".cat-head", { hasText: name }).first();
  if ((await head.getAttribute("aria-expanded")) !== "true") await head.click();
}

export async function addItem(page, category, item) {
  await openCategory(page, category);
  await page.locator(`[data-item="${item}"] .add-btn`).click();
}

export async function signInByEmail(page, email) {
  const gate = page.getByTestId("otp-gate");
  await gate.waitFor();
  await gate.getByRole("button", { name: "Continue with Email" }).click();
  await gate.locator('input[name="contact"]').fill(email);
  await gate.getByRole("button", { name: "Send Code" }).click();
  await gate.locator('input[name="code"]').waitFor();
  await gate.locator('input[name="code"]').fill(await ask(`code ${email}`));
  await gate.getByRole("button", { name: "Verify" }).click();
  await gate.waitFor({ state: "detached" });
}

export function phonePrompt(page) {
  return page.getByRole("heading", { name: "Phone Number Required" });
}

export async function givePhone(page, number) {
  await phonePrompt(page).waitFor();
  await page.locator('input[type="tel"]').fill(number);
  await page.getByRole("button", { name: "Continue" }).click();
}

export async function payInCardForm(page, number = "4111 1111 1111 1111") {
  const form = page.getByTestId("card-form");
  await form.waitFor();
  await form.locator('input[name="card_number"]').fill(number);
  await form.locator('input[name="expiration"]').fill("1230");
  await form.locator('input[name="cvv"]').fill("123");
  await form.locator('input[name="card_holder_name"]').fill("Guest One");
  await form.getByRole("button", { name: /^Pay / }).click();
}

export async function held(page, store, key) {
  return page.evaluate(([s, k]) => JSON.parse(localStorage.getItem(`store_${s}_public:${k}`) ?? "null"), [store, key]);
}

export async function snackSays(page, text) {
  await page.getByTestId("snack").filter({ hasText: text }).first().waitFor();
}

// The guest's history holds the order with its approved charge.
export async function inHistoryWithApproval(page, store, orderId) {
  const history = (await held(page, store, "order_history")) ?? [];
  return history.map((t) => (typeof t === "string" ? JSON.parse(t) : t))
    .some((o) => o.uuid === orderId && (o.data?.pay ?? []).some((p) => p.status === "APPROVED"));
}

// Types the start of an address into the street field and picks one of its suggestions.
// The field must hold all that was typed: focus taken away while typing drops the rest.
export async function pickAddress(page, scope, typed, name) {
  const field = scope.locator('input[name="addr1"]');
  await field.pressSequentially(typed);
  const held = await field.inputValue();
  check(held === typed, `the street field holds what was typed (${held})`);
  await page.getByTestId("suggestions").getByRole("button", { name }).click();
}
