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
let quoteReply: Record<string, unknown> | null = null;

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
      quoteOnlineOrder: async () => quoteReply,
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
const { placeHeldChargeOnce, reportedUnplacedReason } = await import("./held_charge");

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
    quoteReply = null;
  });

  it("a lost reply: the next tap asks for the same charge, and it is recorded once", async () => {
    const s = await setup();
    const p = placer([]);
    answers = ["lost", { status: 409, data: { success: false, error: "this payment was already charged" } }];
    expect(await payByCard(plan(s, p.place))).toBe("stopped");
    // Said as a payment whose answer is missing, not as an order to be sent later.
    expect(snacks).toContain("The payment's answer did not arrive. Tap Pay again once you are online: the same payment is checked, never charged twice");
    expect(await payByCard(plan(s, p.place))).toBe("placed");
    expect(charges.map((c) => c.payment_id)).toEqual([charges[0]!.payment_id, charges[0]!.payment_id]);
    const approved = s.currentOrder()!.data.pay.filter((x: Record<string, unknown>) => x.status === "APPROVED");
    expect(approved.map((x: Record<string, unknown>) => x.id)).toEqual([charges[0]!.payment_id]);
    expect(p.placed).toHaveLength(1);
  });

  it("a lost reply whose charge the quote already counts is asked again under its id and amount", async () => {
    const s = await setup();
    const p = placer([]);
    answers = ["lost", { status: 409, data: { success: false, error: "this payment was already charged" } }];
    quoteReply = { uuid: s.currentOrderId, subtotal: "2.75", discount: "0.00", service_charge: "0.00", tax: "0.23", tip: "0.00",
                   grand_total: "2.98", paid: "0.00", amount_due: "2.98", fees: [] };
    expect(await payByCard(plan(s, p.place))).toBe("stopped");
    // The backend holds the charge and quotes nothing left to pay.
    quoteReply = { uuid: s.currentOrderId, subtotal: "2.75", discount: "0.00", service_charge: "0.00", tax: "0.23", tip: "0.00",
                   grand_total: "2.98", paid: "0.00", amount_due: "0.00", fees: [] };
    expect(await payByCard(plan(s, p.place))).toBe("placed");
    expect(charges).toHaveLength(2);
    expect(charges[1]!.payment_id).toBe(charges[0]!.payment_id);
    expect(charges[1]!.amount).toBe(charges[0]!.amount);
    expect(p.placed).toHaveLength(1);
  });

  it('the charge carries the order\'s secret once the page holds one, and none before', async () => {
    const s = await setup();
    const p = placer([]);
    expect(await payByCard(plan(s, p.place))).toBe('placed');
    expect(charges[0]).not.toHaveProperty('order_secret');
    const uuid = s.currentOrderId!;
    s.orderSecrets[uuid] = 'c'.repeat(64);
    s.currentOrder()!.data.pay = [];
    expect(await payByCard(plan(s, p.place))).toBe('placed');
    expect(charges[1]!.order_secret).toBe('c'.repeat(64));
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

  it("the card is asked for the backend's quoted amount due, not the page's", async () => {
    const s = await setup();
    quoteReply = { uuid: s.currentOrderId, subtotal: "2.75", discount: "0.00", service_charge: "0.00", tax: "0.23", tip: "0.00",
                   grand_total: "4.60", paid: "0.00", amount_due: "4.60", fees: [] };
    const asked: number[] = [];
    const p = placer([]);
    expect(await payByCard({ ...plan(s, p.place, 4.25), card: async (amount: number) => (asked.push(amount), card) })).toBe("placed");
    expect(asked).toEqual([4.6]);
    expect(charges.map((c) => c.amount)).toEqual([4.6]);
    expect(confirmed).toEqual([]);
  });

  it("another guest paid meanwhile: the backend's due is nothing, no card is asked for, nothing charged", async () => {
    const s = await setup();
    quoteReply = { uuid: s.currentOrderId, subtotal: "2.75", discount: "0.00", service_charge: "0.00", tax: "0.23", tip: "0.00",
                   grand_total: "2.98", paid: "2.98", amount_due: "0.00", fees: [] };
    const asked: number[] = [];
    const p = placer([]);
    expect(await payByCard({ ...plan(s, p.place, 2.98), card: async (amount: number) => (asked.push(amount), card) })).toBe("stopped");
    expect(asked).toEqual([]);
    expect(charges).toEqual([]);
    expect(p.placed).toEqual([]);
  });
});

// An approved charge whose placing a reload or the connection cut off: placed with its
// approval by the next page life, never charged again.
describe("a held charge", () => {
  beforeEach(() => {
    charges.length = 0;
    answers = [];
    reported.length = 0;
    snacks.length = 0;
    quoteReply = null;
  });

  async function cutOff() {
    const s = await setup();
    const gone = placer([new OfflineError("Failed to fetch"), new OfflineError("Failed to fetch")]);
    expect(await payByCard({ ...plan(s, gone.place), backoffMs: [1] })).toBe("stopped");
    expect(s.hasUnplacedCharge(s.currentOrderId!)).toBe(true);
    // The reload: a new session over the same box.
    const again = new GuestOrderSession("s1", s.box, new StoreContext("s1", s.box));
    again.load();
    return again;
  }

  it("is placed once as the page opens again, however many ask at once", async () => {
    const s = await cutOff();
    const p = placer([]);
    const held = { session: s, place: p.place, alive: () => true, backoffMs: [1] };
    const [a, b] = [placeHeldChargeOnce(held), placeHeldChargeOnce(held)];
    expect(await a).toBe("placed");
    expect(await b).toBe("placed");
    expect(p.placed).toHaveLength(1);
    expect(charges).toHaveLength(1);
    expect(s.hasUnplacedCharge(s.currentOrderId!)).toBe(false);
    expect(placeHeldChargeOnce(held)).toBeNull();
  });

  it("reported unplaced by the backend: the order goes to the history with its approval and the store refunds it", async () => {
    const s = await cutOff();
    const uuid = s.currentOrderId!;
    const p = placer([new BackendError(reportedUnplacedReason)]);
    expect(await placeHeldChargeOnce({ session: s, place: p.place, alive: () => true })).toBe("unplaced");
    // The backend was told before (the sweep or this page): not reported again.
    expect(reported).toEqual([]);
    expect(s.currentOrderId).toBeNull();
    expect(s.hasUnplacedCharge(uuid)).toBe(false);
    expect(s.history.some((o) => o.uuid === uuid && o.data.pay.some((x: Record<string, unknown>) => x.status === "APPROVED"))).toBe(true);
    expect(snacks).toContain("Your payment could not be added to the order: the store will refund it.");
  });

  it("another refusal is the page's to say, and the charge stays held", async () => {
    const s = await cutOff();
    const p = placer([new BackendError("a price changed: please review your cart")]);
    await expect(placeHeldChargeOnce({ session: s, place: p.place, alive: () => true })!).rejects.toThrow("a price changed");
    expect(s.hasUnplacedCharge(s.currentOrderId!)).toBe(true);
  });
});
