import { describe, expect, it } from "vitest";
import { availableSlots, deliveryFeeFor, exceedsRadius, formatSlot, isOpenToday, routeOf, slotTime, storeClock, StoreClock } from "./checkout_rules";
import { localStamp } from "../util/ids";

const at = (weekday: number, hh: number, mm: number): StoreClock => ({ weekday, minute: hh * 60 + mm, date: "2026-12-21" });
const day = (slots: { open: string; close: string }[], enabled: unknown = true) => ({ enabled, slots });
const monday = (d: unknown) => ({ monday: d });

describe("service time slots", () => {
  const cases: { name: string; hours: Record<string, unknown> | null; now: StoreClock; lead: number; first: string | null; last: string | null; count?: number }[] = [
    { name: "no hours: 08:00 to 22:00", hours: null, now: at(0, 7, 10), lead: 0, first: "08:00", last: "21:45" },
    { name: "no hours, late evening: none", hours: null, now: at(0, 21, 50), lead: 0, first: null, last: null },
    { name: "rounded up to the interval", hours: monday(day([{ open: "9:00", close: "11:00" }])), now: at(0, 10, 7), lead: 0, first: "10:15", last: "10:45" },
    { name: "lead time pushes the first slot", hours: monday(day([{ open: "9:00", close: "11:00" }])), now: at(0, 10, 7), lead: 30, first: "10:45", last: "10:45" },
    { name: "lead time past closing: none", hours: monday(day([{ open: "9:00", close: "11:00" }])), now: at(0, 10, 40), lead: 30, first: null, last: null },
    { name: "after lunch only the evening", hours: monday(day([{ open: "11:00", close: "14:00" }, { open: "17:00", close: "21:00" }])), now: at(0, 14, 5), lead: 0, first: "17:00", last: "20:45" },
    { name: "a range that closes before it opens gives none", hours: monday(day([{ open: "18:00", close: "02:00" }])), now: at(0, 19, 10), lead: 0, first: null, last: null, count: 0 },
    { name: "closed today", hours: monday(day([{ open: "9:00", close: "17:00" }], false)), now: at(0, 10, 0), lead: 0, first: null, last: null },
    { name: "enabled as text counts as closed", hours: monday(day([{ open: "9:00", close: "17:00" }], "true")), now: at(0, 10, 0), lead: 0, first: null, last: null },
    { name: "enabled with no ranges", hours: monday(day([])), now: at(0, 10, 0), lead: 0, first: null, last: null },
    { name: "no entry for today: the default day", hours: { tuesday: day([{ open: "9:00", close: "10:00" }]) }, now: at(0, 7, 0), lead: 0, first: "08:00", last: "21:45" },
  ];
  it.each(cases)("$name", (c) => {
    const slots = availableSlots(c.hours, c.now, 15, c.lead);
    expect(slots[0] ?? null).toBe(c.first);
    expect(slots[slots.length - 1] ?? null).toBe(c.last);
    if (c.count !== undefined) expect(slots).toHaveLength(c.count);
    // Every slot is on the interval and after now plus the lead time.
    for (const s of slots) {
      const m = Number(s.slice(0, 2)) * 60 + Number(s.slice(3));
      expect(m % 15).toBe(0);
      expect(m).toBeGreaterThanOrEqual(c.now.minute + c.lead);
    }
  });

  it("reads the store's own clock and open days", () => {
    // 2026-12-21 is a Monday; 03:30 UTC is still Sunday evening in Chicago.
    const utc = new Date(Date.UTC(2026, 11, 21, 3, 30));
    expect(storeClock(utc, "UTC")).toEqual({ weekday: 0, minute: 210, date: "2026-12-21" });
    expect(storeClock(utc, "America/Chicago")).toEqual({ weekday: 6, minute: 21 * 60 + 30, date: "2026-12-20" });
    expect(isOpenToday(monday(day([], false)), at(0, 9, 0))).toBe(false);
    expect(isOpenToday(null, at(0, 9, 0))).toBe(true);
    // The clock follows the page's language: twelve hours in English, the language's own
    // clock in the others.
    const clocks: Array<[string, string[]]> = [
      ["en", ["12:15 AM", "12:00 PM", "1:45 PM"]],
      ["zh", ["0:15", "12:00", "13:45"]],
      ["vi", ["0:15", "12:00", "13:45"]],
    ];
    for (const [locale, want] of clocks) expect(["00:15", "12:00", "13:45"].map((s) => formatSlot(s, locale))).toEqual(want);
    expect(["00:15", "12:00", "13:45"].map((s) => formatSlot(s))).toEqual(clocks[0]![1]);
  });

  it("names a slot on the store's day, not the browser's", () => {
    // Late evening in Honolulu is already tomorrow for most browsers: the order names Honolulu's date.
    const honolulu = storeClock(new Date(Date.UTC(2026, 11, 28, 9, 23)), "Pacific/Honolulu");
    expect(honolulu.date).toBe("2026-12-27");
    expect(localStamp(slotTime(honolulu, "23:45"))).toBe("2026-12-27 23:45:00");
    expect(localStamp(slotTime({ weekday: 0, minute: 0, date: "2026-03-02" }, "08:05"))).toBe("2026-03-02 08:05:00");
  });
});

describe("delivery distance and fee tiers", () => {
  const fees = [3, 5, 8];
  const bounds = [2, 5];
  it.each([
    [1.5, "3.00"], [2, "3.00"], [4.9, "5.00"], [5, "5.00"], [12, "8.00"],
  ])("%s miles with tiers 3/5/8 at 2 and 5 miles cost %s", (miles, fee) => expect(deliveryFeeFor(miles as number, fees, bounds, "0.00")).toBe(fee));
  it("falls back to the single fee and the flat fee", () => {
    expect(deliveryFeeFor(30, [4], [], "1.00")).toBe("4.00");
    expect(deliveryFeeFor(3, [], [], "2.5")).toBe("2.5");
  });
  it.each([
    [8045, "754s", 5, false, 13], [8047, "754s", 5, true, 13], [1000, "90s", null, false, 2],
  ])("%s m in %s against radius %s", (m, d, radius, exceeds, minutes) => {
    const r = routeOf({ routes: [{ distanceMeters: m, duration: d }] })!;
    expect(exceedsRadius(r.miles, radius)).toBe(exceeds);
    expect(r.minutes).toBe(minutes);
  });
  it("reads no route from a reply without one", () => {
    expect(routeOf({ routes: [] })).toBeNull();
    expect(routeOf([{ distanceMeters: 1.5, duration: "3s" }])).toBeNull();
    expect(routeOf(null)).toBeNull();
  });
});
