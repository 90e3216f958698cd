// Which payment records of an order are money the store holds: approved, and not voided
// or refunded since. A record the station voided keeps its approval beside the void's
// marks ("action" VOID or REFUND, "voided"); a checkout that met a closed check reads REFUNDED.
import { asText } from "../util/money";
import { isMap, JsonMap, listOf } from "./types";

const undone = ["VOID", "VOIDED", "REFUNDED", "REFUND"];

function upper(v: unknown): string {
  return asText(v).toUpperCase();
}

// Approved once, then voided or refunded: the guest's money went back.
export function isUndonePayment(p: unknown): p is JsonMap {
  if (!isMap(p)) return false;
  if (undone.includes(upper(p.status))) return true;
  return upper(p.status) === "APPROVED" && (undone.includes(upper(p.action)) || p.voided === true || p.refunded === true ||
                                            p.refunded_in_portal === true);
}

export function isSettledPayment(p: unknown): p is JsonMap {
  return isMap(p) && upper(p.status) === "APPROVED" && !isUndonePayment(p);
}

export function settledPayments(order: JsonMap | null | undefined): JsonMap[] {
  return listOf(order?.data?.pay).filter(isSettledPayment);
}

export function undonePayments(order: JsonMap | null | undefined): JsonMap[] {
  return listOf(order?.data?.pay).filter(isUndonePayment);
}
