import { describe, expect, it } from "vitest";
import { priceDraft } from "./pricing";
import { markRound, newLineCount, pendingCodepayId, undoRound } from "./submission";
import type { JsonMap } from "./types";

const now = new Date(2026, 11, 19, 12, 30, 0);
const line = (id: string, price: string, submitted = false): JsonMap => ({ id, unit_price: price, count: "1", subs: [], ...(submitted ? { submitted: true, submitted_at: "earlier" } : {}) });

function order(lines: JsonMap[], pay: JsonMap[] = []): JsonMap {
  const o: JsonMap = { uuid: "o1", status: "cart", table_id: "T1", data: { details: lines, order: {}, pay } };
  priceDraft(o);
  return o;
}

describe("cart round rules", () => {
  const cases: { name: string; lines: JsonMap[]; pay?: JsonMap[]; card: boolean; flagged: number; status: string | null; pending: number }[] = [
    { name: "first round, no card", lines: [line("a", "5.00")], card: false, flagged: 1, status: "submitted", pending: 0 },
    { name: "first round with card adds one pending record", lines: [line("a", "5.00")], card: true, flagged: 1, status: "submitted", pending: 1 },
    { name: "second round flags only the new line", lines: [line("a", "5.00", true), line("b", "2.00")], card: false, flagged: 1, status: "submitted", pending: 0 },
    { name: "nothing new: no round", lines: [line("a", "5.00", true)], card: true, flagged: 0, status: null, pending: 0 },
    { name: "a total of 0 adds no record", lines: [line("a", "0.00")], card: true, flagged: 1, status: "submitted", pending: 0 },
    { name: "a pending record (any case) keeps the order waiting", lines: [line("a", "5.00")],
      pay: [{ id: "p0", gateway: "codepay", status: "pending" }], card: false, flagged: 1, status: "pending_payment", pending: 1 },
    { name: "a new card round updates the open record", lines: [line("a", "5.00", true), line("b", "2.00")],
      pay: [{ id: "p0", gateway: "codepay", status: "PENDING", amount: "5.00", total: "5.00" }], card: true, flagged: 1, status: "submitted", pending: 1 },
  ];
  it.each(cases)("$name", (c) => {
    const o = order(c.lines.map((l) => ({ ...l })), c.pay?.map((p) => ({ ...p })));
    const before = JSON.stringify(o);
    const mark = markRound(o, c.card, "2026-12-19", now, false);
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
});
