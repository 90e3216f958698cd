// Reading the store's published menu: its categories, item cards, sizes and modifier
// groups, and how many of each the guest's draft holds.
import { asText, moneyCompact, safeFloat } from "../util/money";
import { detailsOf, isMap, Json, JsonMap, lineQty, listOf, mapOf } from "./types";

export interface MenuCategory {
  id: string;
  name: string;
  description: string;
  itemCount: number;
}

export interface ItemCard {
  id: string;
  name: string;
  lan2: string;
  description: string;
  priceLabel: string;
  imageUrl: string | null;
  gallery: string[];
  icon: string;
  quickEligible: boolean;
  hasMultiPrice: boolean;
  subPrices: JsonMap[];
  category: string;
}

// The menu document's data: {menu: {id: node}, modifier: {id: node}, settings}.
export function menuNode(menu: JsonMap, section: "menu" | "modifier", id: string): JsonMap {
  return mapOf(mapOf(mapOf(menu)[section])[id]);
}

export function loadMenuCategories(menu: JsonMap): { categories: MenuCategory[]; groupId: string } | null {
  const groups = listOf(menuNode(menu, "menu", "POS").subs).map(asText);
  if (groups.length === 0) return null;
  const groupId = groups[0]!;
  const categories = listOf(menuNode(menu, "menu", groupId).subs).map((raw) => {
    const id = asText(raw);
    const node = menuNode(menu, "menu", id);
    return {
      id,
      name: node.name === undefined || node.name === null ? id : asText(node.name),
      description: asText(node.description).trim(),
      itemCount: listOf(node.subs).length,
    };
  });
  return { categories, groupId };
}

// Whether the menu still offers the item in that category, as the backend checks a new
// line: both are in the menu, the item is in the category and the category in one of the
// menu's groups.
export function menuOffers(menu: JsonMap, catId: string, itemId: string): boolean {
  if (!catId || !itemId) return false;
  const cat = menuNode(menu, "menu", catId);
  if (!Object.keys(menuNode(menu, "menu", itemId)).length || !Object.keys(cat).length) return false;
  if (!listOf(cat.subs).map(asText).includes(itemId)) return false;
  return listOf(menuNode(menu, "menu", "POS").subs).map(asText)
    .some((g) => listOf(menuNode(menu, "menu", g).subs).map(asText).includes(catId));
}

export function subPricesForService(node: JsonMap, serviceType: string): JsonMap[] {
  const prices = node.prices;
  if (!isMap(prices)) return [];
  const entry = prices.by_service === true ? mapOf(prices.services)[serviceType] : prices.unit_price;
  if (!isMap(entry)) return [];
  return listOf(entry.sub_prices).filter(isMap).map((s) => ({ ...s }));
}

export function itemHasMultiPrice(node: JsonMap): boolean {
  const prices = node.prices;
  if (!isMap(prices)) return false;
  if (listOf(mapOf(prices.unit_price).sub_prices).length > 0) return true;
  if (isMap(prices.services))
    return Object.values(prices.services).some((s: Json) => listOf(mapOf(s).sub_prices).length > 0);
  return false;
}

function branchInUse(node: JsonMap, branch: string): boolean {
  const b = mapOf(node.modifier)[branch];
  return isMap(b) && b.enable === true && listOf(b.data).length > 0;
}

// The price a tile shows: the service's (or the unit) price, "$12" for whole dollars.
export function priceSubtitle(node: JsonMap, serviceType: string): string {
  const prices = mapOf(node.prices);
  let entry = mapOf(prices.unit_price);
  if (prices.by_service === true && isMap(mapOf(prices.services)[serviceType])) entry = prices.services[serviceType];
  const subs = listOf(entry.sub_prices).filter(isMap);
  const price = subs.length === 1 ? subs[0]!.price : entry.price;
  if (price === undefined || price === null || asText(price).trim() === "") return "";
  return moneyCompact(safeFloat(price));
}

export function loadItemsForCategory(menu: JsonMap, categoryId: string, serviceType: string): ItemCard[] {
  return listOf(menuNode(menu, "menu", categoryId).subs).map((raw) => {
    const id = asText(raw);
    const node = menuNode(menu, "menu", id);
    const subPrices = subPricesForService(node, serviceType);
    const hasMultiPrice = subPrices.length >= 2;
    const gallery = listOf(node.gallery).map(asText);
    return {
      id,
      name: node.name === undefined ? id : asText(node.name),
      lan2: asText(node.lan2),
      description: asText(node.description),
      priceLabel: hasMultiPrice ? "Select price" : priceSubtitle(node, serviceType),
      imageUrl: gallery[0] ?? null,
      gallery,
      icon: node.use_icon === true ? asText(node.icon) : "",
      quickEligible: !(branchInUse(node, "popup") || branchInUse(node, "v_mod")) && !itemHasMultiPrice(node),
      hasMultiPrice,
      subPrices,
      category: categoryId,
    };
  });
}

function countBy(order: JsonMap | null, key: string, filter: (l: JsonMap) => boolean = () => true) {
  const out: Record<string, number> = {};
  for (const line of detailsOf(order)) {
    const k = asText(line[key]);
    if (!k || !filter(line)) continue;
    out[k] = (out[k] ?? 0) + lineQty(line);
  }
  return out;
}

export const itemCountsForDraft = (order: JsonMap | null) => countBy(order, "item_id");
export const catCountsForDraft = (order: JsonMap | null) => countBy(order, "cat_id");
export const subPriceCountsForItem = (order: JsonMap | null, itemId: string) =>
  countBy(order, "sub_price_id", (l) => asText(l.item_id) === itemId);

// The newest line of the item not yet sent, without modifiers, sizes or a prompted price:
// a tile's quantity buttons change that one (a sent line's count is the store's).
export function findSimpleDetailIdForItem(order: JsonMap | null, itemId: string): string | null {
  const lines = detailsOf(order);
  for (let i = lines.length - 1; i >= 0; --i) {
    const l = lines[i]!;
    if (asText(l.item_id) !== itemId) continue;
    if (l.has_mods === true || l.has_sub_prices === true || l.prompt_price === true || l.submitted === true) continue;
    return l.id ? asText(l.id) : null;
  }
  return null;
}

// Display names: the second language when the page is not in English and it has one.
export function displayName(node: JsonMap, useLan2: boolean): string {
  const lan2 = asText(node.lan2);
  return useLan2 && lan2 ? lan2 : asText(node.name);
}
