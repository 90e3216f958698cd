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

// The cart's tip row on the online page: the store's presets (percentages), "Other" (-1)
// and "No Tip" (0).
export const defaultTipPresets = [15, 18, 20, 25];

// The setting as text, split at ",", each piece trimmed and read as an integer; pieces
// that are no integer are dropped. Missing: the defaults.
export function parseTipPresets(value: unknown): number[] {
  if (value === undefined || value === null) return [...defaultTipPresets];
  return String(value).split(",").map((p) => p.trim()).filter((p) => /^[+-]?\d+$/.test(p)).map((p) => parseInt(p, 10));
}

export function effectiveTipPct(chosen: number | null, presets: number[]): number {
  if (chosen !== null) return chosen;
  return presets.length ? presets[0]! : 0;
}

export function cartTipAmount(pct: number, subTotal: number, customText: string): number {
  if (pct > 0) return (subTotal * pct) / 100;
  if (pct === -1) return safeFloat(customText, 0);
  return 0;
}
