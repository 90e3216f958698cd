// The online checkout's rules: the time slots of today from the store's hours (in the
// store's time zone, after the lead time), the delivery fee by distance, the radius.
import { languageShown } from "../l10n/l10n";
import { fixed2, safeFloat } from "../util/money";
import { isMap, JsonMap, listOf } from "./types";

export const weekdays = ["monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"];

// The store's clock: weekday (0 = Monday), minute of the day, and the date.
export interface StoreClock {
  weekday: number;
  minute: number;
  date: string;
}

// Now as the store's wall clock shows it; a zone the browser does not know falls back
// to the browser's own.
export function storeClock(now: Date, timeZone?: string): StoreClock {
  let parts: Record<string, string> = {};
  try {
    const f = new Intl.DateTimeFormat("en-US", {
      timeZone: timeZone || undefined, weekday: "long", year: "numeric", month: "2-digit", day: "2-digit",
      hour: "2-digit", minute: "2-digit", hourCycle: "h23",
    });
    parts = Object.fromEntries(f.formatToParts(now).map((p) => [p.type, p.value]));
  } catch {
    return storeClock(now);
  }
  return {
    weekday: weekdays.indexOf(parts.weekday!.toLowerCase()),
    minute: Number(parts.hour) * 60 + Number(parts.minute),
    date: `${parts.year}-${parts.month}-${parts.day}`,
  };
}

function minuteOf(text: string, fallbackHour: number): number {
  const [h, m] = text.split(":");
  const hour = /^\d+$/.test(h ?? "") ? Number(h) : fallbackHour;
  const min = /^\d+$/.test(m ?? "") ? Number(m) : 0;
  return hour * 60 + min;
}

export function todayHours(hours: JsonMap | null, clock: StoreClock): JsonMap | null {
  if (!isMap(hours)) return null;
  const day = hours[weekdays[clock.weekday]!];
  return isMap(day) ? day : null;
}

export function isOpenToday(hours: JsonMap | null, clock: StoreClock): boolean {
  const day = todayHours(hours, clock);
  return day === null || day.enabled === true;
}

const slotText = (m: number) => `${String(Math.floor(m / 60)).padStart(2, "0")}:${String(m % 60).padStart(2, "0")}`;

// Today's slots "HH:mm": from now plus the lead time, rounded up to the interval, while
// below each range's closing. A range that closes at or before it opens gives none, as
// at the station.
export function availableSlots(hours: JsonMap | null, clock: StoreClock, intervalMinutes: number, leadMinutes: number): string[] {
  const step = intervalMinutes > 0 ? intervalMinutes : 15;
  const earliest = clock.minute + Math.max(0, leadMinutes);
  const up = (m: number) => Math.ceil(m / step) * step;
  const run = (from: number, to: number) => {
    const out: string[] = [];
    for (let m = up(Math.max(earliest, from)); m < Math.min(to, 1440); m += step) out.push(slotText(m));
    return out;
  };
  const day = todayHours(hours, clock);
  if (day === null) return run(480, 1320);
  if (day.enabled !== true) return [];
  const out: string[] = [];
  for (const r of listOf(day.slots)) {
    if (!isMap(r)) continue;
    const open = String(r.open ?? "");
    const close = String(r.close ?? "");
    if (!open || !close) continue;
    out.push(...run(minuteOf(open, 0), minuteOf(close, 23)));
  }
  return out;
}

// A time of day in the page's language: "6:30 PM" in English, the language's own clock in
// the others (18:30, 오후 6:30).
export function formatSlot(slot: string, locale: string = languageShown()): string {
  const [hText, m = "00"] = slot.split(":");
  const h = /^\d+$/.test(hText ?? "") ? Number(hText) : 0;
  if (locale && locale !== "en") {
    const minute = /^\d+$/.test(m) ? Number(m) : 0;
    return new Intl.DateTimeFormat(locale, { hour: "numeric", minute: "2-digit", timeZone: "UTC" }).format(Date.UTC(2000, 0, 1, h, minute));
  }
  const h12 = h === 0 ? 12 : h <= 12 ? h : h - 12;
  return `${h12}:${m} ${h < 12 ? "AM" : "PM"}`;
}

// The delivery fee of a distance: the first tier whose bound the distance is within; past
// every bound the last fee; without tiers the store's flat delivery fee.
export function deliveryFeeFor(distance: number, fees: unknown, bounds: unknown, flat: unknown): string {
  const f = listOf(fees).map((x) => safeFloat(x));
  if (!f.length) return flat === undefined || flat === null ? "0.00" : String(flat);
  const b = listOf(bounds).map((x) => safeFloat(x, Infinity));
  for (let i = 0; i < f.length; ++i) if (distance <= (b[i] ?? Infinity)) return fixed2(f[i]!);
  return fixed2(f[f.length - 1]!);
}

export function exceedsRadius(miles: number, radius: unknown): boolean {
  const r = safeFloat(radius, NaN);
  return Number.isFinite(r) && miles > r;
}

// The first route of a "distance" reply: miles (unrounded) and minutes; null when the
// reply has none.
export function routeOf(reply: unknown): { miles: number; minutes: number } | null {
  const routes = Array.isArray(reply) ? reply : isMap(reply) && Array.isArray(reply.routes) ? reply.routes : [];
  const r = routes[0];
  if (!isMap(r) || !Number.isInteger(r.distanceMeters) || typeof r.duration !== "string") return null;
  const secText = r.duration.replace(/s/g, "");
  if (!/^\d+$/.test(secText)) return null;
  return { miles: r.distanceMeters / 1609.344, minutes: Math.round(Number(secText) / 60) };
}

export function intSetting(v: unknown, fallback: number): number {
  if (typeof v === "number" && Number.isInteger(v)) return v;
  if (typeof v === "string" && /^\s*-?\d+\s*$/.test(v)) return parseInt(v, 10);
  return fallback;
}

// A slot of the store's day as the time the order names: the store's date and the slot's
// hour and minute as this browser's wall-clock fields, so the stamp written from it reads
// as the store's clock whatever zone the browser keeps.
export function slotTime(clock: StoreClock, slot: string): Date {
  const [h, m] = slot.split(":").map(Number);
  const [y, mo, d] = clock.date.split("-").map(Number);
  return new Date(y ?? 1970, (mo ?? 1) - 1, d ?? 1, h ?? 0, m ?? 0, 0, 0);
}
