// An order holding an approved charge the backend has not taken yet is placed with that
// charge: right after the charge, and again whenever its page opens or the phone comes
// back online, with growing waits while the connection is gone. It is never charged again.
import { guestApi, isOffline } from "../../backend/guest_api";
import { t } from "../../l10n/l10n";
import type { GuestOrderSession } from "../../order/session";
import { isMap, listOf } from "../../order/types";
import { asText } from "../../util/money";
import { offlineNotice } from "./offline";
import { showSnack } from "./snack";

// The backend's refusals after which the order cannot be placed as it stands: the page
// reports the charge, so the store refunds it.
const unplaceable = ["the order is closed", "the store is not taking orders now"];
// The charge was reported unplaced already (by this page or the backend's sweep): the
// store was told and refunds it.
export const reportedUnplacedReason = "this payment was reported unplaced: the store will refund it";

export interface HeldChargePlacing {
  session: GuestOrderSession;
  // Places (or sends again) the order holding the approved charge; throws the refusal.
  place: () => Promise<void>;
  // False once the page that started the placing has gone.
  alive: () => boolean;
  // Waits between attempts after a lost connection (tests shorten them).
  backoffMs?: number[];
}

export type HeldChargeResult = "placed" | "stopped" | "unplaced";

export const defaultBackoffMs = [1000, 2000, 4000, 8000, 15000, 30000];

function reasonOf(e: unknown): string {
  return String((e as Error)?.message ?? e);
}

async function reportUnplaced(session: GuestOrderSession): Promise<void> {
  const o = session.currentOrder();
  const approved = listOf(o?.data?.pay).filter((x) => isMap(x) && String(x.status).toUpperCase() === "APPROVED" && x.gateway === "magensa");
  for (const p of approved) await guestApi.reportChargeUnplaced(asText(p.id), asText(o?.uuid)).catch(() => false);
}

// Places the current order with its held charge. An order the store can no longer take
// goes to the guest's history with its approval, and the page says the store refunds it.
export async function placeHeldCharge(plan: HeldChargePlacing): Promise<HeldChargeResult> {
  const waits = plan.backoffMs ?? defaultBackoffMs;
  for (let attempt = 0; ; ++attempt) {
    const uuid = asText(plan.session.currentOrder()?.uuid);
    try {
      await plan.place();
      plan.session.setUnplacedCharge(uuid, null);
      return "placed";
    } catch (e) {
      const reason = reasonOf(e);
      if (unplaceable.includes(reason) || reason === reportedUnplacedReason) {
        if (reason !== reportedUnplacedReason) await reportUnplaced(plan.session);
        plan.session.setUnplacedCharge(uuid, null);
        plan.session.clearCurrentOrder();
        showSnack(t(reason === reportedUnplacedReason ? "guest_payment_will_be_refunded" : "guest_order_closed_refund"), 6000, "red");
        return "unplaced";
      }
      if (!isOffline(e)) throw e;
      if (attempt === 0) showSnack(offlineNotice(), 4000, "red");
      if (!plan.alive() || attempt >= waits.length) return "stopped";
      await new Promise((r) => setTimeout(r, waits[attempt]));
      if (!plan.alive()) return "stopped";
    }
  }
}

// One placing at a time per order: the page's opening, an `online` event and the pay
// button may all ask at once.
const running = new Map<string, Promise<HeldChargeResult>>();

// The current order's held charge placed, if it holds one; null when it holds none.
export function placeHeldChargeOnce(plan: HeldChargePlacing): Promise<HeldChargeResult> | null {
  const uuid = asText(plan.session.currentOrder()?.uuid);
  if (!uuid || !plan.session.hasUnplacedCharge(uuid)) return null;
  const held = running.get(uuid);
  if (held) return held;
  const run = placeHeldCharge(plan).finally(() => running.delete(uuid));
  running.set(uuid, run);
  return run;
}
