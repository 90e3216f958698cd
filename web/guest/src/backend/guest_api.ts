// Every backend call of the guest pages. The site calls only what an anonymous caller
// or the guest's own session may call.
import { anonymousRpc, backend, signedInHere } from "./client";
import { settingsArgs, tableArgs, withValue } from "../first_reads";
import type { JsonMap } from "../order/types";

export class BackendError extends Error {}
// The request never reached the backend, or its answer never came back.
export class OfflineError extends BackendError {}

const offlineText = /Failed to fetch|NetworkError|Load failed|fetch failed|Failed to send a request/i;

export function isOffline(e: unknown): boolean {
  return e instanceof OfflineError || (e instanceof TypeError && offlineText.test(e.message));
}

function fail(error: { message?: string; name?: string; status?: number } | null | undefined, fallback: string): never {
  const text = error?.message || fallback;
  // The sign-in's client says a request that got no answer with the status 0.
  const unanswered = error?.name === "AuthRetryableFetchError" && error.status === 0;
  if (error?.name === "FunctionsFetchError" || unanswered || offlineText.test(text)) throw new OfflineError(text);
  throw new BackendError(text);
}

// Every guest procedure lives in the backend's exposed schema "app_public". A guest
// without a sign-in calls as the anonymous caller, which is what the client would send.
async function rpc<T>(name: string, args: JsonMap): Promise<T> {
  const { data, error } = signedInHere() ? await (await backend()).rpc(name, args) : await anonymousRpc(name, args);
  if (error) fail(error, `${name} failed`);
  return data as T;
}

// The backend's refusals after which the page reads the menu again.
export const menuChangedReasons = ["an item is no longer on the menu", "a price changed: please review your cart"];

export interface FunctionReply {
  status: number;
  data: JsonMap | null;
}

// A function's reply with its status; statuses outside 200-299 come back as a reply
// too, so the page can show the function's own "error" text.
async function invoke(name: string, body: JsonMap): Promise<FunctionReply> {
  const { data, error } = await (await backend()).functions.invoke(name, { body });
  if (!error) return { status: 200, data: (data as JsonMap) ?? null };
  const ctx = (error as { context?: Response }).context;
  if (ctx && typeof ctx.status === "number") {
    let parsed: JsonMap | null = null;
    try {
      parsed = (await ctx.json()) as JsonMap;
    } catch {
      parsed = null;
    }
    return { status: ctx.status, data: parsed };
  }
  fail(error, `${name} failed`);
}

function asErrorText(data: unknown): string {
  if (!data || typeof data !== "object") return "";
  const d = data as JsonMap;
  return typeof d.error === "string" ? d.error : typeof d.message === "string" ? d.message : "";
}

// A call of the guest order service: its reply, or its refusal's own text thrown (the
// pages read some refusals); with `optional`, null from a deployment without the function.
async function guestOrder(name: string, args: JsonMap, optional = false): Promise<JsonMap | null> {
  const reply = await invoke(name, args);
  if (reply.status >= 200 && reply.status < 300) return reply.data;
  if (optional && reply.status === 404 && reply.data?.code === "NOT_FOUND") return null;
  throw new BackendError(asErrorText(reply.data) || `${name} failed`);
}

// The arguments of a submit, which a quote takes too.
function submitArgs(order: JsonMap, tableToken: string, orderSecret = ""): JsonMap {
  return {
    p_uuid: order.uuid, p_store_id: order.store_id, p_table_id: order.table_id ?? null, p_status: order.status,
    p_data: order, p_customer_phone: order?.data?.customer?.phone ?? null,
    p_customer_name: order?.data?.customer?.name ?? null, p_submitted_at: order.submitted_at ?? null,
    ...withValue("p_table_token", tableToken),
    // An order placed without a sign-in takes later rounds from the holder of its secret.
    ...withValue("p_order_secret", orderSecret),
  };
}

