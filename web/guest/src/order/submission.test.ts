import { describe, expect, it } from "vitest";
import { priceDraft } from "./pricing";
import { amountToPay, markRound, newLineCount, ownCheckoutToPay, pendingCodepayId, undoRound } from "./submission";
import type { JsonMap } from "./types";

const now = new Date(2026, 11, 19, 12, 30, 0);
const line = (id: string, price: string, submitted = false): JsonMap => ({ id, unit_price: price, count: "1", subs: [], ...(submitted ? { submitted: true, submitted_at: "earlier" } : {}) });

function order(lines: JsonMap[], pay: JsonMap[] = []): JsonMap {
  const o: JsonMap = { uuid: "o1", status: "cart", table_id: "T1", data: { details: lines, order: {}, pay } };
  priceDraft(o);
  return o;
}

describe("cart round rules", () => {
  const cases: { name: string; lines: JsonMap[]; pay?: JsonMap[]; opened?: string[]; card: boolean; flagged: number; status: string | null; pending: number }[] = [
    { name: "first round, no card", lines: [line("a", "5.00")], card: false, flagged: 1, status: "submitted", pending: 0 },
    { name: "first round with card adds one pending record", lines: [line("a", "5.00")], card: true, flagged: 1, status: "submitted", pending: 1 },
    { name: "second round flags only the new line", lines: [line("a", "5.00", true), line("b", "2.00")], card: false, flagged: 1, status: "submitted", pending: 0 },
    { name: "nothing new: no round", lines: [line("a", "5.00", true)], card: true, flagged: 0, status: null, pending: 0 },
    { name: "a total of 0 adds no record", lines: [line("a", "0.00")], card: true, flagged: 1, status: "submitted", pending: 0 },
    { name: "the guest's own pending record (any case) keeps the order waiting", lines: [line("a", "5.00")],
      pay: [{ id: "p0", gateway: "codepay", status: "pending" }], opened: ["p0"], card: false, flagged: 1, status: "pending_payment", pending: 1 },
    { name: "a new card round updates the guest's own open record", lines: [line("a", "5.00", true), line("b", "2.00")],
      pay: [{ id: "p0", gateway: "codepay", status: "PENDING", amount: "5.00", total: "5.00" }], opened: ["p0"], card: true, flagged: 1, status: "submitted", pending: 1 },
  ];
  it.each(cases)("$name", (c) => {
    const o = order(c.lines.map((l) => ({ ...l })), c.pay?.map((p) => ({ ...p })));
    const before = JSON.stringify(o);
    const mark = markRound(o, c.card, "2026-12-19", now, false, c.opened ?? []);
    if (c.flagged === 0) {
      expect(mark).toBeNull();
      expect(JSON.stringify(o)).toBe(before);
      return;
    }
    expect(mark!.flagged).toHaveLength(c.flagged);
    expect(o.status).toBe(c.status);
    expect(newLineCount(o)).toBe(0);
    const pending = o.data.pay.filter((p: JsonMap) => String(p.status).toUpperCase() === "PENDING");
    expect(pending).toHaveLength(c.pending);
    if (c.card && c.pending) expect(pending[0].amount).toBe(o.data.order.grand_total);
    // The open record keeps its id, so the checkout already shown still pays it.
    if (c.pay?.length && c.pending) expect(pending[0].id).toBe(c.pay[0]!.id);
    // Sent lines keep the time they were first sent.
    for (const l of o.data.details) if (!mark!.flagged.includes(l.id)) expect(l.submitted_at).toBe("earlier");
    // A failed send gives everything back.
    undoRound(o, mark!);
    expect(JSON.parse(JSON.stringify(o))).toEqual(JSON.parse(before));
  });

  it("finds the open hosted checkout", () => {
    expect(pendingCodepayId(order([], [{ id: "x", gateway: "magensa", status: "PENDING" }, { id: "y", gateway: "codepay", status: "Pending" }]))).toBe("y");
    expect(pendingCodepayId(order([]))).toBeNull();
  });

  // Another guest's open checkout at the table is theirs: a round never updates it nor
  // waits for it; the guest's card round adds a record of its own.
  const others: { name: string; card: boolean; web: boolean; opened: string[]; status: string; added: boolean; updated: string | null }[] = [
    { name: "a card round beside another guest's open checkout adds its own", card: true, web: false, opened: [], status: "submitted", added: true, updated: null },
    { name: "a round without a card beside another guest's open checkout is not held for it", card: false, web: false, opened: [], status: "submitted", added: false, updated: null },
    { name: "a card round with its own and another guest's open checkout updates its own", card: true, web: false, opened: ["mine"], status: "submitted", added: false, updated: "mine" },
    { name: "a round without a card with its own open checkout waits for its own", card: false, web: false, opened: ["mine"], status: "pending_payment", added: false, updated: null },
  ];
  it.each(others)("$name", (c) => {
    const theirs = { id: "theirs", gateway: "codepay", kind: "codepay_hosted", status: "PENDING", amount: "5.00", total: "5.00" };
    const pay: JsonMap[] = [{ ...theirs }];
    if (c.opened.includes("mine")) pay.push({ id: "mine", gateway: "codepay", kind: "codepay_hosted", status: "PENDING", amount: "1.00", total: "1.00" });
    const o = order([line("a", "5.00", true), line("b", "2.00")], pay);
    const mark = markRound(o, c.card, "2026-12-19", now, c.web, c.opened)!;
    expect(o.status).toBe(c.status);
    expect(o.data.pay.find((p: JsonMap) => p.id === "theirs")).toEqual(theirs);
    expect(mark.addedPayment !== null).toBe(c.added);
    if (c.added) expect(mark.addedPayment).not.toBe("theirs");
    if (c.updated) expect(o.data.pay.find((p: JsonMap) => p.id === c.updated).amount).toBe(o.data.order.grand_total);
  });

  it("a web order's pending record is its placer's own", () => {
    const o = order([line("a", "5.00", true), line("b", "2.00")], [{ id: "p0", gateway: "codepay", status: "PENDING", amount: "5.00" }]);
    o.table_id = null;
    const mark = markRound(o, true, "2026-12-19", now, true, [])!;
    expect(mark.addedPayment).toBeNull();
    expect(o.data.pay).toHaveLength(1);
  });
});

