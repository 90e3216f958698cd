// The backend and the card gateway answer in their own English words; these are the
// reasons a guest can meet, by catalogue key. A reason the table does not know shows
// as one general text in the page's language, never as it came.
import { isOffline } from "../../backend/guest_api";
import { t } from "../../l10n/l10n";
import { ruleKey } from "./rule_texts";

const reasons: Record<string, string> = {
  // The card gateway.
  "Card declined": "guest_reason_card_declined",
  "Insufficient funds": "guest_reason_insufficient_funds",
  "Invalid expiry": "guest_reason_invalid_expiry",
  "Invalid security code": "guest_reason_invalid_cvv",
  "Cardholder name required": "guest_reason_holder_required",
  "this order has nothing left to pay": "guest_reason_nothing_to_pay",
  "this payment is already settled": "guest_reason_already_paid",
  "this payment was already charged": "guest_reason_already_paid",
  "this tip was already charged": "guest_reason_already_paid",
  "this tip was already started": "guest_reason_already_paid",
  "Order not found": "guest_reason_order_not_found",
  "no such order": "guest_reason_order_not_found",
  "the tip must be an amount above 0": "guest_reason_bad_tip",
  "the store does not take guest orders": "guest_reason_no_guest_orders",
  // The backend's guest orders.
  "a payment record is not accepted from a guest": "guest_reason_payment_not_accepted",
  "this payment was reported unplaced: the store will refund it": "guest_payment_will_be_refunded",
  "the order is closed": "guest_reason_order_closed",
  "the store is not taking orders now": "guest_reason_store_closed",
  "an item is no longer on the menu": "guest_reason_item_gone",
  "a price changed: please review your cart": "guest_reason_price_changed",
  "please pay to place your order": "guest_reason_pay_first",
  "at most 50 items can be sent at once": "guest_reason_too_many_lines",
  "an order holds at most 300 items": "guest_reason_order_full",
  "sign in to place an order": "guest_reason_sign_in",
  "Please wait a moment before sending again": "guest_reason_wait",
  "the order belongs to another guest": "guest_reason_other_order",
  "the order belongs to another store or table": "guest_reason_other_order",
  "a text is too long: please shorten it": "guest_reason_text_too_long",
  "the order could not be read: please review your cart": "guest_reason_review_cart",
  "this service is not offered: please choose another": "guest_reason_service_not_offered",
  "this time is not available: please choose another": "guest_reason_time_not_offered",
  "please enter the delivery address": "guest_reason_address_needed",
  "the delivery address could not be found": "guest_reason_address_unknown",
  "the address is outside the delivery area": "guest_reason_outside_area",
  "the tip is not valid": "guest_reason_bad_tip",
  "a required choice is missing: please review your cart": "guest_reason_choice_missing",
  "a choice is over its limit: please review your cart": "guest_reason_choice_over_limit",
  "a note is too long: please shorten it": "guest_reason_note_too_long",
  "a text holds characters that cannot be printed: please remove them": "guest_reason_unprintable",
  "this checkout belongs to another guest": "guest_reason_other_checkout",
  "another guest is paying this order": "guest_reason_other_paying",
  "delivery fees are not published: please choose pickup": "guest_reason_no_delivery_fees",
  "an order needs at least one item": "guest_reason_empty_order",
  "a guest order needs an id and its data": "guest_reason_review_cart",
  "a table id is required": "guest_reason_review_cart",
  "the order id is taken": "guest_reason_review_cart",
  "no such checkout": "guest_reason_order_not_found",
  "this table's link is not valid: scan the table's code again": "guest_table_link_invalid",
  "the store's guest numbers for the day are used up": "guest_reason_store_closed",
  // The backend's sign-in by a one-time code.
  "Token has expired or is invalid": "guest_reason_code_invalid",
  "Email rate limit exceeded": "guest_reason_code_limit",
  "SMS rate limit exceeded": "guest_reason_code_limit",
  "Unable to validate email address: invalid format": "guest_reason_email_invalid",
  "Invalid phone number format (E.164 required)": "guest_reason_phone_invalid",
  // The receipt functions.
  "too many receipts for this order": "guest_reason_receipt_limit",
  "too many messages": "guest_reason_receipt_limit",
  "the order is not taken yet: its receipt follows its payment": "guest_reason_receipt_not_yet",
  "no such order of yours at this store": "guest_reason_order_not_found",
  "no such order of this store": "guest_reason_order_not_found",
  // The address lookups.
  "too many lookups: please wait a moment": "guest_reason_wait",
};

// Reasons that carry a number, with the key that says them.
const counted: Array<[RegExp, string]> = [
  [/^For security purposes, you can only request this after (\d+) seconds?\.?$/, "guest_reason_code_wait"],
];

// The key of a reason; null for one the table does not know.
export function reasonKey(reason: string): string | null {
  const text = reason.trim();
  return reasons[text] ?? null;
}

// A reason in the page's language: the card form's own checks as the rules say them,
// a known reason by its key, anything else as the general text.
export function reasonText(reason: unknown): string {
  const text = String(reason ?? "").trim();
  const key = reasonKey(text);
  if (key) return t(key);
  for (const [pattern, countedKey] of counted) {
    const m = pattern.exec(text);
    if (m) return t(countedKey, m[1]);
  }
  const rule = ruleKey(text);
  return rule ? t(rule.key, ...rule.args) : t("guest_reason_unknown");
}

// The first character of `text` a printer cannot print, named ("U+001B"); null when none.
// A line break and a tab are the guest's own and print.
export function unprintableIn(text: string): string | null {
  for (const ch of text) {
    const c = ch.codePointAt(0)!;
    if ((c < 0x20 && ch !== "\n" && ch !== "\r" && ch !== "\t") || (c >= 0x7f && c <= 0x9f))
      return `U+${c.toString(16).toUpperCase().padStart(4, "0")}`;
  }
  return null;
}

// A refusal of the order's texts names the character of the guest's note the printer
// cannot print, where the note holds one.
export function refusalText(reason: unknown, note: string): string {
  const key = reasonKey(String(reason ?? ""));
  const named = key === "guest_reason_unprintable" ? unprintableIn(note) : null;
  return named ? t("guest_reason_unprintable_char", named) : reasonText(reason);
}

// A failed request in the page's language: a lost connection as such, a known reason by
// its key, anything else as the general text.
export function failureText(e: unknown): string {
  if (isOffline(e)) return t("guest_reason_offline");
  return reasonText(e instanceof Error ? e.message : e);
}

// Every key the table names (the catalogue test checks each is there in every language).
export const reasonKeys = [...new Set([...Object.values(reasons), ...counted.map(([, k]) => k), "guest_reason_offline",
                                        "guest_reason_unprintable_char"])];

// An order's status word on the guest's pages.
const statuses: Record<string, string> = {
  submitted: "online_status_submitted",
  pending_payment: "online_status_pending_payment",
  accepted: "online_status_accepted",
  confirmed: "online_status_confirmed",
  ready: "online_status_ready",
  completed: "online_status_completed",
  closed: "online_status_completed",
  void: "online_status_void",
  cancelled: "online_status_cancelled",
};

export function statusText(status: unknown): string {
  return t(statuses[String(status ?? "").trim().toLowerCase()] ?? "online_status_other");
}

export const statusKeys = [...new Set([...Object.values(statuses), "online_status_other"])];
