// How the online pages write a store's hours, an address, a past order's date and an
// order's service time.
import { languageShown, t } from "../../l10n/l10n";
import { formatSlot, weekdays } from "../../order/checkout_rules";
import { isMap, JsonMap, listOf, mapOf } from "../../order/types";
import { asText } from "../../util/money";

// Address parts as one line: each non-empty part, then "<state> <zip>", joined by ", ".
export function addressLine(p: { addr1?: unknown; addr2?: unknown; city?: unknown; state?: unknown; zip?: unknown }): string {
  return [asText(p.addr1), asText(p.addr2), asText(p.city), `${asText(p.state)} ${asText(p.zip)}`.trim()].filter(Boolean).join(", ");
}

// The landing page's address: the street, the second line, then city, state and ZIP.
export function landingAddress(p: JsonMap): string[] {
  const street = [asText(p.addr1), asText(p.addr2)].filter(Boolean);
  const place = [asText(p.city), asText(p.state), asText(p.zip)].filter(Boolean).join(", ");
  return place ? [...street, place] : street;
}

export function mapLink(lines: string[]): string {
  return `https://www.google.com/maps/search/?api=1&query=${encodeURIComponent(lines.join(", "))}`;
}

export function telLink(phone: string): string {
  return `tel:${phone.replace(/[^\d+]/g, "")}`;
}

// A day's open ranges as "<open><sep><close>" (12-hour times), or null when the day is
// closed: missing, not enabled, without a usable range.
export function dayRanges(hours: JsonMap | null, day: string, range: (open: string, close: string) => string): string | null {
  const v = isMap(hours) ? hours[day] : null;
  if (!isMap(v) || v.enabled !== true) return null;
  const ranges = listOf(v.slots).filter(isMap).map((r) => [asText(r.open), asText(r.close)] as const)
    .filter(([o, c]) => o && c).map(([o, c]) => range(formatSlot(o), formatSlot(c)));
  return ranges.length ? ranges.join(", ") : null;
}

// "11:00 AM to 2:00 PM, 5:00 PM to 9:30 PM on Monday", a line per day from Monday.
export function landingHoursLines(hours: JsonMap | null): string[] {
  return weekdays.map((d) => t("online_hours_on_day", dayRanges(hours, d, (o, c) => t("online_hours_range", o, c)) ?? t("closed"), t(d)));
}

// The checkout's hours box: the day's name and "<open> - <close>" ranges, or "Closed".
export function stepHoursLines(hours: JsonMap | null): { day: string; text: string }[] {
  return weekdays.map((d) => ({ day: t(d), text: dayRanges(hours, d, (o, c) => `${o} - ${c}`) ?? t("closed") }));
}

// A past order's date: month/day/year and a 12-hour time in the browser's zone; a text
// that is no date shows as it stands, a missing one as nothing.
export function profileDate(v: unknown, locale: string = languageShown()): string {
  const text = asText(v);
  if (!text) return "";
  const d = new Date(text);
  if (Number.isNaN(d.getTime())) return text;
  const clock = formatSlot(`${d.getHours()}:${String(d.getMinutes()).padStart(2, "0")}`, locale);
  if (locale && locale !== "en") return `${d.toLocaleDateString(locale, { year: "numeric", month: "numeric", day: "numeric" })} ${clock}`;
  return `${d.getMonth() + 1}/${d.getDate()}/${d.getFullYear()} ${clock}`;
}

// An order's service time: milliseconds since the epoch, or a local "yyyy-MM-dd HH:mm:ss".
export function serviceTimeOf(v: unknown): Date | null {
  if (typeof v === "number" && Number.isInteger(v)) return new Date(v);
  const text = asText(v).trim();
  if (!text) return null;
  const local = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?$/.exec(text);
  const d = local ? new Date(+local[1]!, +local[2]! - 1, +local[3]!, +local[4]!, +local[5]!, +(local[6] ?? 0)) : new Date(text);
  return Number.isNaN(d.getTime()) ? null : d;
}

// "Dec 27, 6:30 PM" in the page's language.
export function serviceTimeText(d: Date, locale: string): string {
  return d.toLocaleString(locale || "en", { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });
}

// The time an order is for: "ASAP" when it says so (or says nothing), else the chosen
// time, or "Scheduled" without one.
export function orderTimeText(order: JsonMap | null, locale: string, absentIsAsap: boolean): string {
  const kind = order?.service_kind;
  if (asText(kind) === "ASAP" || (absentIsAsap && (kind === undefined || kind === null))) return t("online_asap");
  const d = serviceTimeOf(order?.service_time);
  return d ? serviceTimeText(d, locale) : t("online_scheduled");
}

// The order's delivery address, for a delivery only.
export function deliveryAddressOf(order: JsonMap | null): string {
  return asText(order?.kind) === "delivery" ? addressLine(mapOf(order?.data?.customer)) : "";
}
