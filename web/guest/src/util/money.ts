// Money as the guest pages show it: "$" and two decimals, by the station's money rule:
// the stored value rounded to the cent, an exact half cent away from zero. 15 % of 6.50 is
// stored as 0.97499..., so it is 0.97 here as on the station and in the backend.

export function roundCents(value: number): number {
  if (!Number.isFinite(value)) return 0;
  const abs = Math.abs(value);
  // toFixed rounds the exact stored value (a tie to the larger magnitude); multiplying by
  // 100 first would round 0.97499... up to 97.5.
  const cents = abs < 1e15 ? Number(abs.toFixed(2).replace(".", "")) : Math.round(abs * 100);
  return value < 0 && cents > 0 ? -cents : cents;
}

// A percentage of an amount in cents: amount x rate (0.15 for 15 %) by the rule above.
export function percentOfCents(amount: number, rate: number): number {
  return roundCents(amount * rate);
}

export function fixed2(value: number): string {
  const c = roundCents(value);
  const sign = c < 0 ? "-" : "";
  const abs = Math.abs(c);
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, "0")}`;
}

export function money(value: number): string {
  return `$${fixed2(value)}`;
}

// A price on a tile or chip: "$12" for 12.00, "$12.50" otherwise.
export function moneyCompact(value: number): string {
  const text = fixed2(value);
  return `$${text.endsWith(".00") ? text.slice(0, -3) : text}`;
}

// A number out of a record's field: numbers as they are, texts read as decimals,
// anything else the fallback.
export function safeFloat(value: unknown, fallback = 0): number {
  if (typeof value === "number") return Number.isFinite(value) ? value : fallback;
  if (typeof value === "string") {
    const t = value.trim();
    if (t === "" || !/^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(t)) return fallback;
    const n = Number(t);
    return Number.isFinite(n) ? n : fallback;
  }
  return fallback;
}

export function asText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return JSON.stringify(value);
}

// Count badges: "99+" from 100.
export function badge(n: number): string {
  return n >= 100 ? "99+" : String(n);
}
