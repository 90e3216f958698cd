// How a past order reads in the guest's profile: its status badge and its number.
import { asText } from "../util/money";
import { JsonMap, mapOf } from "./types";

// The badge's colour for a status as the backend writes it (an unknown spelling, such as
// "Ready", is muted).
export function statusColour(status: string): string {
  switch (status) {
    case "submitted": return "#ef6c00";
    case "accepted": case "confirmed": return "#1565c0";
    case "ready": return "#2e7d32";
    case "completed": return "var(--primary)";
    case "void": case "cancelled": return "var(--error)";
    default: return "var(--outline)";
  }
}

export function statusBadge(raw: unknown): { text: string; colour: string } {
  const status = asText(raw) || "unknown";
  return { text: status.toUpperCase(), colour: statusColour(status) };
}

// The order's number as the store gave it ("#612"), none before it has one.
export function orderNumber(order: JsonMap): string {
  const seq = Number(mapOf(order).daily_seq);
  return Number.isInteger(seq) && seq > 0 ? `#${seq}` : "";
}
