// The menu as both guest sites show it: the categories opening one at a time, each
// item's tile with its picture, sizes and count, and the pictures at full width.
import { useState } from "preact/hooks";
import { t } from "../../l10n/l10n";
import { catCountsForDraft, findSimpleDetailIdForItem, ItemCard, itemCountsForDraft, loadItemsForCategory, MenuCategory, subPriceCountsForItem } from "../../order/menu_data";
import { detailsOf, JsonMap } from "../../order/types";
import { asText, badge, moneyCompact, safeFloat } from "../../util/money";
import { Icon } from "../common/icons";
import { openModal } from "../common/modal";
import { ruleText } from "../common/rule_texts";
import { showSnack } from "../common/snack";

export function cartTotal(order: JsonMap | null): number {
  const o = order?.data?.order ?? {};
  return safeFloat(o.balance ?? o.grand_total ?? o.sub_total);
}

// The line a tile's minus changes: for a quick item its plain line, else the item's last
// line not yet sent (a sent line's count is the store's).
function minusLineFor(order: JsonMap | null, card: ItemCard, count: number): string | null {
  if (card.quickEligible && count > 0) return findSimpleDetailIdForItem(order, card.id);
  if (count < 1) return null;
  return lastUnsentLine(order, (l) => asText(l.item_id) === card.id);
}

function lastUnsentLine(order: JsonMap | null, match: (l: JsonMap) => boolean): string | null {
  const lines = detailsOf(order);
  for (let i = lines.length - 1; i >= 0; --i) {
    const l = lines[i]!;
    if (l.submitted !== true && match(l) && asText(l.id)) return asText(l.id);
  }
  return null;
}

export function AccordionMenu({ menu, categories, order, useLan2, compact, onAdd, onQty, serviceType = "pickup" }: {
  menu: JsonMap; categories: MenuCategory[]; order: JsonMap | null; useLan2: boolean; compact: boolean;
  onAdd: (c: ItemCard, sp?: JsonMap) => void; onQty: (lineId: string, d: number) => void; serviceType?: string;
}) {
  // Every category starts closed; at most one is open.
  const [open, setOpen] = useState<string | null>(null);
  const catCounts = catCountsForDraft(order);
  const itemCounts = itemCountsForDraft(order);
  return (
    <div data-testid="menu" class="menu-list" style={{ padding: compact ? "0" : "8px" }}>
      {categories.map((c) => {
        const isOpen = open === c.id;
        const items = isOpen ? loadItemsForCategory(menu, c.id, serviceType) : [];
        const name = (useLan2 && asText(menu.menu?.[c.id]?.lan2)) || c.name;
        const count = catCounts[c.id] ?? 0;
        const bodyId = `cat-body-${c.id}`;
        return (
          <section class={`cat ${isOpen ? "open" : ""}`} key={c.id}>
            <h2 class="cat-title">
              <button class="cat-head" aria-expanded={isOpen} aria-controls={bodyId} onClick={() => setOpen(isOpen ? null : c.id)}>
                <Icon name="restaurant_menu" />
                <span class="cat-text">
                  <span class="name">{name}</span>
                  <span class="cat-sub">{c.description ? t(c.itemCount === 1 ? "guest_item_desc" : "guest_items_desc", c.itemCount, c.description)
                    : t(c.itemCount === 1 ? "guest_item_n" : "guest_items_n", c.itemCount)}</span>
                </span>
                {count > 0 && <span class="count-chip" data-testid="cat-count">{badge(count)}</span>}
                <Icon name={isOpen ? "collapse" : "expand"} />
              </button>
            </h2>
            {isOpen && (
              <div class="tiles" id={bodyId} style={{ gap: compact ? "8px" : "16px" }}>
                {items.length ? items.map((it) => {
                  const n = itemCounts[it.id] ?? 0;
                  const sizeLine = (sp: JsonMap) =>
                    lastUnsentLine(order, (l) => asText(l.item_id) === it.id && asText(l.sub_price_id) === asText(sp.id ?? ""));
                  return (
                    <Tile key={it.id} card={it} count={n} useLan2={useLan2}
                          simpleLine={minusLineFor(order, it, n)}
                          subPriceCounts={it.hasMultiPrice ? subPriceCountsForItem(order, it.id) : {}}
                          onRemoveSubPrice={(sp) => {
                            const line = sizeLine(sp);
                            if (line) onQty(line, -1);
                          }}
                          subPriceLines={(sp) => sizeLine(sp) !== null}
                          onAdd={onAdd} onQty={onQty} compact={compact} />
                  );
                }) : <div class="center muted" data-testid="no-items">{t("no_items_category")}</div>}
              </div>
            )}
          </section>
        );
      })}
    </div>
  );
}

// The tile's picture: an icon address first, then the first gallery picture, then the
// item's picture address.
export function tilePicture(card: ItemCard): string | null {
  const web = (u: string | null | undefined) => !!u && /^https?:\/\//.test(u.trim());
  if (web(card.icon)) return card.icon.trim();
  const gallery = card.gallery.map((u) => u.trim()).filter((u) => web(u));
  if (gallery.length) return gallery[0]!;
  return web(card.imageUrl) ? card.imageUrl!.trim() : null;
}

function QtyControl({ count, name, onMinus, onPlus }: { count: number; name: string; onMinus: (() => void) | null; onPlus: () => void }) {
  return (
    <div class="qty" role="group" aria-label={name}>
      <button class="btn-outlined" aria-label={t("decrease")} title={t("decrease")} disabled={!onMinus} onClick={() => onMinus?.()}>−</button>
      <span class="n" aria-live="polite">{count}</span>
      <button class="btn-outlined" aria-label={t("increase")} title={t("increase")} onClick={onPlus}>+</button>
    </div>
  );
}