describe("the checkout a guest pays with", () => {
  const held = (id: string, pay: string): JsonMap => ({ ...line(id, "3.00", true), status: "HOLD", hold_for: "payment", hold_payment: pay });
  const rec = (id: string, status: string): JsonMap => ({ id, gateway: "codepay", kind: "codepay_hosted", status });
  const cases: { name: string; lines: JsonMap[]; pay: JsonMap[]; opened: string[]; table?: boolean; id: string | null }[] = [
    { name: "its own open checkout", lines: [], pay: [rec("theirs", "PENDING"), rec("mine", "PENDING")], opened: ["mine"], id: "mine" },
    { name: "another guest's open checkout is never named", lines: [held("a", "theirs")], pay: [rec("theirs", "PENDING")], opened: [], id: null },
    { name: "its own declined checkout, its lines still held, opened again by its id",
      lines: [held("a", "mine")], pay: [rec("mine", "DECLINED")], opened: ["mine"], id: "mine" },
    { name: "a declined checkout (any case) whose lines wait for it, beside another guest's open one",
      lines: [held("a", "mine"), held("b", "theirs")], pay: [rec("mine", "declined"), rec("theirs", "PENDING")], opened: ["mine"], id: "mine" },
    { name: "its own declined checkout holding no line: a new record instead", lines: [line("a", "3.00", true)],
      pay: [rec("mine", "DECLINED")], opened: ["mine"], id: null },
    { name: "another guest's declined checkout is not its to open", lines: [held("a", "theirs")], pay: [rec("theirs", "DECLINED")], opened: [], id: null },
    { name: "its own open checkout before its declined one", lines: [held("a", "old")], pay: [rec("old", "DECLINED"), rec("new", "PENDING")],
      opened: ["old", "new"], id: "new" },
    { name: "an approved checkout is paid", lines: [], pay: [rec("mine", "APPROVED")], opened: ["mine"], id: null },
    { name: "a web order's open checkout is its placer's", lines: [], pay: [rec("p0", "PENDING")], opened: [], table: false, id: "p0" },
  ];
  it.each(cases)("$name", (c) => {
    const o = order(c.lines, c.pay);
    if (c.table === false) o.table_id = null;
    expect(ownCheckoutToPay(o, c.opened)).toBe(c.id);
  });
});

describe("what the guest's card pays", () => {
  const held = (id: string, pay: string): JsonMap => ({ ...line(id, "3.00", true), status: "HOLD", hold_for: "payment", hold_payment: pay });
  // The amount due leaves out every checkout's held lines: a declined checkout of the
  // guest's own whose lines wait is still the guest's to pay.
  const cases: { name: string; lines: JsonMap[]; pay: JsonMap[]; opened: string[]; due: number; pays: number }[] = [
    { name: "its declined checkout's lines", lines: [held("a", "mine")],
      pay: [{ id: "mine", gateway: "codepay", status: "DECLINED", amount: "3.25" }], opened: ["mine"], due: 0, pays: 3.25 },
    { name: "another guest's declined checkout is not this guest's due", lines: [held("a", "theirs")],
      pay: [{ id: "theirs", gateway: "codepay", status: "DECLINED", amount: "3.25" }], opened: [], due: 0, pays: 0 },
    { name: "an open checkout of its own: the amount due", lines: [held("a", "mine")],
      pay: [{ id: "mine", gateway: "codepay", status: "PENDING", amount: "3.25" }], opened: ["mine"], due: 3.25, pays: 3.25 },
    { name: "a larger amount due stands", lines: [held("a", "mine"), line("b", "9.00", true)],
      pay: [{ id: "mine", gateway: "codepay", status: "DECLINED", amount: "3.25" }], opened: ["mine"], due: 12.5, pays: 12.5 },
  ];
  it.each(cases)("$name", (c) => expect(amountToPay(c.due, order(c.lines, c.pay), c.opened)).toBe(c.pays));
});
