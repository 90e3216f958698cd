import { describe, expect, it } from "vitest";
import { orderNumber, statusBadge } from "./history_rules";

describe("a past order in the profile", () => {
  it.each([
    { status: "submitted", text: "SUBMITTED", colour: "#ef6c00" },
    { status: "accepted", text: "ACCEPTED", colour: "#1565c0" },
    { status: "confirmed", text: "CONFIRMED", colour: "#1565c0" },
    { status: "ready", text: "READY", colour: "#2e7d32" },
    { status: "completed", text: "COMPLETED", colour: "var(--primary)" },
    { status: "void", text: "VOID", colour: "var(--error)" },
    { status: "cancelled", text: "CANCELLED", colour: "var(--error)" },
    { status: "Ready", text: "READY", colour: "var(--outline)" },
    { status: undefined, text: "UNKNOWN", colour: "var(--outline)" },
  ])("status $status reads $text", ({ status, text, colour }) => {
    expect(statusBadge(status)).toEqual({ text, colour });
  });

  it.each([
    { order: { daily_seq: 612 }, shown: "#612" },
    { order: { daily_seq: "101" }, shown: "#101" },
    { order: { daily_seq: -1 }, shown: "" },
    { order: {}, shown: "" },
  ])("number of $order", ({ order, shown }) => {
    expect(orderNumber(order)).toBe(shown);
  });
});
