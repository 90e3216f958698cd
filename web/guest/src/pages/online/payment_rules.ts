// What the payment step offers and when its button may be pressed.
import type { CardFields } from "../common/payments";

export type PayMethod = "card" | "cash";

// Card first wherever the store takes cards online.
export function startMethod(creditPay: boolean): PayMethod {
  return creditPay ? "card" : "cash";
}

// Once the store's gateway is known: a gateway that is not set up leaves the store's
// counter, where the store takes payment there.
export function methodAfterGateway(method: PayMethod, configured: boolean, cashPay: boolean): PayMethod {
  return !configured && cashPay ? "cash" : method;
}

// The typed card is complete enough to try (its checks run on the press).
export function cardFieldsReady(method: PayMethod, gateway: string, card: CardFields): boolean {
  if (method !== "card" || gateway !== "magensa") return true;
  return card.card_number.replace(/ /g, "").length >= 13 && card.expiration.replace(/\//g, "").length === 4 && card.cvv.trim().length >= 3;
}

export interface PayButton {
  // Pays by card now; otherwise the order is placed and paid at the store.
  cardMode: boolean;
  labelKey: "online_pay_with_card" | "online_place_order_total";
  icon: "spinner" | "lock" | "card" | "payments";
  enabled: boolean;
}

export function payButton(p: { method: PayMethod; configured: boolean; cashPay: boolean; gateway: string; processing: boolean; name: string; card: CardFields }): PayButton {
  const cardMode = p.method === "card" && p.configured;
  return {
    cardMode,
    labelKey: cardMode ? "online_pay_with_card" : "online_place_order_total",
    icon: p.processing ? "spinner" : cardMode ? (p.gateway === "magensa" ? "lock" : "card") : "payments",
    // An order placed without a card is paid at the store: only where the store takes that.
    enabled: !p.processing && p.name.trim().length > 0 && (cardMode || p.cashPay) && cardFieldsReady(p.method, p.gateway, p.card),
  };
}

// Which payment parts the step shows.
export function paymentParts(creditPay: boolean, cashPay: boolean, configured: boolean, method: PayMethod, gateway: string) {
  return {
    selector: creditPay && configured && cashPay,
    notConfigured: method === "card" && creditPay && !configured,
    cardFields: method === "card" && gateway === "magensa" && configured,
  };
}
