// The item editor: pictures, sizes and the modifier groups of one cart line. Every tap
// is written to the order at once; OK checks the groups' minimums.
import { useMemo, useRef, useState } from "preact/hooks";
import { Icon } from "../common/icons";
import { t } from "../../l10n/l10n";
import { displayName } from "../../order/menu_data";
import { extractPopupGroups, groupHint, loadSelections, modifierPriceLabel } from "../../order/editor_rules";
import { EditorTaps } from "../../order/editor_taps";
import { findLine, setDetailSubPrice } from "../../order/order_edits";
import type { GuestOrderSession } from "../../order/session";
import { isMap, JsonMap, listOf } from "../../order/types";
import { asText } from "../../util/money";
import { useNotifier } from "../common/hooks";
import { showSnack } from "../common/snack";
import { ruleText } from "../common/rule_texts";
import { sizeChipText } from "./cart_lines";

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
  // The chips show the line as the order holds it (redrawn on every change of the order).
  const selections = loadSelections(line);
  const [subPriceId, setSubPriceId] = useState<string | null>(() => (line.sub_price_id ? asText(line.sub_price_id) : null));
  const menu = session.ctx.menu;
  const item = isMap(menu?.menu?.[asText(line.item_id)]) ? menu!.menu[asText(line.item_id)] : {};
  const groups = extractPopupGroups(menu, listOf(line.mod_groups).map(asText), useLan2).filter((g) => !g.hide);
  const title = (useLan2 && asText(line.lan2)) || asText(line.name) || t("guest_customize");
  const subPrices = line.has_sub_prices === true ? listOf(line.sub_prices).filter(isMap) : [];
  const pictures = galleryOf(line, item);
  const description = asText(line.description ?? item.description).trim();
  const priceLabel = asText(line.price_label);

  const taps = useMemo(() => new EditorTaps(session, lineId), [session, lineId]);
  const tap = async (gi: number, mi: number) => {
    const g = groups[gi]!;
    const message = await taps.tap(g, g.items[mi]!);
    if (message) showSnack(ruleText(message), 2000);
  };
  const choose = async (sp: JsonMap) => {
    if (!asText(sp.id)) return;
    await session.edit((o) => setDetailSubPrice(o, lineId, sp));
    setSubPriceId(asText(sp.id));
  };
  // A chip tapped just before OK counts: OK asks once the taps before it are on the line.
  const checking = useRef(false);
  const ok = async () => {
    if (checking.current) return;
    checking.current = true;
    try {
      const msg = await taps.check(groups);
      if (msg) showSnack(ruleText(msg), 2000, "orange");
      else onDone();
    } finally {
      checking.current = false;
    }
  };

  return (
    <div data-testid="item-editor">
      <div class="editor-head">
        <h2>{title}</h2>
        <button class="btn-text" onClick={onDone}>{t("dialog_cancel")}</button>
        <button class="btn-filled" onClick={() => void ok()}>{t("guest_ok")}</button>
      </div>
      <div class="editor-body">
        {pictures.map((u) => <EditorPicture key={u} url={u} />)}
        {description && <p class="muted">{description}</p>}
        {priceLabel && <p class="price-label"><b>{ruleText(priceLabel)}</b></p>}
        {(description || priceLabel) && <hr class="divider" />}
        {subPrices.length >= 2 && (
          <div class="group">
            <h3 id="editor-size-head">{t("guest_size_option")}</h3>
            <div class="chips" role="group" aria-labelledby="editor-size-head">
              {subPrices.map((sp) => {
                const on = asText(sp.id) === subPriceId;
                return (
                  <button key={asText(sp.id)} class={`chip ${on ? "on" : ""}`} aria-pressed={on} onClick={() => { if (!on) void choose(sp); }}>
                    {sizeChipText(line, sp, useLan2)}
                  </button>
                );
              })}
            </div>
          </div>
        )}
        {groups.map((g, gi) => (
          <div class="group" key={g.id} data-group={g.name}>
            <h3 id={`editor-group-${gi}`}>{g.name} <span class="hint">{ruleText(groupHint(g))}</span></h3>
            <div class="chips" role="group" aria-labelledby={`editor-group-${gi}`}>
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

function EditorPicture({ url }: { url: string }) {
  const [broken, setBroken] = useState(false);
  return broken ? <div class="center muted pic-broken"><Icon name="broken_image" size={48} /></div>
    : <img src={url} alt="" loading="lazy" onError={() => setBroken(true)} />;
}
