// The web order's own edits: the online fees and cash discount, the service kind with
// its delivery and online fee rows, the fee by distance, the time and the address.
import { localStamp } from "../util/ids";
import { asText, fixed2, safeFloat } from "../util/money";
import { deliveryFeeFor } from "./checkout_rules";
import { isMap, JsonMap, listOf, mapOf } from "./types";

function feeRows(order: JsonMap): JsonMap {
  order.data = mapOf(order.data);
  order.data.order = mapOf(order.data.order);
  order.data.order.fee = mapOf(order.data.order.fee);
  order.data.order.fee.data = mapOf(order.data.order.fee.data);
  return order.data.order.fee.data;
}

// Rows for the store's active online fees (kept where present) and its cash discount.
export function ensureOnlineFee(order: JsonMap, settings: JsonMap): void {
  let i = 0;
  for (const f of listOf(settings.online_fees)) {
    if (!isMap(f) || f.active !== true) continue;
    const value = f.value === null || f.value === undefined ? "0" : asText(f.value);
    if (!value || value === "0" || value === "0.00") continue;
    const kind = asText(f.type) || "$";
    // Published as a percent ("3" beside "%"); pricing reads a "%" row as a rate.
    const percent = kind === "%" ? safeFloat(value, NaN) : NaN;
    if (kind === "%" && !(percent > 0)) continue;
    const rows = feeRows(order);
    const key = `online_fee_${i++}`;
    if (!rows[key]) rows[key] = { name: asText(f.name) || "Fee", value: kind === "%" ? String(percent / 100) : value, kind };
  }
  const cd = settings.online_cd;
  const rate = isMap(cd) && cd.active === true ? safeFloat(asText(cd.rate), NaN) : NaN;
  if (rate > 0 && order.data?.order?.enable_cd !== true) {
    order.data = mapOf(order.data);
    order.data.order = mapOf(order.data.order);
    const v = rate / 100;
    Object.assign(order.data.order, {
      enable_cd: true, cd2: false, is_cd2: false, cd_rate: Number.isInteger(v) ? `${v}.0` : String(v), cd_rate_v: v,
      cd_text: asText((cd as JsonMap).name) || "Convenience Fee",
    });
  }
}

export function setOnlineOrderKind(order: JsonMap, kind: string, settings: JsonMap): void {
  order.kind = kind;
  const tiers = listOf(settings.delivery_fees);
  const deliveryFee = tiers.length ? safeFloat(tiers[0]).toFixed(2) : asText(settings.online_delivery_fee ?? "0.00");
  const rows = feeRows(order);
  rows.delivery = { ...mapOf(rows.delivery), value: kind === "delivery" ? deliveryFee : "0.00", name: "Delivery Fee", kind: "$" };
  rows.online = { ...mapOf(rows.online), value: settings.online_fee ?? "0.00", name: "Online Fee", kind: "$" };
}

export function setDeliveryFeeByDistance(order: JsonMap, miles: number, settings: JsonMap): void {
  const rows = feeRows(order);
  rows.delivery = { ...mapOf(rows.delivery), value: deliveryFeeFor(miles, settings.delivery_fees, settings.by_distance,
                                                                     settings.online_delivery_fee ?? "0.00"),
                    name: "Delivery Fee", kind: "$" };
}

export function setServiceTime(order: JsonMap, time: Date | null, asap: boolean, now: Date): void {
  order.data = mapOf(order.data);
  order.data.order = mapOf(order.data.order);
  order.service_time = localStamp(time ?? now);
  order.service_kind = asap ? "ASAP" : "SCHEDULED";
}

export interface Address {
  addr1: string;
  addr2: string;
  city: string;
  state: string;
  zip: string;
}

export function setDeliveryAddress(order: JsonMap, a: Address): void {
  order.data = mapOf(order.data);
  const t = (v: string) => v.trim();
  order.data.customer = { ...mapOf(order.data.customer), addr1: t(a.addr1), addr2: t(a.addr2), city: t(a.city), state: t(a.state), zip: t(a.zip) };
}

// The guest's tip among the order's gratuities, as text with two decimals; a tip chosen
// as a percentage keeps it, so the tip follows the subtotal.
export function setOnlineOrderTip(order: JsonMap, amount: string, pct: number | null = null): void {
  order.data = mapOf(order.data);
  order.data.order = mapOf(order.data.order);
  order.data.order.grat = mapOf(order.data.order.grat);
  order.data.order.grat.data = mapOf(order.data.order.grat.data);
  order.data.order.grat.data.tip = { name: "Tip", value: amount, amount, kind: "$", ...(pct !== null && pct > 0 ? { pct } : {}) };
}

// The percentage the guest chose for the tip; null for an amount or no tip.
export function tipPercentOf(order: JsonMap | null): number | null {
  const tip = mapOf(mapOf(mapOf(mapOf(order?.data).order).grat).data).tip;
  return isMap(tip) && typeof tip.pct === "number" && tip.pct > 0 ? tip.pct : null;
}

// A percentage tip set again from the priced subtotal, so the tip row, the summary and
// the charge name one tip after any change of the lines. True when it changed.
export function followPercentTip(order: JsonMap): boolean {
  const pct = tipPercentOf(order);
  if (pct === null) return false;
  const tip = order.data.order.grat.data.tip as JsonMap;
  const want = fixed2((safeFloat(order.data.order.sub_total) * pct) / 100);
  if (tip.amount === want && tip.value === want) return false;
  tip.amount = want;
  tip.value = want;
  return true;
}
