// The item editor's rules: which modifier groups a line offers, their hints and limits,
// what a tap on a modifier does, and what OK asks before it closes.
import { asText, money, safeFloat } from "../util/money";
import { menuNode } from "./menu_data";
import { changeModifierQty, findLine, setDetailMods } from "./order_edits";
import { detailsOf, isMap, JsonMap, lineQty, listOf } from "./types";

export interface ModItem {
  id: string;
  name: string;
  node: JsonMap;
  max: number;
}

export interface ModGroup {
  id: string;
  name: string;
  min: number;
  max: number;
  chooseOne: boolean;
  hide: boolean;
  itemIds: string[];
  items: ModItem[];
}

export type Selections = Record<string, number>;

// Integers as they are, other numbers cut, texts read as integers; -1 otherwise.
export function limitOf(v: unknown): number {
  if (typeof v === "number" && Number.isFinite(v)) return Math.trunc(v);
  if (typeof v === "string" && /^\s*[-+]?\d+\s*$/.test(v)) return parseInt(v, 10);
  return -1;
}

const truthy = (v: unknown) => v === true || v === "true";

export function extractPopupGroups(menu: JsonMap | null, groupIds: string[], useLan2: boolean): ModGroup[] {
  if (!menu || !groupIds.length) return [];
  const name = (node: JsonMap) => {
    const n = asText(node.name);
    const l = asText(node.lan2) || n;
    return useLan2 ? l : n;
  };
  const out: ModGroup[] = [];
  for (const id of groupIds) {
    const node = menuNode(menu, "modifier", id);
    const itemIds = listOf(node.subs).map(asText);
    const items = itemIds.map((mid) => {
      const m = menuNode(menu, "modifier", mid);
      return { id: mid, name: name(m), node: m, max: limitOf(m.max) };
    });
    if (!items.length) continue;
    out.push({ id, name: name(node), min: limitOf(node.min), max: limitOf(node.max), chooseOne: truthy(node.choose_one),
               hide: truthy(node.hide), itemIds, items });
  }
  return out;
}

export function groupHint(g: ModGroup): string {
  if (g.chooseOne) return "(Select 1)";
  if (g.min >= 1) return `(Select at least ${g.min})`;
  if (g.max >= 1) return `(Select up to ${g.max})`;
  return "";
}

// A modifier's price as the menu keeps it (its unit price), else as a line's copy keeps it.
export function modifierPriceLabel(node: JsonMap): string | null {
  const unit = isMap(node.prices) && isMap(node.prices.unit_price) ? node.prices.unit_price.price : undefined;
  const raw = unit !== undefined && unit !== null && unit !== "" ? unit : node.price !== undefined ? node.price : node.price_v;
  const v = typeof raw === "number" ? raw : typeof raw === "string" ? safeFloat(raw) : 0;
  if (v === 0) return null;
  return `${v > 0 ? "+" : ""}${money(v)}`;
}

export function loadSelections(line: JsonMap): Selections {
  const out: Selections = {};
  for (const sub of listOf(line.subs)) {
    if (!isMap(sub)) continue;
    const id = asText(sub.id) || asText(isMap(sub.node) ? sub.node.id : "");
    if (!id) continue;
    out[id] = (out[id] ?? 0) + lineQty(sub);
  }
  return out;
}

// A tap on a modifier chip: changes the line in the order and gives the new selections,
// or the message to show when the group is full.
export function toggleModifier(order: JsonMap, lineId: string, selections: Selections, group: ModGroup, item: ModItem,
                               now: Date): { selections: Selections; message: string | null } {
  const sel = { ...selections };
  const count = sel[item.id] ?? 0;
  if (count >= 1) {
    changeModifierQty(order, lineId, item.id, -count, group.itemIds, group.max);
    delete sel[item.id];
    return { selections: sel, message: null };
  }
  const limit = item.max >= 1 ? -1 : group.max;
  // A choose-one group, whatever its maximum: the group's other modifiers come off the
  // line first, as the station edits it.
  if (group.chooseOne) {
    const held = loadSelections(findLine(order, lineId) ?? {});
    for (const other of group.itemIds)
      if (other !== item.id && (held[other] ?? 0) > 0) changeModifierQty(order, lineId, other, -(held[other] ?? 0), group.itemIds, group.max);
  }
  const result = setDetailMods(order, lineId, group.itemIds, limit, item.id, item.node, now);
  if (result === "maxReached" && !group.chooseOne)
    return { selections: sel, message: `Maximum ${group.max} selections allowed for ${group.name}` };
  // What the chips show is read back from the line.
  for (const id of group.itemIds) delete sel[id];
  return { selections: { ...sel, ...groupSelections(order, lineId, group) }, message: null };
}

// The group's modifiers as the line holds them (none of them: no entry).
function groupSelections(order: JsonMap, lineId: string, group: ModGroup): Selections {
  const held = loadSelections(findLine(order, lineId) ?? {});
  const out: Selections = {};
  for (const id of group.itemIds) if ((held[id] ?? 0) > 0) out[id] = held[id]!;
  return out;
}

export function checkGroupRequirements(groups: ModGroup[], selections: Selections): string | null {
  for (const g of groups) {
    if (g.hide) continue;
    const sum = g.itemIds.reduce((s, id) => s + (selections[id] ?? 0), 0);
    if (g.chooseOne && sum !== 1) return `Please select 1 option from "${g.name}"`;
    if (!g.chooseOne && g.min > 0 && sum < g.min) return `Please select at least ${g.min} from "${g.name}"`;
  }
  return null;
}

// Whether a line still lacks a choice its groups require (a burger without its doneness):
// the backend refuses such a line, so it is not sent to be quoted or placed yet.
export function missesRequiredChoice(menu: JsonMap | null, line: JsonMap): boolean {
  const groups = extractPopupGroups(menu, listOf(line.mod_groups).map(asText), false);
  return checkGroupRequirements(groups, loadSelections(line)) !== null;
}

// The first line not sent yet that still misses a required choice: Send opens its editor
// rather than have the backend refuse the whole round.
export function lineMissingChoice(menu: JsonMap | null, order: JsonMap | null): JsonMap | null {
  return detailsOf(order).find((l) => l.submitted !== true && missesRequiredChoice(menu, l)) ?? null;
}
