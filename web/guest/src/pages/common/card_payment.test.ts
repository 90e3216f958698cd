// The card payment against the backend's answers: one charge per attempt whatever is lost,
// an approved order only placed again, and an order the store no longer takes reported.
import { beforeEach, describe, expect, it, vi } from "vitest";

type Answer = { status: number; data: Record<string, unknown> | null } | "lost";
const charges: Record<string, unknown>[] = [];
let answers: Answer[] = [];
const reported: string[] = [];
let confirmAnswer = true;
const confirmed: number[] = [];
const snacks: string[] = [];

vi.mock("../../backend/guest_api", () => {
  class BackendError extends Error {}
  class OfflineError extends BackendError {}
  return {
    BackendError, OfflineError,
    isOffline: (e: unknown) => e instanceof OfflineError,
    guestApi: {
      magensaCheckout: async (body: Record<string, unknown>) => {
        charges.push(body);
        const a = answers.shift() ?? { status: 200, data: { success: true, approved: true, customer_transaction_id: body.payment_id } };
        if (a === "lost") throw new OfflineError("Failed to fetch");
        return a;
      },
      reportChargeUnplaced: async (paymentId: string) => void reported.push(paymentId),
      quoteOnlineOrder: async () => null,
    },
  };
});
vi.mock("./snack", () => ({ showSnack: (text: string) => void snacks.push(text) }));
vi.mock("./payments", async () => {
  const real = await vi.importActual<typeof import("./payments")>("./payments");
  return { ...real, confirmNewTotal: async (due: number) => (confirmed.push(due), confirmAnswer) };
});

const { Box, memoryStorage } = await import("../../util/box");
const { GuestOrderSession } = await import("../../order/session");
const { StoreContext } = await import("../../order/store_context");
const { insertFromMenu } = await import("../../order/order_edits");
const { OfflineError, BackendError } = await import("../../backend/guest_api");
const { payByCard } = await import("./card_payment");

const menu = { menu: { POS: { subs: ["g"] }, g: { subs: ["c"] }, c: { subs: ["cola"] }, cola: { name: "Cola", prices: { unit_price: { price: "2.75" } } } } };
const card = { card_number: "4111111111111111", expiration: "1230", cvv: "123", card_holder_name: "G" };

async function setup() {
  const box = new Box("store_s1_public", memoryStorage());
  box.put("online_settings", { settings: {}, menu: { data: menu }, order_template: { data: { order: {}, details: [] } } });
  const s = new GuestOrderSession("s1", box, new StoreContext("s1", box));
  s.load();
  await s.ensureDraft("T1");
  await s.edit((o) => insertFromMenu(o, menu, "c", "cola", 1, "dinein", new Date()));
  return s;
}

// Places the order unless told to fail with one of the backend's refusals.
function placer(failures: Error[]) {
  const placed: number[] = [];
  return { placed, place: async () => {
    const f = failures.shift();
    if (f) throw f;
    placed.push(1);
  } };
}

function plan(s: InstanceType<typeof GuestOrderSession>, place: () => Promise<void>, amount = 2.98) {
  return { session: s, storeId: "s1", amount, ready: async () => true, card: async () => card, place, alive: () => true, backoffMs: [1, 1, 1] };
}

describe("a card payment", () => {
  beforeEach(() => {
    charges.length = 0;
    answers = [];
    reported.length = 0;
    confirmAnswer = true;
    confirmed.length = 0;
    snacks.length = 0;
  });

  it("a lost reply: the next tap asks for the same charge, and it is recorded once", async () => {
    const s = await setup();
    const p = placer([]);
    answers = ["lost", { status: 409, data: { success: false, error: "this payment was already charged" } }];
    expect(await payByCard(plan(s, p.place))).toBe("stopped");
    expect(snacks).toContain("No connection: we'll send your order when you're back online");
    expect(await payByCard(plan(s, p.place))).toBe("placed");
    expect(charges.map((c) => c.payment_id)).toEqual([charges[0]!.payment_id, charges[0]!.payment_id]);
    const approved = s.currentOrder()!.data.pay.filter((x: Record<string, unknown>) => x.status === "APPROVED");
    expect(approved.map((x: Record<string, unknown>) => x.id)).toEqual([charges[0]!.payment_id]);
    expect(p.placed).toHaveLength(1);
  });

  it("a decline ends the attempt: the next charge has a new payment id", async () => {
    const s = await setup();
    answers = [{ status: 200, data: { success: true, approved: false, message: "Declined" } }];
    const p = placer([]);
    expect(await payByCard(plan(s, p.place))).toBe("stopped");
    expect(await payByCard(plan(s, p.place))).toBe("placed");
    expect(charges[0]!.payment_id).not.toBe(charges[1]!.payment_id);
  });

  it("an approved charge whose placing was refused is only placed again, never charged again", async () => {
    const s = await setup();
    const p = placer([new BackendError("a price changed: please review your cart")]);
    await expect(payByCard(plan(s, p.place))).rejects.toThrow("a price changed");
    expect(await payByCard(plan(s, p.place))).toBe("placed");
    expect(charges).toHaveLength(1);
    expect(p.placed).toHaveLength(1);
  });

  it("a lost connection while placing is retried", async () => {
    const s = await setup();
    const p = placer([new OfflineError("Failed to fetch"), new OfflineError("Failed to fetch")]);
    expect(await payByCard(plan(s, p.place))).toBe("placed");
    expect([charges.length, p.placed.length]).toEqual([1, 1]);
  });

  it.each(["the order is closed", "the store is not taking orders now"])("%s after the approval: reported, kept in the history", async (reason) => {
    const s = await setup();
    const uuid = s.currentOrderId!;
    const p = placer([new BackendError(reason)]);
    expect(await payByCard(plan(s, p.place))).toBe("unplaced");
    expect(reported).toEqual([charges[0]!.payment_id]);
    expect(s.currentOrderId).toBeNull();
    expect(s.history.some((o) => o.uuid === uuid && o.data.pay.some((x: Record<string, unknown>) => x.status === "APPROVED"))).toBe(true);
  });

  it("the page not ready: nothing is charged", async () => {
    const s = await setup();
    const p = placer([]);
    expect(await payByCard({ ...plan(s, p.place), ready: async () => false })).toBe("stopped");
    expect(charges).toHaveLength(0);
  });

  it.each([
    { name: "confirmed: charged the new amount", yes: true, result: "placed", amounts: [2.98, 3.1] },
    { name: "declined by the guest: nothing more", yes: false, result: "stopped", amounts: [2.98] },
  ])("the backend names another amount due, $name", async ({ yes, result, amounts }) => {
    const s = await setup();
    confirmAnswer = yes;
    answers = [{ status: 409, data: { success: false, error: "a price changed: please review your cart", amount_due: "3.10" } }];
    const p = placer([]);
    expect(await payByCard(plan(s, p.place))).toBe(result);
    expect(confirmed).toEqual([3.1]);
    expect(charges.map((c) => c.amount)).toEqual(amounts);
  });
});
