import { describe, expect, it } from "vitest";
import { methodAfterGateway, payButton, paymentParts, startMethod } from "./payment_rules";

const emptyCardFields = { card_number: "", expiration: "", cvv: "", card_holder_name: "" };
const card = { card_number: "4111 1111 1111 1111", expiration: "12/30", cvv: "123", card_holder_name: "" };

describe("payment step", () => {
  it("starts on the card where the store takes cards and leaves it for the counter when no gateway is set up", () => {
    const cases: Array<[string, boolean, boolean, boolean, "card" | "cash"]> = [
      // name, creditPay, cashPay, configured, method once the gateway is known
      ["cards configured", true, true, true, "card"],
      ["cards not configured, counter open", true, true, false, "cash"],
      ["cards not configured, no counter", true, false, false, "card"],
      ["no cards", false, true, true, "cash"],
    ];
    for (const [name, credit, cash, configured, want] of cases)
      expect(methodAfterGateway(startMethod(credit), configured, cash), name).toBe(want);
  });

  it("shows the selector, the notice and the card fields as the store is set up", () => {
    expect(paymentParts(true, true, true, "card", "magensa")).toEqual({ selector: true, notConfigured: false, cardFields: true });
    expect(paymentParts(true, true, false, "cash", "magensa")).toEqual({ selector: false, notConfigured: false, cardFields: false });
    expect(paymentParts(true, false, false, "card", "magensa")).toEqual({ selector: false, notConfigured: true, cardFields: false });
    expect(paymentParts(true, true, true, "card", "codepay")).toEqual({ selector: true, notConfigured: false, cardFields: false });
    expect(paymentParts(false, true, false, "cash", "magensa")).toEqual({ selector: false, notConfigured: false, cardFields: false });
  });

  it("enables the pay button only with a name and, for a typed card, a complete one", () => {
    const base = { method: "card" as const, configured: true, cashPay: true, gateway: "magensa", processing: false, name: "Pat", card };
    const cases: Array<[string, Parameters<typeof payButton>[0], boolean]> = [
      ["card complete", base, true],
      ["blank name, card", { ...base, name: "   " }, false],
      ["blank name, in the store", { ...base, method: "cash", name: " " }, false],
      ["blank name, hosted checkout", { ...base, gateway: "codepay", name: "" }, false],
      ["12 digits", { ...base, card: { ...card, card_number: "4111 1111 1111" } }, false],
      ["13 digits", { ...base, card: { ...card, card_number: "4111 1111 1111 1" } }, true],
      ["expiry of 3 digits", { ...base, card: { ...card, expiration: "12/3" } }, false],
      ["cvv of 2", { ...base, card: { ...card, cvv: "12 " } }, false],
      ["typed card not configured: nothing to type into", { ...base, configured: false, card: emptyCardFields }, false],
      ["other gateway not configured: placed for the counter", { ...base, gateway: "codepay", configured: false, card: emptyCardFields }, true],
      ["other gateway not configured, no counter: nothing to place", { ...base, gateway: "codepay", configured: false, cashPay: false, card: emptyCardFields }, false],
      ["neither cards nor the counter", { ...base, method: "cash", cashPay: false }, false],
      ["card configured, no counter", { ...base, cashPay: false }, true],
      ["while paying", { ...base, processing: true }, false],
    ];
    for (const [name, p, want] of cases) expect(payButton(p).enabled, name).toBe(want);
  });

  it("names what the press does", () => {
    const base = { method: "card" as const, configured: true, cashPay: true, gateway: "magensa", processing: false, name: "Pat", card };
    expect(payButton(base)).toMatchObject({ cardMode: true, labelKey: "online_pay_with_card", icon: "lock" });
    expect(payButton({ ...base, gateway: "codepay" })).toMatchObject({ cardMode: true, icon: "card" });
    expect(payButton({ ...base, configured: false, gateway: "codepay" })).toMatchObject({ cardMode: false, labelKey: "online_place_order_total", icon: "payments" });
    expect(payButton({ ...base, method: "cash" })).toMatchObject({ cardMode: false, labelKey: "online_place_order_total" });
    expect(payButton({ ...base, processing: true }).icon).toBe("spinner");
  });
});