export const guestApi = {
  onlineSettings: (storeId: string) => rpc<JsonMap | null>("get_online_settings", settingsArgs(storeId)),
  orderForTable: (storeId: string, tableId: string, cutoff: string, tableToken: string) =>
    rpc<JsonMap | null>("get_online_order_for_table", tableArgs(storeId, tableId, cutoff, tableToken)),
  // The guest order service ("guest-order"), at the functions' address. The reply:
  // {uuid, status, grand_total, amount_due, order_secret}.
  submitOnlineOrder: (order: JsonMap, tableToken: string, orderSecret = "") =>
    guestOrder("guest-order", submitArgs(order, tableToken, orderSecret)),
  // The backend's figures of the order as a submit would store them; nothing is stored.
  // Null from a backend that does not quote.
  quoteOnlineOrder: (order: JsonMap, tableToken: string, orderSecret = "") =>
    guestOrder("guest-order-quote", submitArgs(order, tableToken, orderSecret), true),
  orderStatus: async (uuid: string, tableToken: string, orderSecret: string): Promise<string | null> => {
    const client = await backend();
    const { data, error } = await client.rpc("get_online_order_status", {
      p_uuid: uuid, p_table_token: tableToken || null, p_order_secret: orderSecret || null,
    });
    if (!error) return data === null || data === undefined ? null : String(data);
    // A backend from before the status procedure lets guests read the status column.
    if ((error as { code?: string }).code !== "PGRST202") fail(error, "status query failed");
    const old = await client.from("online_order_tb").select("status").eq("uuid", uuid).limit(1);
    if (old.error) fail(old.error, "status query failed");
    return old.data && old.data.length ? String(old.data[0]!.status) : null;
  },
  paymentStatus: (uuid: string, paymentId: string, orderSecret: string, tableToken = "") =>
    rpc<JsonMap | string | null>("get_online_order_payment_status", {
      p_uuid: uuid, p_payment_id: paymentId, ...withValue("p_order_secret", orderSecret),
      ...withValue("p_table_token", tableToken),
    }),
  // An approved charge whose order the store had closed: the store is told, to refund it.
  reportChargeUnplaced: (paymentId: string, orderUuid: string) =>
    rpc<boolean>("report_guest_charge_unplaced", { p_payment_id: paymentId, p_order_uuid: orderUuid }),
  gatewayInfo: (storeId: string) => rpc<JsonMap | null>("get_payment_gateway_info", { p_store_id: storeId } ),
  orderForTip: (storeId: string, orderId: string) =>
    rpc<JsonMap | null>("get_order_for_tip", { p_store_id: storeId, p_order_id: orderId } ),
  tipPaymentStatus: (paymentId: string) => rpc<string | null>("get_tip_payment_status", { p_payment_id: paymentId } ),
  codepayCheckout: (body: JsonMap) => invoke("codepay-checkout", body),
  magensaCheckout: (body: JsonMap) => invoke("magensa-checkout", body),
  tipCheckout: (body: JsonMap) => invoke("tip-checkout", body),
};

export const guestAuth = {
  async phoneOrEmail(): Promise<{ phone: string; email: string } | null> {
    // No sign-in kept here: nothing for the client to find.
    if (!signedInHere()) return null;
    const { data } = await (await backend()).auth.getSession();
    const user = data.session?.user;
    if (!user) return null;
    const metaPhone = (user.user_metadata as JsonMap | undefined)?.phone;
    return { phone: user.phone || (typeof metaPhone === "string" ? metaPhone : ""), email: user.email ?? "" };
  },
  async sendCode(method: "email" | "phone", contact: string): Promise<void> {
    const { error } = await (await backend()).auth.signInWithOtp(method === "email" ? { email: contact } : { phone: contact });
    if (error) fail(error, "Could not send the code");
  },
  async verify(method: "email" | "phone", contact: string, token: string): Promise<void> {
    const { error } = await (await backend()).auth.verifyOtp(
      method === "email" ? { email: contact, token, type: "email" } : { phone: contact, token, type: "sms" },
    );
    if (error) fail(error, "Could not verify the code");
  },
  async signOut(): Promise<void> {
    await (await backend()).auth.signOut();
  },
};

export const onlineApi = {
  profileRead: (storeId: string, phone: string) => rpc<JsonMap | null>("customer_profile_read", { p_store_id: storeId, p_phone: phone }),
  profileUpsert: (storeId: string, phone: string, p: { name: string; email: string; street: string; city: string; state: string; zip: string }) =>
    rpc<null>("customer_profile_upsert", { p_store_id: storeId, p_phone: phone, p_name: p.name, p_email: p.email,
                                           p_street: p.street, p_city: p.city, p_state: p.state, p_zip: p.zip }),
  customerOrders: (storeId: string, phone: string) =>
    rpc<JsonMap[] | null>("get_customer_orders", { p_store_id: storeId, p_customer_phone: phone }),
  orderDailySeq: (uuid: string, orderSecret: string) =>
    rpc<number | null>("get_online_order_daily_seq", { p_uuid: uuid, ...withValue("p_order_secret", orderSecret) }),
  // Every call names the store, so a guest without a sign-in is let in for a store that
  // publishes guest ordering; a refusal throws with the function's own reason.
  places: async (storeId: string, body: JsonMap): Promise<JsonMap | JsonMap[] | null> => {
    const r = await invoke("google-places-proxy", { ...body, store_id: storeId });
    if (r.status < 200 || r.status >= 300) throw new BackendError(asErrorText(r.data) || `places failed (${r.status})`);
    return r.data;
  },
};
