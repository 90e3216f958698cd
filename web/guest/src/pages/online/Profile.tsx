// The guest's profile at the store: the proven phone, name, e-mail and delivery address,
// and the past orders, each opening to its lines with "Reorder".
import { useEffect, useState } from "preact/hooks";
import { onlineApi } from "../../backend/guest_api";
import { tText } from "../../l10n/l10n";
import { orderNumber, statusBadge } from "../../order/history_rules";
import { isMap, JsonMap, lineQty, listOf, mapOf } from "../../order/types";
import { asText, money, safeFloat } from "../../util/money";
import { showSnack } from "../common/snack";


function orderDate(v: unknown): string {
  const d = new Date(asText(v));
  if (Number.isNaN(d.getTime())) return "";
  return d.toLocaleString("en-US", { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });
}

export function ProfileView({ storeId, phone, email, onReorder }: {
  storeId: string; phone: string; email: string; onReorder: (lines: JsonMap[], customer: JsonMap | null) => void;
}) {
  const [form, setForm] = useState({ name: "", email, street: "", city: "", state: "", zip: "" });
  const [orders, setOrders] = useState<JsonMap[] | null>(null);
  const [open, setOpen] = useState<number | null>(null);
  const [saving, setSaving] = useState(false);
  useEffect(() => {
    if (!phone) {
      setOrders([]);
      return;
    }
    onlineApi.profileRead(storeId, phone).then((p) => {
      if (isMap(p)) setForm((f) => ({ ...f, name: asText(p.name), email: asText(p.email) || f.email, street: asText(p.street),
                                      city: asText(p.city), state: asText(p.state), zip: asText(p.zip) }));
    }).catch(() => undefined);
    onlineApi.customerOrders(storeId, phone).then((r) => setOrders(listOf(r).filter(isMap))).catch(() => setOrders([]));
  }, [storeId, phone]);

  const save = async () => {
    setSaving(true);
    try {
      await onlineApi.profileUpsert(storeId, phone, form);
      showSnack("Profile saved", 2000, "green");
    } catch (e) {
      showSnack(`Failed to save: ${String((e as Error).message ?? e)}`, 3000, "red");
    } finally {
      setSaving(false);
    }
  };
  const field = (k: keyof typeof form, label: string) => (
    <label>{tText(label)}<input name={k} value={form[k]} onInput={(e) => setForm({ ...form, [k]: (e.target as HTMLInputElement).value })} /></label>
  );
  return (
    <div class="tip-page" style={{ maxWidth: "720px" }} data-testid="profile">
      <h2 style={{ margin: 0 }}>{tText("My Profile")}</h2>
      <h3 style={{ margin: 0 }}>{tText("Personal Info")}</h3>
      <div class="notice">📱 {phone || email}</div>
      <div class="stack">
        {field("name", "Name")}
        {field("email", "Email")}
        {field("street", "Street")}
        <div class="row2">{field("city", "City")}{field("state", "State")}{field("zip", "Zip")}</div>
        <button class="btn-filled" disabled={saving || !phone} onClick={() => void save()}>{tText(saving ? "Saving..." : "Save Profile")}</button>
      </div>
      <h3 style={{ margin: 0 }}>{tText("Order History")}</h3>
      {orders === null ? <div class="center"><div class="spinner" /></div> : orders.length === 0 ? <div class="muted">{tText("No orders yet")}</div> : (
        orders.map((o, i) => {
          const data = mapOf(o.data);
          const lines = listOf(data.data?.details).filter(isMap);
          const total = safeFloat(data.data?.order?.balance ?? data.data?.order?.grand_total ?? data.data?.order?.sub_total);
          const badge = statusBadge(o.status);
          const number = orderNumber(data);
          return (
            <div class="cat" key={i} data-testid="past-order">
              <button class="cat-head" onClick={() => setOpen(open === i ? null : i)}>
                <span class="name">{number && <b data-testid="past-order-number">{number} </b>}{orderDate(o.submitted_at)}</span>
                <span class="status-badge" data-testid="past-order-status" style={{ color: badge.colour }}>{badge.text}</span>
                <span>{`${lines.length} ${lines.length === 1 ? "item" : "items"}`}</span>
                <b>{money(total)}</b>
              </button>
              {open === i && (
                <div class="cart">
                  {lines.map((l, j) => <div key={j} class="row2"><span>{`${lineQty(l)} x ${asText(l.name)}`}</span><span style={{ textAlign: "right" }}>{money(safeFloat(l.unit_price) * lineQty(l))}</span></div>)}
                  <button class="btn-filled btn-wide" onClick={() => onReorder(lines, isMap(data.data?.customer) ? data.data.customer : null)} data-testid="reorder">{tText("Reorder")}</button>
                </div>
              )}
            </div>
          );
        })
      )}
    </div>
  );
}
