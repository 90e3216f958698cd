// The item editor: pictures, sizes and the modifier groups of one cart line. Every tap
// is written to the order at once; OK checks the groups' minimums.
import { useState } from "preact/hooks";
import { tText } from "../../l10n/l10n";
import { displayName } from "../../order/menu_data";
import { checkGroupRequirements, extractPopupGroups, groupHint, loadSelections, modifierPriceLabel, Selections, toggleModifier } from "../../order/editor_rules";
import { findLine, genFullName, setDetailSubPrice } from "../../order/order_edits";
import type { GuestOrderSession } from "../../order/session";
import { isMap, JsonMap, listOf } from "../../order/types";
import { asText, moneyCompact, safeFloat } from "../../util/money";
import { useNotifier } from "../common/hooks";
import { showSnack } from "../common/snack";

function galleryOf(line: JsonMap, item: JsonMap): string[] {
  const web = (u: unknown) => /^https?:\/\//.test(asText(u).trim());
  const g = listOf(item.gallery).map((u) => asText(u).trim()).filter((u) => u && web(u));
  if (listOf(item.gallery).length) return g;
  for (const u of [line.image_url, item.icon]) if (web(u)) return [asText(u).trim()];
  return [];
}

export function ItemEditor({ session, lineId, useLan2, onDone }: { session: GuestOrderSession; lineId: string; useLan2: boolean; onDone: () => void }) {
  useNotifier(session);
  const order = session.currentOrder();
  const line = (order && findLine(order, lineId)) ?? {};
  const [selections, setSelections] = useState<Selections>(() => loadSelections(line));
  const [subPriceId, setSubPriceId] = useState<string | null>(() => (line.sub_price_id ? asText(line.sub_price_id) : null));
  const menu = session.ctx.menu;
  const item = isMap(menu?.menu?.[asText(line.item_id)]) ? menu!.menu[asText(line.item_id)] : {};
  const groups = extractPopupGroups(menu, listOf(line.mod_groups).map(asText), useLan2).filter((g) => !g.hide);
  const title = (useLan2 && asText(line.lan2)) || asText(line.name) || "Customize";
  const subPrices = line.has_sub_prices === true ? listOf(line.sub_prices).filter(isMap) : [];
  const pictures = galleryOf(line, item);
  const description = asText(item.description).trim();

  const tap = async (gi: number, mi: number) => {
    const g = groups[gi]!;
    let message: string | null = null;
    let next = selections;
    await session.edit((o) => {
      const r = toggleModifier(o, lineId, selections, g, g.items[mi]!, new Date());
      message = r.message;
      next = r.selections;
    });
    if (message) showSnack(message, 2000);
    else setSelections(next);
  };
  const choose = async (sp: JsonMap) => {
    if (!asText(sp.id)) return;
    await session.edit((o) => setDetailSubPrice(o, lineId, sp));
    setSubPriceId(asText(sp.id));
  };
  const ok = () => {
    const msg = checkGroupRequirements(groups, selections);
    if (msg) showSnack(msg, 2000, "orange");
    else onDone();
  };

  return (
    <div data-testid="item-editor">
      <div class="editor-head">
        <h2>{tText(title)}</h2>
        <button class="btn-text" onClick={onDone}>{tText("Cancel")}</button>
        <button class="btn-filled" onClick={ok}>{tText("OK")}</button>
      </div>
      <div class="editor-body">
        {pictures.map((u) => <img key={u} src={u} alt="" loading="lazy" />)}
        {description && <p class="muted">{description}</p>}
        {subPrices.length >= 2 && (
          <div class="group">
            <h3>{tText("Size / Option")}</h3>
            <div class="chips">
              {subPrices.map((sp) => {
                const [n, l] = genFullName(line.base_name, line.base_lan2, sp);
                const price = sp.price !== undefined && sp.price !== null ? ` ${moneyCompact(safeFloat(sp.price))}` : "";
                return (
                  <button key={asText(sp.id)} class={`chip ${asText(sp.id) === subPriceId ? "on" : ""}`} onClick={() => void choose(sp)}>
                    {(useLan2 ? l : n).trim() + price}
                  </button>
                );
              })}
            </div>
          </div>
        )}
        {groups.map((g, gi) => (
          <div class="group" key={g.id} data-group={g.name}>
            <h3>{g.name} <span class="hint">{tText(groupHint(g))}</span></h3>
            <div class="chips">
              {g.items.map((m, mi) => {
                const count = selections[m.id] ?? 0;
                const price = modifierPriceLabel(m.node);
                return (
                  <button key={m.id} class={`chip ${count > 0 ? "on" : ""}`} aria-pressed={count > 0} onClick={() => void tap(gi, mi)}>
                    {displayName(m.node, useLan2) || m.name}{price ? ` ${price}` : ""}{count > 1 ? ` (${count})` : ""}
                  </button>
                );
              })}
            </div>
          </div>
        ))}
      </div>
    </div>
  );
}
