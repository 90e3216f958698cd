// The edits a guest makes to a draft: a line from the menu, its quantity, its size and
// its modifiers. Each takes the order map and changes it in place; the session copies,
// edits, reprices and keeps the result.
import { localStamp, newUuid } from "../util/ids";
import { asText, safeFloat } from "../util/money";
import { menuNode } from "./menu_data";
import { detailsOf, isMap, JsonMap, lineQty, listOf, mapOf } from "./types";

export function ensureDetails(order: JsonMap): JsonMap[] {
  if (!isMap(order.data)) order.data = {};
  if (!Array.isArray(order.data.details)) order.data.details = [];
  return order.data.details;
}

export function findLine(order: JsonMap, lineId: string): JsonMap | null {
  return detailsOf(order).find((l) => asText(l.id) === lineId) ?? null;
}

function detailTemplate(orderId: string, now: Date): JsonMap {
  const id = newUuid();
  return {
    id, type: "DEBIT", kind: "ITEM", uuid: id, status: "PENDING", created_at: localStamp(now), order_id: orderId,
    name: "", lan: "", unit_price: "", count: "1", cat_id: "", item_id: "", menu_id: "", tax: "0.00", subs: [],
    parent: "", togo: false, seat: "", kitchen: [], data: {}, extra_dollar: "0", extra_dollar_v: 0, hold: false,
    hold_min: 0, hold_till: "", release: false,
  };
}

function texts(v: unknown): string[] {
  return listOf(v).map(asText);
}

function printersOf(menu: JsonMap, item: JsonMap, cat: JsonMap, key: string, extraKeys: [string, string][]) {
  const own = texts(mapOf(item.printer)[key]);
  if (own.length) return own;
  const out = texts(mapOf(cat.printer)[key]);
  const settings = mapOf(mapOf(mapOf(menu).settings).data);
  for (const [flag, listKey] of extraKeys) {
    if (item[flag] !== true) continue;
    for (const id of texts(settings[listKey])) if (id && !out.includes(id)) out.push(id);
  }
  return out;
}

function popupGroups(node: JsonMap): string[] {
  const popup = mapOf(mapOf(node.modifier).popup);
  return popup.enable === true ? texts(popup.data) : [];
}

// "Name (Size)", or "(Size) Name" for a size that goes first.
export function genFullName(name: unknown, lan2: unknown, subPrice: JsonMap): [string, string] {
  const n = asText(name);
  const l = asText(lan2) || n;
  const size = asText(subPrice.size).trim();
  const sizeLan2 = (asText(subPrice.lan2) || size).trim();
  const join = (base: string, s: string) => (!s ? base : subPrice.prefix === true ? `(${s}) ${base}` : `${base} (${s})`);
  return [join(n, size), join(l, sizeLan2)];
}

export function taxOf(item: JsonMap, liquor: boolean, taxInfo: JsonMap): string {
  const own = asText(item.tax_percent);
  if (item.self_tax === true && own) return own;
  const liquorTax = asText(taxInfo.liquor_tax);
  if (liquor && liquorTax) return liquorTax;
  return taxInfo.tax === undefined || taxInfo.tax === null ? "0.000" : asText(taxInfo.tax);
}

