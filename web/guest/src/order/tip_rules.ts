// The tip page's amounts: the three presets of the order total, the custom amount as
// typed, and when the pay button may run.
import { fixed2, safeFloat } from "../util/money";

export const tipFractions = [0.15, 0.18, 0.2];

export function presetTiles(total: number): { label: string; amount: number }[] {
  return tipFractions.map((f) => ({ label: `${Math.trunc(Math.round(f * 10000) / 100)}%`, amount: total * f }));
}

// The longest leading part of digits, one point and at most two decimals.
export function filterCustomAmount(text: string): string {
  const m = /^\d*(\.\d{0,2})?/.exec(text);
  return m ? m[0] : "";
}

export function tipAmount(custom: boolean, customText: string, preset: number | null): number {
  if (custom) return safeFloat(customText.endsWith(".") ? customText.slice(0, -1) || "0" : customText);
  return preset ?? 0;
}

export interface CardFields {
  number: string;
  expiry: string;
  cvv: string;
}

export function canPayTip(amount: number, magensa: boolean, card: CardFields): boolean {
  if (!(amount > 0)) return false;
  if (!magensa) return true;
  return card.number.replace(/\s/g, "").length >= 13 && card.expiry.replace("/", "").length === 4 && card.cvv.trim().length >= 3;
}

export function payTipLabel(amount: number): string {
  return amount > 0 ? `Pay Tip $${fixed2(amount)}` : "Select Tip Amount";
}
