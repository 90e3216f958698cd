// Which payment records count as paid: approved and not undone since.
import { describe, expect, it } from "vitest";
import { isSettledPayment, isUndonePayment } from "./settled";

describe("settled money", () => {
  const cases: { name: string; p: Record<string, unknown>; settled: boolean; undone: boolean }[] = [
    { name: "approved", p: { status: "APPROVED" }, settled: true, undone: false },
    { name: "approved, in lower case", p: { status: "approved" }, settled: true, undone: false },
    { name: "pending checkout", p: { status: "PENDING" }, settled: false, undone: false },
    { name: "declined", p: { status: "DECLINED" }, settled: false, undone: false },
    { name: "voided at the station (its marks beside the approval)", p: { status: "APPROVED", action: "VOID", voided: true }, settled: false, undone: true },
    { name: "marked voided only", p: { status: "APPROVED", voided: true }, settled: false, undone: true },
    { name: "refunded at the station", p: { status: "APPROVED", action: "REFUND" }, settled: false, undone: true },
    { name: "refunded in the gateway's portal", p: { status: "APPROVED", refunded_in_portal: true }, settled: false, undone: true },
    { name: "a sale", p: { status: "APPROVED", action: "SALE" }, settled: true, undone: false },
    { name: "a checkout that met a closed check", p: { status: "REFUNDED" }, settled: false, undone: true },
    { name: "voided status", p: { status: "VOIDED" }, settled: false, undone: true },
  ];
  it.each(cases)("$name", (c) => {
    expect(isSettledPayment(c.p)).toBe(c.settled);
    expect(isUndonePayment(c.p)).toBe(c.undone);
  });
});
