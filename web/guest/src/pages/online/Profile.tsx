// The guest's profile at the store: the proven phone, name, e-mail and delivery address,
// and the past orders, each opening to its lines with "Reorder".
import { useEffect, useRef, useState } from "preact/hooks";
import { onlineApi } from "../../backend/guest_api";
import { t } from "../../l10n/l10n";
import { orderNumber } from "../../order/history_rules";
import { isMap, JsonMap, lineQty, listOf, mapOf } from "../../order/types";
import { asText, money, safeFloat } from "../../util/money";
import { showSnack } from "../common/snack";
import { useWidth } from "../common/hooks";
import { profileDate } from "./online_format";
import { OIcon } from "./online_icons";
import { pageTokens, statusColour } from "./online_theme";
import { statusText } from "../common/reason_texts";

type Field = "name" | "email" | "street" | "city" | "state" | "zip";
const labels: Record<Field, string> = {
  name: "customer_name", email: "email_label", street: "customer_street", city: "customer_city", state: "customer_state", zip: "customer_zip",
};
const autocomplete: Record<Field, string> = {
  name: "name", email: "email", street: "address-line1", city: "address-level2", state: "address-level1", zip: "postal-code",
};

export function ProfileView({ storeId, phone, email, onReorder }: {
  storeId: string; phone: string; email: string; onReorder: (lines: JsonMap[], customer: JsonMap | null) => void;
}) {
  const [form, setForm] = useState<Record<Field, string>>({ name: "", email: "", street: "", city: "", state: "", zip: "" });
  const [loadingProfile, setLoadingProfile] = useState(true);
  const [orders, setOrders] = useState<JsonMap[] | null>(null);
  const [open, setOpen] = useState<number | null>(null);
  const [saving, setSaving] = useState(false);
  const alive = useRef(true);
  const wide = useWidth() >= 700;
  useEffect(() => () => void (alive.current = false), []);
  useEffect(() => {
    if (!phone) {
      setForm((f) => ({ ...f, email }));
      setLoadingProfile(false);
      setOrders([]);
      return;
    }
    onlineApi.profileRead(storeId, phone).then((p) => {
      if (!alive.current) return;
      if (isMap(p)) {
        setForm({ name: asText(p.name), email: asText(p.email) || email, street: asText(p.street), city: asText(p.city),
                  state: asText(p.state), zip: asText(p.zip) });
      } else {
        setForm((f) => ({ ...f, email }));
      }
    }).catch(() => undefined).finally(() => alive.current && setLoadingProfile(false));
    onlineApi.customerOrders(storeId, phone).then((r) => alive.current && setOrders(Array.isArray(r) ? r.filter(isMap) : []))
      .catch(() => alive.current && setOrders([]));
  }, [storeId, phone]);

  const save = async () => {
    if (saving) return;
    setSaving(true);
    try {
      await onlineApi.profileUpsert(storeId, phone, Object.fromEntries(Object.entries(form).map(([k, v]) => [k, v.trim()])) as Record<Field, string>);
      if (alive.current) showSnack(t("online_profile_saved"), 4000, "green");
    } catch (e) {
      if (alive.current) showSnack(t("online_failed_to_save", String((e as Error).message ?? e)), 3000, "red");
    } finally {
      if (alive.current) setSaving(false);
    }
  };
  const field = (k: Field, grow = 1) => (
    <label class="online-field" style={{ flex: grow }}>{t(labels[k])}
      <input name={k} value={form[k]} autoComplete={autocomplete[k]} inputMode={k === "email" ? "email" : k === "zip" ? "numeric" : undefined}
             onInput={(e) => setForm({ ...form, [k]: (e.target as HTMLInputElement).value })} />
    </label>
  );
  // The page's colours, read once for every status badge of this draw.
  const colours = pageTokens();
  return (
    <main class="tip-page online-profile" data-testid="profile">
      <h1 class="online-page-title">{t("online_my_profile")}</h1>
      {loadingProfile ? <div class="center"><div class="spinner" role="status" aria-label={t("online_loading")} /></div> : (
        <>
          <div class="notice online-service-row"><OIcon name="phone" size={18} /><b>{phone || email}</b></div>
          <h2 class="online-h">{t("online_personal_info")}</h2>
          <div class={wide ? "row2" : "stack"}>{field("name")}{field("email")}</div>
          <h2 class="online-h">{t("online_address")}</h2>
          <div class="stack">
            {field("street")}
            <div class="online-row">{field("city", 3)}{field("state", 1)}{field("zip", 2)}</div>
            <button class="btn-filled btn-wide" disabled={saving || !phone} onClick={() => void save()}>
              {saving ? <span class="spinner small" /> : <OIcon name="save" size={18} />}{t(saving ? "online_saving" : "online_save_profile")}
            </button>
          </div>
          <hr class="online-divider" />
          <h2 class="online-h">{t("online_order_history")}</h2>
          {orders === null ? <div class="center"><div class="spinner" role="status" aria-label={t("online_loading")} /></div>
            : orders.length === 0 ? <div class="muted" style={{ textAlign: "center" }}>{t("online_no_orders")}</div> : (
            orders.map((o, i) => {
              const data = mapOf(o.data);
              const lines = listOf(data.data?.details).filter(isMap);
              const sums = mapOf(data.data?.order);
              const total = safeFloat(sums.balance ?? sums.grand_total ?? sums.sub_total);
              const status = asText(o.status) || "unknown";
              const number = orderNumber(data);
              const isOpen = open === i;
              return (
                <div class="cat" key={i} data-testid="past-order">
                  <button class="cat-head online-order-head" aria-expanded={isOpen} onClick={() => setOpen(isOpen ? null : i)}>
                    <span class="online-order-line">
                      <span class="muted online-small">{number && <b data-testid="past-order-number">{number} </b>}{profileDate(o.submitted_at)}</span>
                      <span class="status-badge" data-testid="past-order-status" style={{ color: statusColour(status, colours) }}>{statusText(status).toUpperCase()}</span>
                    </span>
                    <span class="online-order-line">
                      <span>{t(lines.length === 1 ? "online_n_item" : "online_n_items_lower", lines.length)}</span>
                      <b>{money(total)}</b>
                    </span>
                  </button>
                  {isOpen && (
                    <div class="cart">
                      {lines.map((l, j) => {
                        const mods = listOf(l.subs).filter(isMap).map((m) => asText(m.name)).filter(Boolean);
                        return (
                          <div key={j}>
                            <div class="online-order-line">
                              <span><span class="muted online-small">{`${lineQty(l)} x `}</span>{asText(l.name)}</span>
                              <span>{money(safeFloat(l.unit_price) * lineQty(l))}</span>
                            </div>
                            {mods.length > 0 && <div class="online-small online-indent">{mods.join(", ")}</div>}
                          </div>
                        );
                      })}
                      {lines.length > 0 && (
                        <button class="btn-filled btn-wide" onClick={() => onReorder(lines.map((l) => ({ ...l })), isMap(data.data?.customer) ? data.data.customer : null)}
                                data-testid="reorder"><OIcon name="replay" size={18} />{t("online_reorder")}</button>
                      )}
                    </div>
                  )}
                </div>
              );
            })
          )}
        </>
      )}
    </main>
  );
}
