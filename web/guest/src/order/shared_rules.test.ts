// The rules the station applies too, run over the case tables both sides read
// (tests/shared_rules at the top of the repository): a case changed for one side only
// fails on the other.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { availableSlots, deliveryFeeFor, formatSlot, StoreClock, weekdays } from "./checkout_rules";
import { checkGroupRequirements, extractPopupGroups, groupHint, limitOf, modifierPriceLabel } from "./editor_rules";
import { changeModifierQty, insertFromMenu, setDetailMods } from "./order_edits";
import { emailHtml, emailSubject, smsBody } from "./receipt_delivery";
import { markRound, undoRound } from "./submission";
import { JsonMap } from "./types";

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Table = any;
const table = (name: string): Table =>
  JSON.parse(readFileSync(new URL(`../../../../tests/shared_rules/${name}.json`, import.meta.url), "utf8"));
const byName = (cases: Table[]): [string, Table][] => cases.map((c) => [c.name, c]);
const copy = <T>(v: T): T => JSON.parse(JSON.stringify(v));
const now = new Date(2026, 11, 28, 12, 30, 0);

describe("delivery fee tiers", () => {
  const t = table("delivery_fees");
  it.each(byName(t.cases))("%s", (_n: string, c: Table) => {
    expect(deliveryFeeFor(c.miles, c.fees, c.bounds, c.flat)).toBe(c.want);
  });
});

describe("time slots", () => {
  const t = table("time_slots");
  it.each(byName(t.cases))("%s", (_n: string, c: Table) => {
    // Monday; a day missing from the hours is a day without hours.
    const hours = c.today === null ? { tuesday: t.hours.morning } : { [weekdays[0]!]: t.hours[c.today] };
    const clock: StoreClock = { weekday: 0, minute: c.minute, date: "2026-12-28" };
    const slots = availableSlots(hours, clock, c.interval, c.lead);
    expect([slots[0] ?? null, slots.at(-1) ?? null, slots.length]).toEqual([c.first, c.last, c.count]);
  });
  it("labels", () => {
    for (const [slot, label] of t.labels) expect(formatSlot(slot)).toBe(label);
  });
});

describe("receipt texts", () => {
  const t = table("receipt_texts");
  it.each(byName(t.cases))("%s", (_n: string, c: Table) => {
    expect(smsBody(c.ticket, c.store, c.link)).toBe(c.sms);
    expect(emailSubject(c.ticket, c.store)).toBe(c.subject);
    expect(emailHtml(c.ticket, c.store, c.link)).toBe(c.html);
  });
});

describe("adding a line from the menu", () => {
  const t = table("line_add");
  it.each(byName(t.cases))("%s", (_n: string, c: Table) => {
    const order: JsonMap = { uuid: "o-1", tax_info: copy(t.tax_info), data: { details: [] } };
    const id = insertFromMenu(order, copy(t.menu), c.cat, c.item, c.qty, c.service, now);
    const line = order.data.details.find((l: JsonMap) => l.id === id);
    const got = Object.fromEntries(Object.keys(c.want).map((k) => [k, line[k]]));
    expect(got).toEqual(c.want);
  });
});

describe("modifier edits on a line", () => {
  const t = table("modifier_edits");
  it.each(byName(t.cases))("%s", (_n: string, c: Table) => {
    const node = (id: string) => ({ ...copy(t.modifiers[id]), id });
    const order: JsonMap = {
      uuid: "o-1",
      data: { details: [{ id: "l-1", order_id: "o-1", subs: c.subs.map(([id, n]: [string, number]) => ({ ...node(id), kind: "MOD", count: String(n) })) }] },
    };
    for (const s of c.steps) {
      if (s.op === "set") expect(setDetailMods(order, "l-1", s.group, s.max, s.mod, node(s.mod), now)).toBe(s.result);
      else changeModifierQty(order, "l-1", s.mod, s.change, s.group, s.max);
      const subs = order.data.details[0].subs.map((m: JsonMap) => [m.id, Number(m.count)]);
      expect(subs).toEqual(s.subs);
    }
  });
});

describe("the item editor's groups and checks", () => {
  const t = table("editor_rules");
  const menu = { modifier: t.modifier };
  it("limits", () => {
    for (const [value, want] of t.limits) expect([value, limitOf(value)]).toEqual([value, want]);
  });
  it.each(byName(t.groups))("groups: %s", (_n: string, c: Table) => {
    const groups = extractPopupGroups(menu, c.ids, c.lan2).map((g) => ({
      id: g.id, name: g.name, min: g.min, max: g.max, chooseOne: g.chooseOne, hide: g.hide,
      items: g.items.map((i) => [i.id, i.max]), itemNames: g.items.map((i) => i.name),
    }));
    expect(groups.map((g, i) => (c.want[i]?.itemNames ? g : { ...g, itemNames: undefined })))
      .toEqual(c.want.map((w: Table) => ({ itemNames: undefined, ...w })));
  });
  it("hints", () => {
    for (const [id, want] of t.hints) expect([id, groupHint(extractPopupGroups(menu, [id], false)[0]!)]).toEqual([id, want]);
  });
  it("modifier prices", () => {
    for (const [id, want] of t.prices) expect([id, modifierPriceLabel(t.modifier[id])]).toEqual([id, want]);
  });
  it.each(byName(t.requirements))("requirements: %s", (_n: string, c: Table) => {
    expect(checkGroupRequirements(extractPopupGroups(menu, c.ids, false), c.selections)).toBe(c.want);
  });
});

describe("a round sent", () => {
  const t = table("rounds");
  it.each(byName(t.cases))("%s", (_n: string, c: Table) => {
    const order = copy(t.order);
    if (c.pay) order.data.pay = copy(c.pay);
    if (c.totals) order.data.order = copy(c.totals);
    if (c.all_sent) for (const l of order.data.details) l.submitted = true;
    const before = copy(order);
    const mark = markRound(order, c.credit, "2026-12-28", now, c.web);
    if (c.want === null) {
      expect(mark).toBeNull();
      expect(order).toEqual(before);
      return;
    }
    expect(mark).not.toBeNull();
    const pick = (p: JsonMap, w: JsonMap) => Object.fromEntries(Object.keys(w).map((k) => [k, p[k]]));
    const got: JsonMap = {
      flagged: mark!.flagged, status: order.status, source: order.source, type: order.type,
      pay: order.data.pay.map((p: JsonMap, i: number) => pick(p, c.want.pay[i] ?? {})),
    };
    expect(pick(got, c.want)).toEqual(c.want);
    expect(order.y_m_d).toBe("2026-12-28");
    expect(order.data.details.every((l: JsonMap) => l.submitted === true)).toBe(true);
    // A failed send takes all of it back.
    undoRound(order, mark!);
    expect(order).toEqual(before);
  });
});
