// The backend's and the card gateway's reasons and the order status words in the guest's
// language: every known one by its key, anything else as the general text, never raw.
/// <reference types="node" />
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { useLanguage } from "../../l10n/l10n";
import { BackendError, OfflineError } from "../../backend/guest_api";
import { failureText, reasonKey, reasonKeys, reasonText, refusalText, statusKeys, statusText, unprintableIn } from "./reason_texts";

const catalogueDir = join(__dirname, "../../../../../app/l10n/catalogue");
const sourceRoot = join(__dirname, "../../../../..");
const languages = ["en", "zh", "ja", "ko", "vi"];
const catalogues = Object.fromEntries(languages.map((c) => [c, JSON.parse(readFileSync(join(catalogueDir, `${c}.json`), "utf8"))]));

// Latin words a page in 中文 must not show (digits and signs are no words).
const latin = /[A-Za-z]{2,}/;

describe("reasons and statuses", () => {
  afterAll(() => useLanguage("en"));

  it("name only keys every language holds", () => {
    const missing = [...reasonKeys, ...statusKeys, "guest_reason_unknown"]
      .flatMap((k) => languages.filter((c) => typeof catalogues[c][k] !== "string").map((c) => `${c}: ${k}`));
    expect(missing).toEqual([]);
  });

  const raw = ["Card declined", "Insufficient funds", "a payment record is not accepted from a guest", "the order is closed",
               "this payment was reported unplaced: the store will refund it", "Invalid card number", "some reason nobody wrote down", ""];
  it.each(["zh", "vi"])("in %s: no reason shows in English", async (code) => {
    await useLanguage(code);
    for (const r of raw) {
      const shown = reasonText(r);
      expect(shown, r).not.toBe(r);
      if (code === "zh") expect(shown, r).not.toMatch(latin);
    }
    for (const s of ["SUBMITTED", "completed", "void", "whatever"]) expect(statusText(s), s).not.toMatch(code === "zh" ? latin : /^[A-Z_]+$/);
  });

  // What the sign-in and the receipt functions answer, and a request that never arrived.
  const failures: unknown[] = [
    new BackendError("Token has expired or is invalid"), new BackendError("Email rate limit exceeded"),
    new BackendError("For security purposes, you can only request this after 24 seconds."),
    new BackendError("Unable to validate email address: invalid format"), new BackendError("too many receipts for this order"),
    new BackendError("the order is not taken yet: its receipt follows its payment"), new BackendError("receipts cannot be linked"),
    new OfflineError("Failed to fetch"), new TypeError("Failed to fetch"), new Error("Failed to send a request to the Edge Function"),
  ];
  it.each(["zh", "ja", "ko", "vi"])("in %s: a sign-in's and a receipt's failures show in the page's language", async (code) => {
    await useLanguage(code);
    for (const e of failures) {
      const shown = failureText(e);
      expect(shown, String(e)).not.toMatch(/For security|Token|rate limit|Failed to|receipts? (for|cannot)|not taken/);
      if (code === "zh") expect(shown, String(e)).not.toMatch(latin);
    }
    expect(failureText(new OfflineError("Failed to fetch"))).toBe(catalogues[code].guest_reason_offline);
    expect(failureText(new BackendError("For security purposes, you can only request this after 24 seconds."))).toContain("24");
  });

  it("in English: the known reasons read as written, unknown ones as the general text", async () => {
    await useLanguage("en");
    expect(reasonText("Card declined")).toBe("Card declined");
    expect(reasonText(" the order is closed ")).toBe("The order is closed");
    expect(reasonText("Invalid card number")).toBe(catalogues.en.guest_invalid_card);
    expect(reasonText("XX000 internal")).toBe(catalogues.en.guest_reason_unknown);
    expect(reasonKey("a payment record is not accepted from a guest")).toBe("guest_reason_payment_not_accepted");
    expect(statusText("SUBMITTED")).toBe("Submitted");
    expect(statusText("pending_payment")).toBe("Awaiting payment");
    expect(statusText("odd")).toBe(catalogues.en.online_status_other);
  });

  // What the backend answers a guest, read from its own sources: the gateway's refusals,
  // the menu rules' and the guest procedures' of the migrations.
  it("knows every reason the backend gives a guest", () => {
    const read = (path: string) => readFileSync(join(sourceRoot, path), "utf8");
    const said = new Set<string>();
    for (const path of ["backend/gateway/guest_orders.cpp", "app/domain/orders/guest_order_pricing.h"])
      for (const m of read(path).matchAll(/constexpr const char\* k\w+ = "([^"]+)";/g)) said.add(m[1]!);
    const dir = join(sourceRoot, "backend/migrations");
    // Said to the store's staff, never to a guest.
    const staff = new Set([
      "guest numbers are given for the current business day only",
      "not a member of this store",
      // the station's own save of an order
      "order row needs id and data",
      "order id is taken",
    ]);
    for (const file of readdirSync(dir).filter((f) => f.includes("guest") && f.endsWith(".sql")))
      for (const m of read(`backend/migrations/${file}`).matchAll(/RAISE EXCEPTION '((?:[^']|'')*)'/g)) {
        const text = m[1]!.replace(/''/g, "'");
        if (!text.includes("%") && !staff.has(text)) said.add(text);
      }
    expect(said.size).toBeGreaterThan(20);
    expect([...said].filter((r) => reasonKey(r) === null)).toEqual([]);
  });

  it("a refused note names the character the printer cannot print", async () => {
    await useLanguage("en");
    const unprintable = "a text holds characters that cannot be printed: please remove them";
    expect(unprintableIn("PEANUT ALLERGY\nno nuts\tplease")).toBeNull();
    expect(unprintableIn("no \u001bnuts")).toBe("U+001B");
    expect(unprintableIn("x\u0085")).toBe("U+0085");
    expect(refusalText(unprintable, "no \u001bnuts")).toBe(catalogues.en.guest_reason_unprintable_char.replace("{}", "U+001B"));
    expect(refusalText(unprintable, "clean note")).toBe(catalogues.en.guest_reason_unprintable);
    expect(refusalText("the order is closed", "no \u001bnuts")).toBe("The order is closed");
  });
});