export function Tile({ card, count, useLan2, simpleLine, onAdd, onQty, subPriceCounts = {}, onRemoveSubPrice, compact = false, subPriceLines }: {
  card: ItemCard; count: number; useLan2: boolean; simpleLine: string | null;
  onAdd: (c: ItemCard, sp?: JsonMap) => void; onQty: (lineId: string, d: number) => void;
  subPriceCounts?: Record<string, number>; onRemoveSubPrice?: (sp: JsonMap) => void; compact?: boolean;
  // Whether the size has a line the tile may change (one not yet sent).
  subPriceLines?: (sp: JsonMap) => boolean;
}) {
  const name = (useLan2 && card.lan2) || card.name;
  const [broken, setBroken] = useState(false);
  const picture = tilePicture(card);
  const gallery = card.gallery.map((u) => u.trim()).filter((u) => /^https?:\/\//.test(u));
  const multi = card.hasMultiPrice && card.subPrices.length > 1;
  const pic = picture && !broken
    ? <img class="pic" src={picture} alt="" loading="lazy" onError={() => setBroken(true)} />
    : <div class="pic" aria-hidden="true">{picture || !card.icon ? <Icon name="restaurant" size={28} /> : card.icon}</div>;
  return (
    <div class={`tile ${compact ? "compact" : ""}`} data-testid="tile" data-item={card.id}>
      {count === 0 && !multi && (
        // The whole card adds one for a pointer; the add button is the control itself.
        <button class="tile-tap" tabIndex={-1} aria-hidden="true" onClick={() => onAdd(card)} />
      )}
      {gallery.length ? (
        <button class="pic-btn" aria-label={t("guest_pictures_of", name)} onClick={() => void showGallery(name, gallery, () => onAdd(card))}>{pic}</button>
      ) : pic}
      <div class="info">
        <div class="title">{name}</div>
        {card.description.trim() && !compact && <div class="desc">{card.description.trim()}</div>}
        {multi ? (
          <div class="sp-rows">
            {card.subPrices.map((raw) => {
              const sp = { ...raw };
              const lan2 = asText(sp.lan2).trim();
              const size = asText(sp.size).trim();
              const label = useLan2 ? lan2 || size : size || lan2;
              const price = moneyCompact(safeFloat(sp.price));
              const text = [label, price].filter(Boolean).join("  ");
              const n = subPriceCounts[asText(sp.id ?? "")] ?? 0;
              return (
                <div class="sp-row" key={asText(sp.id)}>
                  <span class="sp-text">{text}</span>
                  {n !== 0 && onRemoveSubPrice && subPriceLines?.(raw) ? (
                    <QtyControl count={n} name={`${name} ${label}`} onMinus={() => onRemoveSubPrice({ ...raw })} onPlus={() => onAdd(card, { ...raw })} />
                  ) : (
                    <span class="add-with-count">
                      {n > 0 && <span class="tile-count">{`× ${n}`}</span>}
                      <button class="add-btn small" aria-label={t("guest_add_named", `${name} ${text}`)} title={t("guest_add_named", `${name} ${text}`)}
                              onClick={() => onAdd(card, { ...raw })}>+</button>
                    </span>
                  )}
                </div>
              );
            })}
          </div>
        ) : (
          <div class="price-row">
            <span class="price">{card.priceLabel ? ruleText(card.priceLabel) : "$0.00"}</span>
            {count > 0 && simpleLine ? (
              <QtyControl count={count} name={name} onMinus={() => onQty(simpleLine, -1)} onPlus={() => onAdd(card)} />
            ) : (
              // Only sent lines (or lines the tile may not change): the count and a plus, no
              // stepper whose minus does nothing.
              <span class="add-with-count">
                {count > 0 && <span class="tile-count" data-testid="tile-count">{`× ${count}`}</span>}
                <button class="add-btn" aria-label={t("guest_add_named", name)} title={t("guest_add_named", name)} onClick={() => onAdd(card)}>+</button>
              </span>
            )}
          </div>
        )}
      </div>
    </div>
  );
}

// The item's pictures at full width, with its add-to-cart.
function showGallery(name: string, urls: string[], onAdd: () => void): Promise<unknown> {
  if (!urls.length) return Promise.resolve(null);
  return openModal("dialog", (close) => (
    <div data-testid="gallery" style={{ maxHeight: "700px" }}>
      <h2 class="visually-hidden">{name}</h2>
      <div class="actions" style={{ marginTop: 0, justifyContent: "flex-start" }}>
        <button class="btn-filled" onClick={() => {
          try {
            onAdd();
            close(null);
          } catch (e) {
            showSnack(t("guest_failed_to_add", String((e as Error).message ?? e)), 2000);
          }
        }}><Icon name="cart" size={18} /> {t("guest_add_to_cart")}</button>
      </div>
      {urls.map((u) => <GalleryPicture key={u} url={u} />)}
    </div>
  ));
}

function GalleryPicture({ url }: { url: string }) {
  const [broken, setBroken] = useState(false);
  return broken ? <div class="center muted" style={{ height: "200px" }}><Icon name="broken_image" size={48} /></div>
    : <img src={url} alt="" style={{ width: "100%", objectFit: "cover", marginTop: "8px", borderRadius: "10px" }} onError={() => setBroken(true)} />;
}
