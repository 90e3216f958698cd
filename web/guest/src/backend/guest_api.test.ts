import { beforeEach, describe, expect, it, vi } from "vitest";

// The guest order service's answers as supabase-js hands them over: data, or an error
// whose context is the HTTP answer.
const { invoke, clientRpc, getSession, anonymousRpc, backend, signIn } = vi.hoisted(() => {
  const invoke = vi.fn();
  const clientRpc = vi.fn();
  const getSession = vi.fn();
  const signIn = { held: false };
  return {
    invoke, clientRpc, getSession, signIn, anonymousRpc: vi.fn(),
    backend: vi.fn(async () => ({ functions: { invoke }, rpc: clientRpc, auth: { getSession } })),
  };
});
vi.mock("./client", () => ({ backend, anonymousRpc, signedInHere: () => signIn.held }));

import { BackendError, guestApi, guestAuth, OfflineError } from "./guest_api";

function refused(status: number, body: unknown) {
  const error = Object.assign(new Error("Edge Function returned a non-2xx status code"), {
    name: "FunctionsHttpError",
    context: new Response(JSON.stringify(body), { status }),
  });
  return { data: null, error };
}

const order = { uuid: "o-1", store_id: "s-1", table_id: "T1", status: "submitted", data: { customer: { phone: "555" } } };

describe("the guest order service", () => {
  beforeEach(() => invoke.mockReset());

  it("sends a submit and a quote to their functions with the old procedure's arguments", async () => {
    invoke.mockResolvedValue({ data: { uuid: "o-1", amount_due: "9.00" }, error: null });
    expect(await guestApi.submitOnlineOrder(order, "tok")).toEqual({ uuid: "o-1", amount_due: "9.00" });
    await guestApi.quoteOnlineOrder(order, "");
    expect(invoke.mock.calls.map((c) => c[0])).toEqual(["guest-order", "guest-order-quote"]);
    const sent = invoke.mock.calls[0]![1].body;
    expect(sent).toMatchObject({ p_uuid: "o-1", p_store_id: "s-1", p_table_id: "T1", p_status: "submitted", p_table_token: "tok" });
    expect(invoke.mock.calls[1]![1].body).not.toHaveProperty("p_table_token");
  });

  it.each([
    ["a refusal's own text, which the pages read", refused(400, { code: "P0001", message: "a price changed: please review your cart" }), "a price changed: please review your cart"],
    ["a function's error text", refused(403, { error: "a payment record is not accepted from a guest" }), "a payment record is not accepted from a guest"],
    ["a deployment without the function", refused(404, { code: "NOT_FOUND", message: "Requested function was not found" }), "Requested function was not found"],
  ])("a submit refused: %s", async (_what, answer, text) => {
    invoke.mockResolvedValue(answer);
    const thrown = await guestApi.submitOnlineOrder(order, "").catch((e: unknown) => e);
    expect(thrown).toBeInstanceOf(BackendError);
    expect((thrown as Error).message).toBe(text);
  });

  it("a quote is none from a deployment without the function, and refused otherwise", async () => {
    invoke.mockResolvedValue(refused(404, { code: "NOT_FOUND", message: "Requested function was not found" }));
    expect(await guestApi.quoteOnlineOrder(order, "")).toBeNull();
    invoke.mockResolvedValue(refused(401, { code: "42501", message: "the store does not take guest orders" }));
    await expect(guestApi.quoteOnlineOrder(order, "")).rejects.toThrow("the store does not take guest orders");
  });

  it("an answer that never came back is offline", async () => {
    invoke.mockResolvedValue({ data: null, error: Object.assign(new Error("Failed to send a request to the Edge Function"), { name: "FunctionsFetchError" }) });
    await expect(guestApi.submitOnlineOrder(order, "")).rejects.toBeInstanceOf(OfflineError);
  });
});

describe("a procedure call", () => {
  beforeEach(() => {
    for (const f of [clientRpc, anonymousRpc, backend, getSession]) f.mockClear();
    signIn.held = false;
  });

  it("without a sign-in goes out as the anonymous caller, without the client", async () => {
    anonymousRpc.mockResolvedValue({ data: { settings: { store_name: "Demo" } }, error: null });
    expect(await guestApi.onlineSettings("s-1")).toEqual({ settings: { store_name: "Demo" } });
    expect(anonymousRpc).toHaveBeenCalledWith("get_online_settings", { p_store_id: "s-1" });
    expect(await guestAuth.phoneOrEmail()).toBeNull();
    expect(backend).not.toHaveBeenCalled();
  });

  it("with a sign-in goes through the client, which sends the guest's own session", async () => {
    signIn.held = true;
    clientRpc.mockResolvedValue({ data: "submitted", error: null });
    expect(await guestApi.tipPaymentStatus("p-1")).toBe("submitted");
    expect(clientRpc).toHaveBeenCalledWith("get_tip_payment_status", { p_payment_id: "p-1" });
    expect(anonymousRpc).not.toHaveBeenCalled();
  });

  it.each([
    ["a refusal is the backend's reason", { message: "the store does not take guest orders", code: "P0001" }, BackendError, "the store does not take guest orders"],
    ["a request that never arrived is offline", { message: "Failed to fetch", name: "FetchError" }, OfflineError, "Failed to fetch"],
  ])("%s", async (_what, error, kind, text) => {
    anonymousRpc.mockResolvedValue({ data: null, error });
    const thrown = await guestApi.orderForTip("s-1", "o-1").catch((e: unknown) => e);
    expect(thrown).toBeInstanceOf(kind);
    expect((thrown as Error).message).toBe(text);
  });
});