// Adds one line of the menu item; returns its id.
export function insertFromMenu(order: JsonMap, menu: JsonMap, catId: string, itemId: string, qty: number,
                               serviceKind: string, now: Date): string {
  const item = menuNode(menu, "menu", itemId);
  const cat = menuNode(menu, "menu", catId);
  const name = asText(item.name);
  const lan2 = asText(item.lan2) || name;
  const liquor = cat.liquor === true;
  const taxInfo = isMap(order.tax_info) ? order.tax_info : { tax: "0.000" };
  const prices = mapOf(item.prices);
  let entry = mapOf(prices.unit_price);
  if (prices.by_service === true && isMap(mapOf(prices.services)[serviceKind])) entry = prices.services[serviceKind];
  const subPrices = listOf(entry.sub_prices).filter(isMap);
  let unitPrice = entry.price === undefined || entry.price === null ? "0.00" : asText(entry.price).trim();
  if (subPrices.length === 1) unitPrice = asText(subPrices[0]!.price);
  const hasSubPrices = subPrices.length >= 2;
  let groups = popupGroups(item);
  if (!groups.length) groups = popupGroups(cat);

  const orderId = asText(order.uuid);
  const line = detailTemplate(orderId, now);
  Object.assign(line, {
    item_id: itemId, menu_id: asText(item.id) || asText(item.uuid), cat_id: catId, name, lan2, base_name: name,
    base_lan2: lan2, unit_price: unitPrice, price: safeFloat(unitPrice), count: String(qty), status: "PENDING",
    tax: taxOf(item, liquor, taxInfo), subs: [], parent: "", extra_dollar: "0", extra_dollar_v: 0,
    sub_price_id: hasSubPrices ? asText(subPrices[0]!.id) : "", has_sub_prices: hasSubPrices, sub_prices: subPrices,
    prompt_price: item.prompt_price ?? null, prompt_qty: item.prompt_qty ?? null, mod_groups: groups,
    has_mods: groups.length > 0,
    kitchen: printersOf(menu, item, cat, "kitchen", [["open_bar", "open_bar"], ["open_food", "open_food"], ["note", "note"]]),
    kds: printersOf(menu, item, cat, "kds", [["open_bar", "open_bar_kds"], ["open_food", "open_food_kds"], ["note", "note_kds"]]),
    no_disc: cat.no_disc === true, liquor, cat_code: asText(cat.code), item_code: asText(item.code),
    indi_cut: item.indi_cut === true, no_zero_mod_print: item.no_zero_mod_print === true,
    quick_group: item.quick_group === true, as_mod: item.as_mod === true,
    perc_disc: item.perc_disc === undefined || item.perc_disc === null ? "0.00" : asText(item.perc_disc),
  });
  if (hasSubPrices) {
    line.unit_price = subPrices[0]!.price;
    [line.name, line.lan2] = genFullName(name, lan2, subPrices[0]!);
  }
  ensureDetails(order).push(line);
  return line.id;
}

// Quantity of a line not yet sent; below 1 removes it. A sent line is the store's now.
export function changeDetailQty(order: JsonMap, lineId: string, delta: number): boolean {
  const lines = ensureDetails(order);
  const at = lines.findIndex((l) => isMap(l) && asText(l.id) === lineId);
  if (at < 0) return false;
  const line = lines[at]!;
  if (line.submitted === true) return false;
  const next = lineQty(line) + delta;
  if (next < 1) lines.splice(at, 1);
  else line.count = String(next);
  return true;
}

export function setDetailSubPrice(order: JsonMap, lineId: string, subPrice: JsonMap): void {
  const line = findLine(order, lineId);
  if (!line) return;
  [line.name, line.lan2] = genFullName(line.base_name, line.base_lan2, subPrice);
  line.sub_price_id = asText(subPrice.id);
  line.unit_price = subPrice.price ?? null;
}

export type ModResult = "success" | "failed" | "maxReached";

function groupTotal(subs: JsonMap[], groupIds: string[]): number {
  return subs.filter((m) => isMap(m) && groupIds.includes(asText(m.id))).reduce((s, m) => s + lineQty(m), 0);
}

// Puts a modifier on the line (or takes a toggled one off); refuses one more than the
// group's maximum.
export function setDetailMods(order: JsonMap, lineId: string, groupIds: string[], groupMax: number, modId: string,
                              modNode: JsonMap, now: Date): ModResult {
  const line = findLine(order, lineId);
  if (!line) return "failed";
  if (!Array.isArray(line.subs)) line.subs = [];
  const subs: JsonMap[] = line.subs;
  const existing = subs.findIndex((m) => isMap(m) && asText(m.id) === modId);
  if (groupMax > 0 && existing < 0 && groupIds.length && groupTotal(subs, groupIds) >= groupMax) return "maxReached";
  const toggle = modNode.toggle === undefined ? true : modNode.toggle === true;
  if (toggle && existing >= 0) {
    subs.splice(existing, 1);
    return "success";
  }
  if (existing >= 0) {
    subs[existing]!.count = String(lineQty(subs[existing]!) + 1);
    return "success";
  }
  const mod = { ...detailTemplate(asText(line.order_id), now), ...modNode, id: modId, kind: "MOD", count: "1" };
  subs.push(mod);
  return "success";
}

export function changeModifierQty(order: JsonMap, lineId: string, modId: string, delta: number, groupIds: string[] = [],
                                  groupMax = -1): boolean {
  const line = findLine(order, lineId);
  if (!line) return false;
  const subs: JsonMap[] = listOf(line.subs);
  const at = subs.findIndex((m) => isMap(m) && asText(m.id) === modId);
  if (at < 0) return false;
  const n = lineQty(subs[at]!);
  let next = n + delta;
  if (groupMax > 0 && delta > 0 && groupIds.length) {
    const room = groupMax - groupTotal(subs, groupIds);
    if (room < 1) return false;
    next = n + Math.min(room, delta);
  }
  if (next > 0) subs[at]!.count = String(next);
  else subs.splice(at, 1);
  line.subs = subs;
  return true;
}
