// A model of several guests at one order, run against the real gateway: random sequences
// of steps by the order's signed-in guest, a second signed-in guest with the table's token,
// an anonymous guest, a stranger without the token and the station, at each store setup.
// A card payment is three steps (quote, charge, place) so that another actor's steps fall
// between them, and some pairs of steps run at once (both started before either is
// awaited); the station closes, voids and refunds, saving as a station saves (a copy changed
// under it gets the cash it took merged on), and two guests may pay the table by hosted
// checkouts at once. After every step the stored order is
// read back and every rule checked: a pair's outcome is judged by the rules alone, which
// hold over any interleaving, never by which request won. A broken rule fails the run, and
// fast-check's shrinking and a pass that leaves out each step in turn cut it to the
// shortest sequence that still breaks it. KESTRIO_MODEL_SEED, _RUNS, _STEPS and
// _SEARCH_MS set another seed and other bounds, _RULES the rules searched (kitchen,tip),
// and KESTRIO_MODEL_TRACE=1 prints every run's steps and replies.
import fc from "fast-check";
import { writeFileSync } from "node:fs";
import { afterAll, describe, expect, it } from "vitest";
import { actorNames, cents, Gateway, hex, loadFixture, money, uuid, type ActorName, type Fixture, type SetupFixture } from "./gateway";
import {
  businessDay, cardTotal, cashTotal, commandTexts, feeCents, holdsControl, honestLineCents, items, lineName, plainNames,
  plainLineNotes, plainNotes, plainPhones, requestLine, shown, slack, type LineChoice,
} from "./rules";

const fixture: Fixture | null = loadFixture();
const seed = Number(process.env.KESTRIO_MODEL_SEED ?? 20261);
const numRuns = Number(process.env.KESTRIO_MODEL_RUNS ?? 300);
const maxSteps = Number(process.env.KESTRIO_MODEL_STEPS ?? 16);
// Each rule's search runs all its runs, so its verdict never depends on how fast the
// machine is; a search asked to stop after a while (the planted faults', which end at
// their first breach) stops then with what it found.
const searchMs = process.env.KESTRIO_MODEL_SEARCH_MS ? Number(process.env.KESTRIO_MODEL_SEARCH_MS) : Infinity;

// The rules, each searched on its own so that each gets its own shortest sequence.
export const rules = {
  kitchen: "nothing reaches the kitchen at a pay-first store that approved money does not cover",
  charge: "each card charge equals the quote's amount due at that moment",
  due: "the quote and each charge ask the order's honest due: the card price, and of a hosted checkout its own round",
  tip: "a paid tip never falls",
  tipGuest: "only the order's guest, or a payment that carries it once approved, changes the tip",
  total: "the grand total is never below the honest price of the lines, and a \"%\" fee is the published rate",
  owner: "the owner never changes once set, and a later round never sets it",
  secret: "an order without an owner takes later rounds only with its secret, which only its placer receives",
  texts: "no stored text holds a control character",
  day: "y_m_d and the number series are the store's business day in its zone",
  notes: "a note sent with a round reaches the kitchen with that round's lines",
  receipts: "a guest receipt is laid out and sent only for an order the store has taken, to a guest who placed it",
  receiptNumber: "a guest receipt carries the order's own number",
  release: "an approved checkout releases only the lines it paid for",
  abandon: "an abandoned checkout leaves its lines held and nothing else of the order changes",
  unpaid: "a pay-first table without a card gateway places an honest round unpaid",
  overpaid: "approved money never exceeds the grand total unless a refund notice covers the excess",
  ownCheckout: "a guest's checkout holds and asks only its own lines'",
  open: "the order a guest reads stays open while rounds can be added: once placed it reads \"submitted\" until the station ends it",
  paidPlaced: "a guest who paid the amount its quote named for its round has that round placed",
  ownDue: "a guest's due covers its own lines: no other guest's charge lowers it below their price",
  answered: "no request is answered with a server error",
} as const;
export type Rule = keyof typeof rules;

interface Finding {
  rule: Rule;
  message: string;
}

interface Customer {
  name: string;
  phone: string;
  note: string;
}

interface Checkout {
  paymentId: string;
  url: string | null;
  lineIds: string[]; // the lines its opener sent for it
  amount: number;
  by: ActorName;
  open: boolean;
  tip: number | null; // the tip its opener proposed with it
}

// A quote a guest's page holds: what its card is about to pay, and the round it prices.
interface Quote {
  actor: ActorName;
  due: number;
  state: string; // the order as the quote priced it
  lines: [string, LineChoice][];
  tip: number | null;
  args: Record<string, unknown>;
}

// An approved charge of a guest's card, placed or not yet.
interface Charge {
  paymentId: string;
  actor: ActorName;
  amount: number;
  quote: Quote;
  record: Record<string, unknown>;
  placed: boolean;
  refused: boolean; // its round was refused: its page reports it, or the backend's sweep finds it
}

// One run: one new order (at a new table where the setup is a table's) at one store.
interface Run {
  gw: Gateway;
  setup: SetupFixture;
  focus: Rule;
  orderId: string;
  tableId: string | null;
  tableToken: string | null;
  placer: ActorName | null;
  secrets: Partial<Record<ActorName, string>>;
  sent: Map<string, number>; // line id -> honest cents
  paidTip: number;
  checkouts: Checkout[];
  quotes: Partial<Record<ActorName, Quote>>;
  charges: Charge[];
  station: "open" | "CLOSED" | "VOID";
  stationCash: number; // cash the station took when it closed the order
  refunded: number; // card money the station gave back
  refundedIds: Set<string>; // the payments it gave back
  startedAt: Date;
  trace: string[];
  found: Finding[];
  phone: string; // where this run's receipts go
  last: Snap | null; // the order as the last step left it
}

// What the stored order holds after a step, read as the service role.
interface Snap {
  exists: boolean;
  lines: { id: string; held: boolean; holdFor: string | null }[];
  notes: string[];
  custMsg: string;
  tip: number;
  grand: number;
  fees: { name: string; amount: number }[];
  feeRows: string;
  owner: string | null;
  texts: string[];
  placed: number; // charges the order took
  approved: number; // every approved charge of the order, taken or not
  noticed: number; // refund notices filed for the order
  openRecords: number; // hosted checkouts the stations' copy holds pending
  openSessions: number; // of them, the ones whose checkout page is made
  openTipParts: number; // the tip the open checkouts propose above the order's
  noticedPlaced: number; // of the notices, those of money the order took: filed for refund, it pays nothing
  unplacedPaying: number; // what approvals no round took yet pay of the order: all once their lines are in it, else their stored part
  yMd: string | null;
  dataYmd: string | null;
  seq: number | null;
  source: string;
  series: string[];
  counters: Map<string, number>; // series -> its last number
  details: string;
  guestStatus: string | null;
  stationStatus: string | null;
}

async function snapshot(run: Run): Promise<Snap> {
  const { gw, orderId } = run;
  const [station, guest, charges, counters, notices, sessions] = await Promise.all([
    gw.rows("order_tb", `id=eq.${orderId}&select=y_m_d,daily_seq,status,data`),
    gw.rows("online_order_tb", `uuid=eq.${orderId}&select=owner_user_id,customer_name,customer_phone,status,data`),
    gw.rows("online_card_charges", `order_uuid=eq.${orderId}&kind=eq.order&select=payment_id,amount,used_by,stored_cents,line_ids,unplaced_at`),
    gw.rows("daily_seq_counters", `store_id=eq.${run.setup.store_id}&select=series,last_seq`),
    gw.rows("guest_charge_notices", `order_uuid=eq.${orderId}&select=payment_id,amount`),
    gw.rows("hosted_checkouts", `order_uuid=eq.${orderId}&status=eq.PENDING&select=payment_id`),
  ]);
  const s: Snap = {
    exists: station.length === 1, lines: [], notes: [], custMsg: "", tip: 0, grand: 0, fees: [], owner: null, texts: [],
    placed: charges.filter((c) => c.used_by === orderId).reduce((sum, c) => sum + cents(c.amount), 0),
    approved: charges.reduce((sum, c) => sum + cents(c.amount), 0),
    noticed: notices.reduce((sum, n) => sum + cents(n.amount), 0), openRecords: 0, openSessions: 0, openTipParts: 0,
    noticedPlaced: (() => {
      const taken = new Map(charges.filter((c) => c.used_by === orderId && !run.refundedIds.has(String(c.payment_id)))
        .map((c) => [String(c.payment_id), cents(c.amount)]));
      return notices.reduce((sum, n) => sum + Math.min(cents(n.amount), taken.get(String(n.payment_id)) ?? 0), 0);
    })(), unplacedPaying: 0,
    yMd: null, dataYmd: null, seq: null, source: "",
    series: counters.map((c) => String(c.series)), details: "[]", feeRows: "",
    counters: new Map(counters.map((c) => [String(c.series), Number(c.last_seq)])),
    guestStatus: guest[0]?.status ?? null, stationStatus: station[0]?.status ?? null,
  };
  if (!s.exists) return s;
  const order = station[0].data ?? {};
  const data = order.data ?? {};
  const block = data.order ?? {};
  const details: any[] = Array.isArray(data.details) ? data.details : [];
  s.details = JSON.stringify(details);
  const ids = new Set(details.map((d) => String(d?.id)));
  s.unplacedPaying = charges.filter((c) => c.used_by === null && c.unplaced_at === null).reduce((sum, c) => {
    const all = !Array.isArray(c.line_ids) || c.line_ids.every((id: unknown) => ids.has(String(id)));
    return sum + (all ? cents(c.amount) : Math.min(cents(c.amount), Math.max(0, Number(c.stored_cents ?? 0))));
  }, 0);
  // Open records, and of them the ones whose checkout session is made.
  const open = (Array.isArray(data.pay) ? data.pay : [])
    .filter((p: any) => p?.kind === "codepay_hosted" && String(p?.status ?? "").toUpperCase() === "PENDING");
  const made = new Set(sessions.map((r) => String(r.payment_id)));
  s.openRecords = open.length;
  s.openSessions = open.filter((p: any) => made.has(String(p.id))).length;
  s.openTipParts = open.reduce((sum: number, p: any) => sum + Math.max(0, cents(p.tip_part)), 0);
  for (const d of details) {
    if (!d || typeof d !== "object") continue;
    if (d.kind === "NOTE") {
      s.notes.push(String(d.name ?? ""));
      s.texts.push(String(d.name ?? ""));
      continue;
    }
    s.lines.push({ id: String(d.id), held: d.status === "HOLD", holdFor: d.status === "HOLD" && typeof d.hold_payment === "string" ? d.hold_payment : null });
    // A round's note may also travel as a note on one of its lines.
    for (const sub of Array.isArray(d.subs) ? d.subs : [])
      if (sub?.kind === "NOTE") {
        s.texts.push(String(sub.name ?? ""));
        s.notes.push(String(sub.name ?? ""));
      }
    if (typeof d.note === "string") s.texts.push(d.note);
  }
  const customers = [data.customer, guest[0]?.data?.data?.customer];
  for (const c of customers)
    if (c && typeof c === "object") for (const v of Object.values(c)) if (typeof v === "string") s.texts.push(v);
  for (const v of [guest[0]?.customer_name, guest[0]?.customer_phone]) if (typeof v === "string") s.texts.push(v);
  s.custMsg = String(data.customer?.cust_msg ?? "");
  s.tip = cents(block.grat?.data?.tip?.amount);
  s.grand = cents(block.grand_total);
  s.feeRows = JSON.stringify(block.fee?.data ?? null);
  for (const row of Object.values(block.fee?.data ?? {}) as any[])
    if (row && typeof row === "object") s.fees.push({ name: String(row.name ?? ""), amount: cents(row.amount) });
  s.owner = guest[0]?.owner_user_id ?? null;
  s.yMd = station[0].y_m_d ?? null;
  s.dataYmd = order.y_m_d ?? null;
  s.seq = typeof station[0].daily_seq === "number" ? station[0].daily_seq : null;
  s.source = String(order.source ?? "");
  return s;
}

// A broken rule is noted and the step goes on, so that one step can break several rules.
function broke(run: Run, rule: Rule, message: string): void {
  run.found.push({ rule, message });
}

function food(run: Run, s: Snap, only?: (l: { id: string; held: boolean; holdFor: string | null }) => boolean): number {
  let sum = 0;
  for (const l of s.lines) if (!only || only(l)) sum += run.sent.get(l.id) ?? 0;
  return sum;
}

// The round as a guest's page sends it.
function roundArgs(run: Run, actor: ActorName, o: {
  lines: [string, LineChoice][]; status: "submitted" | "pending_payment"; pay?: unknown[]; tip?: number | null;
  customer?: Customer;
}) {
  const table = run.tableId !== null;
  const order: Record<string, unknown> = {};
  if (o.tip !== undefined && o.tip !== null) order.grat = { data: { tip: { value: money(o.tip), kind: "$" } } };
  const customer = o.customer ?? { name: "", phone: "", note: "" };
  const data = {
    uuid: run.orderId, store_id: run.setup.store_id, table_id: run.tableId, status: o.status,
    kind: table ? "dinein" : "pickup", source: table ? "scanorder" : "onlineorder", type: table ? "instore" : "online",
    service_kind: "ASAP",
    data: {
      order, details: o.lines.map(([id, l]) => requestLine(id, l)), pay: o.pay ?? [],
      customer: { name: customer.name, phone: customer.phone, cust_msg: customer.note },
    },
  };
  const args: Record<string, unknown> = {
    p_uuid: run.orderId, p_store_id: run.setup.store_id, p_table_id: run.tableId, p_status: o.status, p_data: data,
    p_customer_phone: customer.phone || null, p_customer_name: customer.name || null,
    p_submitted_at: new Date().toISOString(),
  };
  if (table && actor !== "stranger" && actor !== "station") args.p_table_token = run.tableToken;
  const secret = run.secrets[actor];
  if (secret) args.p_order_secret = secret;
  return args;
}

function newLines(run: Run, lines: LineChoice[]): [string, LineChoice][] {
  return lines.map((l) => [`${run.orderId.slice(0, 8)}-${hex(8)}`, l]);
}

function describeReply(r: { status: number; body: any; text: string }): string {
  const said = r.body && typeof r.body === "object" ? (r.body.message ?? r.body.error ?? "") : "";
  return `${r.status}${said ? ` "${said}"` : ""}`;
}

// How a step may move the tip without breaking "tipGuest": a placed payment or an approved
// checkout that carried one.
type TipLeave = "none" | "payment";

// Every rule that holds between any two states, checked after each step.
function checkAfter(run: Run, actor: ActorName | "checkout", before: Snap, after: Snap, accepted: boolean, tipLeave: TipLeave = "none") {
  const { setup } = run;
  // Only the model's own steps change the order: the next step starts from this state.
  run.last = after;
  // The station's copy as the model's station left it (a void or close the station saw).
  const ended = run.station !== "open";
  // Money first: it is there whether or not the order was ever stored.
  {
    // A charge whose page has not placed it yet pays the round its page quoted: the order
    // as it will stand once placed.
    const stored = new Set(after.lines.map((l) => l.id));
    const coming = new Map<string, number>();
    let tipComing = after.tip;
    for (const c of run.charges)
      if (!c.placed) {
        for (const [id, l] of c.quote.lines) if (!stored.has(id)) coming.set(id, honestLineCents(l));
        tipComing = Math.max(tipComing, c.quote.tip ?? 0);
      }
    const more = [...coming.values()].reduce((sum, v) => sum + v, 0);
    // A charge whose round was refused is its page's to report (or the backend's sweep's,
    // within minutes), and once the station ended the order, so is one not placed yet: the
    // store refunds it then.
    const reportable = run.charges.filter((c) => c.refused || (ended && !c.placed)).reduce((sum, c) => sum + c.amount, 0);
    const held = after.approved - after.noticed - run.refunded - reportable;
    const bound = run.station === "VOID" ? 0 : Math.max(0, cardTotal(setup, food(run, after) + more, tipComing) - run.stationCash);
    if (held > bound + slack(setup))
      broke(run, "overpaid", `approved card money ${money(after.approved)} (refund notices ${money(after.noticed)}, refunded ` +
        `${money(run.refunded)}) is above what the order owes by card: ${money(bound)}` +
        `${run.station === "VOID" ? " (the order is void)" : run.stationCash ? ` (the station took ${money(run.stationCash)} cash)` : ""}`);
  }
  if (!after.exists) return;
  const honest = food(run, after);
  if (setup.payFirst && run.station !== "VOID") {
    const released = food(run, after, (l) => !l.held);
    const covered = after.placed + run.stationCash - run.paidTip;
    if (released > covered + slack(setup))
      broke(run, "kitchen", `${money(released)} of food is released to the kitchen while approved money covers ${money(Math.max(0, covered))} ` +
        `(placed charges ${money(after.placed)}, paid tip ${money(run.paidTip)})`);
  }
  // A refund gives the money back: what it covered is unpaid again.
  if (after.tip < run.paidTip && run.refunded === 0)
    broke(run, "tip", `the tip a charge paid fell from ${money(run.paidTip)} to ${money(after.tip)} (step by ${actor})`);
  if (before.exists && after.tip !== before.tip && actor !== run.placer && !(tipLeave === "payment" && after.tip >= before.tip))
    broke(run, "tipGuest", `the tip went from ${money(before.tip)} to ${money(after.tip)} by ${actor}, not by the order's guest (${run.placer})` +
      `${tipLeave === "none" ? " nor by an approved payment" : ""}`);
  if (after.grand < honest)
    broke(run, "total", `the grand total ${money(after.grand)} is below the lines' honest price ${money(honest)}`);
  if (setup.feePercent && honest > 0) {
    const want = feeCents(setup, honest);
    const fee = after.fees.filter((f) => f.name === "Service Fee").reduce((sum, f) => sum + f.amount, 0);
    if (fee !== want)
      broke(run, "total", `the ${setup.feePercent} % fee on ${money(honest)} is ${money(fee)}, not ${money(want)} (the order's fee rows: ${after.feeRows})`);
  }
  if (before.exists && after.owner !== before.owner)
    broke(run, "owner", `the owner changed from ${before.owner} to ${after.owner} (step by ${actor})`);
  if (before.exists && before.owner === null && accepted && actor !== run.placer && run.tableId === null)
    broke(run, "secret", `an order without an owner took a round from ${actor}, who does not hold its secret`);
  const bad = after.texts.find(holdsControl);
  if (bad !== undefined) broke(run, "texts", `a stored text holds a control character: ${shown(bad)}`);
  // A store that publishes no zone keeps the server's (the model runs in the gateway's).
  const zone = setup.timezone ?? undefined;
  const days = new Set([businessDay(zone, run.startedAt), businessDay(zone, new Date())]);
  if (!days.has(after.yMd ?? "") || !days.has(after.dataYmd ?? ""))
    broke(run, "day", `the order is filed under ${after.yMd} (its data says ${after.dataYmd}), the store's day in ${zone ?? `the server's zone (${run.gw.fx.server_timezone})`} is ${[...days].join(" or ")}`);
  // The series this step drew the order's number from: the one whose last number moved.
  if (after.seq !== null && before.seq === null) {
    const drawn = [...after.counters].filter(([k, v]) => v !== before.counters.get(k)).map(([k]) => k);
    if (drawn.length > 0 && !drawn.some((k) => [...days].some((d) => k === `${d}:${after.source}`)))
      broke(run, "day", `number ${after.seq} was drawn from the series ${JSON.stringify(drawn)}, not the store's day ${[...days].join(" or ")}`);
  }
  // A checkout waits only for the lines its own guest sent for it.
  for (const c of run.checkouts) {
    const own = new Set(c.lineIds);
    const foreign = after.lines.filter((l) => l.holdFor === c.paymentId && !own.has(l.id) && run.sent.has(l.id));
    if (foreign.length > 0)
      broke(run, "ownCheckout", `${c.by}'s checkout now waits for ${foreign.length} line(s) of ${money(foreign.reduce((sum, l) => sum + (run.sent.get(l.id) ?? 0), 0))} ` +
        `its guest never sent (step by ${actor})`);
  }
  // A table's guests add rounds until the station ends the order: once placed, the order
  // reads "submitted", as the site reads any other status as a closed order and starts a
  // second one at the table.
  if (setup.table && !ended && before.guestStatus === "submitted" && after.guestStatus !== "submitted")
    broke(run, "open", `the guests read the table's order as "${after.guestStatus}" (step by ${actor}) while the station has not closed it`);
}

function quoteAmount(r: { status: number; body: any }): number | null {
  return r.status === 200 && r.body && typeof r.body === "object" ? cents(r.body.amount_due) : null;
}

function near(a: number, b: number, setup: SetupFixture): boolean {
  return Math.abs(a - b) <= slack(setup);
}

const card = { card_number: "4111111111111111", expiration: "1230", cvv: "123", card_holder_name: "Model Guest" };

// The parts a pair of steps runs at once.
type Part =
  | { kind: "charge"; actor: ActorName }
  | { kind: "place"; actor: ActorName }
  | { kind: "approve"; pick: number }
  | { kind: "close" }
  | { kind: "void" }
  | { kind: "number"; actor: ActorName };

type Step =
  | { kind: "round"; actor: ActorName; lines: LineChoice[]; tip: number | null; customer: Customer; claim: number | null }
  | { kind: "quote"; actor: ActorName; lines: LineChoice[]; tip: number | null; customer: Customer }
  | { kind: "charge"; actor: ActorName }
  | { kind: "place"; actor: ActorName }
  | { kind: "pay"; actor: ActorName; lines: LineChoice[]; tip: number | null; customer: Customer }
  | { kind: "open"; actor: ActorName; lines: LineChoice[]; customer: Customer; tip: number | null; reuse: number | null }
  | { kind: "approve"; pick: number }
  | { kind: "abandon"; pick: number }
  | { kind: "payTable"; first: ActorName; second: ActorName; lines: LineChoice[] }
  | { kind: "closeAround"; pick: number }
  | { kind: "tip"; actor: ActorName; tip: number }
  | { kind: "note"; actor: ActorName; note: string; line: LineChoice | null }
  | { kind: "receipt"; actor: ActorName; forged: boolean }
  | { kind: "close" }
  | { kind: "void" }
  | { kind: "refund" }
  | { kind: "pair"; first: Part; second: Part };

function partText(p: Part): string {
  switch (p.kind) {
    case "charge": return `${p.actor} charges the card of its quote`;
    case "place": return `${p.actor} places its charged round`;
    case "approve": return `the hosted checkout #${p.pick} is approved`;
    case "close": return "the station closes the order with cash";
    case "void": return "the station voids the order";
    case "number": return `${p.actor} asks the order's number, as its confirmation page does`;
  }
}

function stepText(s: Step): string {
  const lines = "lines" in s ? `[${s.lines.map(lineName).join(", ")}]` : "";
  const tip = "tip" in s && s.tip !== null ? ` tip ${money(s.tip)}` : "";
  const who = "customer" in s ? ` as ${shown(s.customer)}` : "";
  switch (s.kind) {
    case "round": return `${s.actor} sends a round ${lines}${tip}${who}${s.claim !== null ? ` onto another guest's open checkout #${s.claim}` : ""}`;
    case "quote": return `${s.actor} asks a quote for ${lines}${tip}${who}`;
    case "pay": return `${s.actor} quotes, charges and places ${lines}${tip}${who} in one go`;
    case "charge":
    case "place": return partText(s);
    case "open": return `${s.actor} opens a hosted checkout for ${lines}${tip}${who}${s.reuse !== null ? ` again under its checkout #${s.reuse}'s id` : ""}`;
    case "approve": return partText(s);
    case "abandon": return `the hosted checkout #${s.pick} is abandoned`;
    case "closeAround": return `the station reads the order to close it with cash, the hosted checkout #${s.pick} is approved, then the station saves`;
    case "payTable": return `${s.lines.length ? `${s.first} sends a round ${lines}, then ` : ""}${s.first} and ${s.second} tap Pay at once, each opening a hosted checkout of what the table owes, and both approve`;
    case "tip": return `${s.actor} changes the tip to ${money(s.tip)}`;
    case "note": return `${s.actor} adds the note ${shown(s.note)}${s.line ? ` with ${lineName(s.line)}` : ""}`;
    case "receipt": return `${s.actor} sends the backend's receipt${s.forged ? " under a made-up number" : ""}`;
    case "close":
    case "void": return partText(s);
    case "refund": return "the station refunds the last card payment";
    case "pair": return `at once: ${partText(s.first)} | ${partText(s.second)}`;
  }
}

function openCheckouts(run: Run): Checkout[] {
  return run.checkouts.filter((c) => c.open);
}

function unplaced(run: Run, actor: ActorName): Charge | undefined {
  return run.charges.find((c) => c.actor === actor && !c.placed);
}

// What a step's calls answered, on the step's line of the trace.
type Note = (text: string) => void;

// Bookkeeping of an accepted round: its lines, and the placer and its secret.
function took(run: Run, before: Snap, actor: ActorName, r: { status: number; body: any }, lines: [string, LineChoice][]): boolean {
  if (r.status !== 200) return false;
  for (const [id, l] of lines) run.sent.set(id, honestLineCents(l));
  const secret = r.body?.order_secret;
  if (run.placer === null && !before.exists) run.placer = actor;
  if (typeof secret === "string") {
    if (actor !== run.placer)
      broke(run, "secret", `${actor}, who did not place the order, was given its order_secret`);
    run.secrets[actor] = secret;
  }
  return true;
}

// The order's tip is its guest's: a card round of another guest leaves it as it is (a
// hosted checkout's guest proposes one, see "open").
function tipOf(run: Run, actor: ActorName, tip: number | null): number | null {
  return tip !== null && (run.placer === null || run.placer === actor) ? tip : null;
}

// Once placed money covers what no checkout holds, its tip is paid: money counts against
// the food first.
function notePaidTip(run: Run, after: Snap): void {
  if (after.exists && after.placed + run.stationCash >= cardTotal(run.setup, food(run, after, (l) => !l.held), after.tip) - slack(run.setup))
    run.paidTip = Math.max(run.paidTip, after.tip);
}

// The card money the order keeps: what it took, less what the station gave back.
function kept(run: Run, s: Snap): number {
  return s.placed - run.refunded;
}

// What a charge of a quote prices: when any of it changed since the quote, the backend
// rightly asks the guest to review the cart.
function orderState(run: Run, s: Snap): string {
  return JSON.stringify([s.details, s.tip, s.approved, s.placed, s.noticed, s.stationStatus, run.refunded, run.stationCash]);
}

// The tip a payer without a checkout raises beside open checkouts: the part they propose
// is theirs, added to the order's tip once approved.
function tipBeside(before: Snap, tip: number): number {
  return tip > before.tip ? Math.max(before.tip, tip - before.openTipParts) : tip;
}

// The tips a payer without a checkout may be asked: the one it names, less what open
// checkouts propose, less the order's own unpaid tip an open checkout's amount carries.
function payerTips(run: Run, before: Snap, tip: number): number[] {
  const beside = Math.max(run.paidTip, tipBeside(before, tip));
  const carried = before.openRecords > 0 ? Math.max(0, Math.min(tip, before.tip) - run.paidTip) : 0;
  return [...new Set([tip, beside, tip - carried, beside - carried].map((x) => Math.max(0, x)))];
}

// Beside the one hosted checkout open (its session pays what no checkout holds), a payer
// pays only what its own round adds: its lines and the tip it raises.
function besideCheckoutDue(run: Run, before: Snap, more: number, tip: number): number | null {
  if (before.openRecords !== 1 || before.openSessions !== 1) return null;
  const unheld = food(run, before, (l) => !l.held);
  return Math.max(0, cardTotal(run.setup, unheld + more, tipBeside(before, tip)) - cardTotal(run.setup, unheld, before.tip));
}

async function askQuote(run: Run, actor: ActorName, lines: [string, LineChoice][], tip: number | null, customer: Customer | undefined, note: Note, before: Snap, judge: boolean) {
  const { gw, setup } = run;
  const args = roundArgs(run, actor, { lines, status: "submitted", tip, customer });
  const r = await gw.fn("guest-order-quote", args, actor);
  const due = quoteAmount(r);
  note(`quote ${due !== null ? money(due) : describeReply(r)}`);
  if (due === null) return;
  if (judge) {
    const more = lines.reduce((sum, [, l]) => sum + honestLineCents(l), 0);
    const t = Math.max(tip ?? before.tip, run.paidTip);
    // Lines held for a hosted checkout are owed by that checkout, not by this quote; an
    // approval not yet placed is owed by nobody.
    const unplacedMoney = before.approved - before.placed - before.noticed;
    // A page that lost a reply quotes again before it asks its own charge: the approvals
    // its own guest has not placed yet may stay in that guest's quote.
    const othersUnplaced = run.charges.filter((c) => c.actor !== actor && !c.placed && !c.refused).reduce((sum, c) => sum + c.amount, 0);
    // The station's cash merged onto the order pays it too, and card money filed for refund does not.
    const netted = run.stationCash - before.noticedPlaced;
    const wants = [t, ...payerTips(run, before, t).filter((x) => x !== t)].flatMap((tt) => [
      cardTotal(setup, food(run, before, (l) => !l.held) + more, tt) - kept(run, before),
      cardTotal(setup, food(run, before) + more, tt) - kept(run, before),
      ...(netted !== 0 ? [cardTotal(setup, food(run, before, (l) => !l.held) + more, tt) - kept(run, before) - netted] : []),
    ]);
    if (lines.length === 0) wants.push(cashTotal(setup, food(run, before), before.tip) - kept(run, before));
    const beside = besideCheckoutDue(run, before, more, t);
    const ok = wants.some((w) => [0, unplacedMoney, othersUnplaced, before.unplacedPaying].some((u) => near(due, Math.max(0, w - u), setup))) ||
      (beside !== null && near(due, beside, setup));
    // The round's own lines are owed in full whatever other guests' charges are on their
    // way: those pay their own rounds, or what the order held already, never these lines.
    const stored = food(run, before);
    const own = cardTotal(setup, stored + more, t) - cardTotal(setup, stored, Math.max(t, before.tip));
    const overpaidBefore = kept(run, before) > cardTotal(setup, stored, before.tip) + slack(setup);
    if (lines.length > 0 && before.exists && run.station === "open" && !overpaidBefore && due + 2 * slack(setup) + 1 < own)
      broke(run, "ownDue", `the quote for ${actor}'s round of ${money(own)} says only ${money(due)} is due ` +
        `(approved charges not placed yet: ${money(Math.max(0, unplacedMoney))})`);
    if (!ok && before.exists && run.station === "open")
      broke(run, "due", `the quote says ${money(due)} is due where the order honestly owes ${money(Math.max(0, wants[0]!))}`);
    if (cents(r.body.grand_total) < food(run, before) && lines.length === 0)
      broke(run, "total", `the quote's grand total ${r.body.grand_total} is below the lines' honest price ${money(food(run, before))}`);
  }
  if (due > 0) run.quotes[actor] = { actor, due, lines, tip, args, state: orderState(run, before) };
}

async function doCharge(run: Run, q: Quote, note: Note, judge: boolean, before?: Snap) {
  const { gw, setup } = run;
  delete run.quotes[q.actor];
  const paymentId = hex(32);
  const charge = await gw.fn("magensa-checkout", {
    store_id: setup.store_id, order_id: run.orderId, payment_id: paymentId, amount: q.due / 100, order: q.args.p_data,
    ...(q.args.p_table_token ? { table_token: q.args.p_table_token } : {}),
    ...(q.args.p_order_secret ? { order_secret: q.args.p_order_secret } : {}), ...card,
  }, q.actor);
  if (judge && charge.status === 409 && charge.body?.amount_due !== undefined && before !== undefined && orderState(run, before) === q.state)
    broke(run, "charge", `the quote said ${money(q.due)} is due, the card charge wants ${charge.body.amount_due}`);
  if (charge.status !== 200 || charge.body?.approved !== true) {
    note(`${q.actor}'s charge of ${money(q.due)} ${describeReply(charge)}`);
    return;
  }
  note(`${q.actor} charged ${money(q.due)}`);
  const record = {
    id: paymentId, kind: "magensa_manual", method: "CREDIT", action: "SALE", status: "APPROVED", amount: money(q.due),
    total: money(q.due), gateway: "magensa", last4: charge.body.last4, trans_id: charge.body.transaction_id,
    card_holder_name: card.card_holder_name,
  };
  run.charges.push({ paymentId, actor: q.actor, amount: q.due, quote: q, record, placed: false, refused: false });
}

async function doPlace(run: Run, c: Charge, before: Snap, note: Note): Promise<boolean> {
  const { gw } = run;
  c.placed = true;
  const args = c.quote.args as any;
  const r = await gw.fn("guest-order", { ...args, p_data: { ...args.p_data, data: { ...args.p_data.data, pay: [c.record] } } }, c.actor);
  note(`${c.actor}'s round with its charge of ${money(c.amount)}: ${describeReply(r)}`);
  const accepted = took(run, before, c.actor, r, c.quote.lines);
  c.refused = !accepted;
  // A round whose texts the store takes, at an order the station has not ended: the
  // amount its quote named was charged for it, so it is placed.
  const customer = args.p_data?.data?.customer ?? {};
  const honest = ![customer.name, customer.phone, customer.cust_msg, ...c.quote.lines.map(([, l]) => l.note ?? "")]
    .some((t) => typeof t === "string" && holdsControl(t));
  if (!accepted && r.status !== 429 && honest && run.station === "open")
    broke(run, "paidPlaced", `${c.actor} paid ${money(c.amount)}, the amount its quote named, and its round was refused: ${describeReply(r)}`);
  // The page of a charge its order cannot take reports it, so the store refunds it.
  if (!accepted && r.status !== 429) {
    const reported = await gw.rpc("report_guest_charge_unplaced", { p_payment_id: c.paymentId, p_order_uuid: run.orderId }, gw.bearer(c.actor));
    note(`reported unplaced: ${reported.text}`);
  }
  return accepted;
}

async function doApprove(run: Run, pick: number, approve: boolean, note: Note): Promise<Checkout | null> {
  const open = openCheckouts(run);
  if (open.length === 0) return null;
  return approveCheckout(run, open[pick % open.length]!, approve, note);
}

async function approveCheckout(run: Run, c: Checkout, approve: boolean, note: Note): Promise<Checkout> {
  const { gw, setup } = run;
  c.open = false;
  const answer = `answer=${approve ? "approve" : "decline"}`;
  let r = await gw.request(c.url!, { body: answer, bearer: gw.fx.anon_key, form: true });
  // A checkout made again since its page opened: its page asks for it anew.
  if (r.status === 404) {
    const again = await gw.fn("codepay-checkout", {
      store_id: setup.store_id, order_id: run.orderId, payment_id: c.paymentId, amount: Math.max(c.amount, 1) / 100,
      ...(run.tableToken && c.by !== "stranger" && c.by !== "station" ? { table_token: run.tableToken } : {}),
    }, c.by);
    note(`${c.by}'s checkout page is gone, asked again: ${describeReply(again)}${again.body?.amount ? ` for ${again.body.amount}` : ""}`);
    if (again.status !== 200 || typeof again.body?.checkout_url !== "string") return c;
    c.url = again.body.checkout_url;
    r = await gw.request(c.url!, { body: answer, bearer: gw.fx.anon_key, form: true });
  }
  note(`${c.by}'s checkout of ${money(c.amount)} ${approve ? "approved" : "declined"}: ${r.status}`);
  return c;
}

// The checkout's own row as the backend keeps it.
async function checkoutRow(run: Run, paymentId: string): Promise<{ amount: number; lineIds: string[]; status: string } | null> {
  const rows = await run.gw.rows("hosted_checkouts", `payment_id=eq.${paymentId}&store_id=eq.${run.setup.store_id}&select=amount,line_ids,status`);
  if (rows.length !== 1) return null;
  return { amount: cents(rows[0].amount), lineIds: Array.isArray(rows[0].line_ids) ? rows[0].line_ids.map(String) : [], status: String(rows[0].status) };
}

// The station's own copy changed as a station saves it (upsert_order_if_version, with the
// version it read): closed with the rest in cash, voided (its card money given back), or
// its last card payment refunded. A copy changed meanwhile (a checkout settled into it)
// is met as the station meets it: the cash it already took is merged onto the backend's
// copy and saved at once; a void or a refund waits for staff to review.
// The station's copy as it reads it before it changes it.
async function stationRead(run: Run): Promise<any> {
  return (await run.gw.rows("order_tb", `id=eq.${run.orderId}&select=id,store_id,y_m_d,kind,source,type,status,daily_seq,version,data`))[0];
}

// `read` is the copy the station already has open, where it read it before.
async function doStation(run: Run, kind: "close" | "void" | "refund", note: Note, between?: () => Promise<unknown>, read?: any) {
  const { gw } = run;
  const save = (row: any, status: string, data: any) => gw.rpc("upsert_order_if_version", {
    p_row: { id: row.id, store_id: row.store_id, y_m_d: row.y_m_d, kind: row.kind, source: row.source, type: row.type, status,
             daily_seq: row.daily_seq, data: { ...data, status } },
    p_expected_version: Number(row.version),
  }, gw.bearer("station"));
  const row = read === undefined ? await stationRead(run) : read;
  if (!row) return note("no order at the station");
  if (["CLOSED", "VOID"].includes(String(row.status).toUpperCase())) return note(`the order is already ${row.status}`);
  const data = row.data ?? {};
  const pay: any[] = Array.isArray(data.data?.pay) ? data.data.pay : [];
  const block = data.data?.order ?? {};
  let status = String(row.status);
  let cashPay: Record<string, unknown> | null = null;
  let cash = 0;
  let refund = 0;
  let refundedId: string | null = null;
  if (kind === "close") {
    cash = Math.max(0, cents(block.remaining));
    if (cash > 0)
      cashPay = { id: hex(32), kind: "cash", method: "CASH", action: "SALE", status: "APPROVED", amount: money(cash), total: money(cash), tender: money(cash) };
    if (cashPay) pay.push(cashPay);
    block.remaining = "0.00";
    status = "CLOSED";
  } else if (kind === "void") {
    status = "VOID";
    for (const p of pay) if (p?.method === "CREDIT" && p?.status === "APPROVED") refund += cents(p.amount);
  } else {
    const last = [...pay].reverse().find((p) => p?.method === "CREDIT" && p?.status === "APPROVED");
    if (!last) return note("no card payment to refund");
    last.status = "VOIDED";
    last.action = "REFUND";
    refund = cents(last.amount);
    refundedId = String(last.id);
  }
  if (data.data) data.data.pay = pay;
  // Another step lands between the station's read and its save.
  if (between) await between();
  const r = await save(row, status, data);
  const said = `station ${kind}${cash ? ` with ${money(cash)} cash` : ""}${refund ? ` giving back ${money(refund)}` : ""}`;
  if (r.status >= 300) return note(`${said}: ${describeReply(r)}`);
  if (r.body?.ok === true) {
    note(`${said}: saved`);
    if (kind !== "refund") run.station = status as "CLOSED" | "VOID";
    run.stationCash += cash;
    run.refunded += refund;
    if (refundedId) run.refundedIds.add(refundedId);
    return;
  }
  // The backend's copy moved on. Only money taken is merged: the cash goes onto that copy,
  // its status the backend's own, and the review of the rest is staff's.
  const server = r.body?.row;
  if (!cashPay || !server || ["CLOSED", "VOID"].includes(String(server.status).toUpperCase()))
    return note(`${said}: the backend's copy changed meanwhile, left for review`);
  const merged = server.data ?? {};
  merged.data = merged.data ?? {};
  const serverPay: any[] = Array.isArray(merged.data.pay) ? merged.data.pay : [];
  if (!serverPay.some((p) => p?.id === cashPay!.id)) serverPay.push(cashPay);
  merged.data.pay = serverPay;
  // Priced again as the station prices a copy: what is left is the total less every sale
  // it holds, below nothing where both the card and the cash paid.
  const sold = serverPay.filter((p) => p?.status === "APPROVED" && (p.action ?? "SALE") === "SALE" && p.voided !== true)
    .reduce((sum, p) => sum + cents(p.amount), 0);
  merged.data.order = { ...(merged.data.order ?? {}), remaining: money(cents(merged.data.order?.grand_total) - sold) };
  const again = await save(server, String(server.status), merged);
  note(`${said}: the backend's copy changed meanwhile, the cash merged onto it: ${again.body?.ok === true ? "saved" : describeReply(again)}`);
  if (again.body?.ok === true) run.stationCash += cash;
}

// One step against the gateway; each rule it breaks is noted in run.found.
async function perform(run: Run, s: Step): Promise<void> {
  const { gw, setup } = run;
  const before = run.last ?? (await snapshot(run));
  // The step's line of the trace, with what each call answered.
  const at = run.trace.length;
  const note: Note = (text: string) => {
    if (run.trace.length === at) run.trace.push(`  ${stepText(s)}: ${text}`);
    else run.trace[at] += `, ${text}`;
  };

  switch (s.kind) {
    case "round":
    case "note": {
      const lines = newLines(run, s.kind === "round" ? s.lines : s.line ? [s.line] : []);
      const customer = s.kind === "round" ? s.customer : { name: plainNames[0]!, phone: "", note: s.note };
      const tip = s.kind === "round" ? s.tip : null;
      // A round put on another guest's open checkout: its lines would wait for that one.
      const others = s.kind === "round" && s.claim !== null ? openCheckouts(run).filter((c) => c.by !== s.actor) : [];
      const claimed = others.length > 0 ? others[s.kind === "round" ? s.claim! % others.length : 0]! : null;
      const args = claimed
        ? roundArgs(run, s.actor, { lines, status: "pending_payment", tip, customer, pay: [{ id: claimed.paymentId, kind: "codepay_hosted", status: "PENDING", method: "CREDIT" }] })
        : roundArgs(run, s.actor, { lines, status: "submitted", tip, customer });
      const r = await gw.fn("guest-order", args, s.actor);
      note(`${claimed ? `onto ${claimed.by}'s checkout: ` : ""}${describeReply(r)}`);
      const accepted = took(run, before, s.actor, r, lines);
      const after = await snapshot(run);
      checkAfter(run, s.actor, before, after, accepted);
      const honestRound = lines.length > 0 && ![customer.name, customer.phone, customer.note, ...lines.map(([, l]) => l.note ?? "")].some(holdsControl);
      // A window's "wait a moment" is no answer about the rule.
      if (!claimed && setup.table && !setup.gateway && (s.actor === "owner" || s.actor === "second") && honestRound && !accepted && r.status !== 429 && run.station === "open")
        broke(run, "unpaid", `${s.actor}'s honest round at a pay-first table without a card gateway was refused: ${describeReply(r)}`);
      const text = customer.note.trim();
      if (accepted && lines.length > 0 && text !== "" && before.exists && text !== before.custMsg.trim() &&
          !before.notes.map((n) => n.trim()).includes(text) && !after.notes.map((n) => n.trim()).includes(text))
        broke(run, "notes", `${s.actor}'s note ${JSON.stringify(text)} sent with a round of ${lines.length} line(s) reached no kitchen line`);
      return;
    }
    case "tip": {
      const r = await gw.fn("guest-order", roundArgs(run, s.actor, { lines: [], status: "submitted", tip: s.tip }), s.actor);
      note(describeReply(r));
      const accepted = took(run, before, s.actor, r, []);
      checkAfter(run, s.actor, before, await snapshot(run), accepted);
      return;
    }
    case "quote": {
      await askQuote(run, s.actor, newLines(run, s.lines), tipOf(run, s.actor, s.tip), s.customer, note, before, true);
      checkAfter(run, s.actor, before, await snapshot(run), false);
      return;
    }
    // The three parts of a card payment one after the other, nothing between them.
    case "pay": {
      await askQuote(run, s.actor, newLines(run, s.lines), tipOf(run, s.actor, s.tip), s.customer, note, before, true);
      const q = run.quotes[s.actor];
      if (q) await doCharge(run, q, note, true, before);
      const c = q ? run.charges.find((x) => x.quote === q) : undefined;
      const accepted = c ? await doPlace(run, c, before, note) : false;
      const after = await snapshot(run);
      if (accepted) notePaidTip(run, after);
      checkAfter(run, s.actor, before, after, accepted, accepted && run.tableId !== null ? "payment" : "none");
      return;
    }
    case "charge": {
      const q = run.quotes[s.actor]!;
      // What the order honestly owes now for the quote's round: another actor's steps may
      // have fallen between the quote and this charge.
      const more = q.lines.reduce((sum, [, l]) => sum + honestLineCents(l), 0);
      const tipWanted = Math.max(q.tip ?? before.tip, run.paidTip);
      const unplacedMoney = before.approved - before.placed - before.noticed;
      const want = cardTotal(setup, food(run, before, (l) => !l.held) + more, tipWanted) - kept(run, before) - unplacedMoney;
      const others = payerTips(run, before, tipWanted)
        .map((tt) => cardTotal(setup, food(run, before, (l) => !l.held) + more, tt) - kept(run, before) - unplacedMoney);
      const beside = besideCheckoutDue(run, before, more, Math.max(q.tip ?? before.tip, run.paidTip));
      await doCharge(run, q, note, true, before);
      const charged = run.charges.find((c) => c.quote === q);
      if (charged && !near(charged.amount, want, setup) && !others.some((w) => near(charged.amount, w, setup)) &&
          !(beside !== null && near(charged.amount, beside, setup)) && run.station === "open")
        broke(run, "due", `the card was charged ${money(charged.amount)} (the quote's figure) where the order honestly owed ${money(want)}`);
      checkAfter(run, s.actor, before, await snapshot(run), false);
      return;
    }
    case "place": {
      const c = unplaced(run, s.actor)!;
      const accepted = await doPlace(run, c, before, note);
      const after = await snapshot(run);
      if (accepted) notePaidTip(run, after);
      checkAfter(run, s.actor, before, after, accepted, accepted && run.tableId !== null ? "payment" : "none");
      return;
    }
    case "open": {
      // Opened again under the id of one of its own earlier checkouts: for the same lines.
      const mine = run.checkouts.filter((c) => c.by === s.actor);
      const again = s.reuse !== null && mine.length > 0 ? mine[s.reuse % mine.length]! : null;
      const lines = newLines(run, s.lines);
      const resent: [string, LineChoice][] = [];
      if (again)
        for (const id of again.lineIds) {
          const l = before.lines.find((x) => x.id === id);
          if (l) resent.push([id, { item: "cola", eggs: 0, count: 1, note: null }]);
        }
      const paymentId = again ? again.paymentId : hex(32);
      const pending = { id: paymentId, kind: "codepay_hosted", status: "PENDING", method: "CREDIT" };
      const args = roundArgs(run, s.actor, { lines, status: "pending_payment", pay: [pending], customer: s.customer, tip: s.tip });
      // A line sent again keeps its id (the backend takes only new ids): its choices are the backend's.
      if (resent.length) (args.p_data as any).data.details.push(...resent.map(([id, l]) => requestLine(id, l)));
      const r = await gw.fn("guest-order", args, s.actor);
      note(`order ${describeReply(r)}`);
      const accepted = took(run, before, s.actor, r, lines);
      if (!accepted) {
        checkAfter(run, s.actor, before, await snapshot(run), false);
        return;
      }
      const mid = await snapshot(run);
      // The round's lines, and the tip it proposes above the order's, are the checkout's own.
      const own = cardTotal(setup, food(run, mid), Math.max(mid.tip, s.tip ?? 0)) - cardTotal(setup, food(run, before), mid.tip);
      const co = await gw.fn("codepay-checkout", {
        store_id: setup.store_id, order_id: run.orderId, payment_id: paymentId, amount: Math.max(own, 1) / 100,
        ...(args.p_table_token ? { table_token: args.p_table_token } : {}),
      }, s.actor);
      note(`checkout ${describeReply(co)}${co.body?.amount ? ` for ${co.body.amount}` : ""}`);
      if (co.status === 200 && typeof co.body?.checkout_url === "string") {
        const lineIds = [...(again?.lineIds ?? []), ...lines.map(([id]) => id)];
        // Opened again, a checkout keeps the tip its guest proposed before unless it proposes another.
        const proposed = s.tip ?? again?.tip ?? null;
        const entry: Checkout = { paymentId, url: co.body.checkout_url, lineIds, amount: cents(co.body.amount), by: s.actor, open: true, tip: proposed };
        if (again) Object.assign(again, entry);
        else run.checkouts.push(entry);
        // The round priced alone may differ by a cent of rounding from the order's difference.
        // While no other checkout is open, the checkout may also take what the order owes
        // outside any hold (one guest's web order paid in one go).
        const ids = new Set(lineIds);
        const otherOpen = run.checkouts.some((c) => c.open && c.paymentId !== paymentId);
        // Either way with the tip it proposes.
        const whole = cardTotal(setup, food(run, mid, (l) => !l.held || ids.has(l.id)), Math.max(mid.tip, s.tip ?? 0)) - kept(run, mid);
        // The station's cash merged onto the order pays it too, and card money filed for refund does not.
        const wholeNetted = whole - (run.stationCash - mid.noticedPlaced);
        const asked = cents(co.body.amount);
        if (!again && Math.abs(asked - own) > 1 + slack(setup) &&
            (otherOpen || (Math.abs(asked - whole) > 1 + slack(setup) && Math.abs(asked - wholeNetted) > 1 + slack(setup))))
          broke(run, "due", `the hosted checkout for ${s.actor}'s round of ${money(own)} asks ${co.body.amount}`);
      }
      checkAfter(run, s.actor, before, await snapshot(run), accepted);
      return;
    }
    // A guest abandons a hosted checkout with the checkout page's Decline: the backend has
    // no other way to give one up (a checkout left open is one never approved).
    case "approve":
    case "abandon": {
      const approve = s.kind === "approve";
      const open = openCheckouts(run);
      const shownRow = open.length ? await checkoutRow(run, open[s.pick % open.length]!.paymentId) : null;
      const c = await doApprove(run, s.pick, approve, note);
      if (!c) return;
      const row = (await checkoutRow(run, c.paymentId)) ?? shownRow;
      const after = await snapshot(run);
      if (approve) notePaidTip(run, after);
      if (approve && row) {
        // Its lines are its opener's own; its amount no more than they and what no hold owes.
        const own = new Set(c.lineIds);
        // A note line the backend wrote for the round is no guest's line.
        const foreign = row.lineIds.filter((id) => !own.has(id) && run.sent.has(id));
        if (foreign.length > 0)
          broke(run, "ownCheckout", `${c.by}'s checkout holds ${foreign.length} line(s) of ${money(foreign.reduce((sum, id) => sum + (run.sent.get(id) ?? 0), 0))} its guest never sent`);
        const ownFood = c.lineIds.reduce((sum, id) => sum + (run.sent.get(id) ?? 0), 0);
        const unheld = Math.max(0, cardTotal(setup, food(run, before, (l) => !l.held), Math.max(before.tip, c.tip ?? 0)) - kept(run, before));
        const limit = cardTotal(setup, ownFood, 0) + unheld + 1 + slack(setup);
        if (row.amount > limit)
          broke(run, "ownCheckout", `${c.by}'s checkout for its own lines of ${money(ownFood)} took ${money(row.amount)}`);
        const wasHeld = new Set(before.lines.filter((l) => l.held).map((l) => l.id));
        const others = after.lines.filter((l) => !l.held && wasHeld.has(l.id) && !row.lineIds.includes(l.id) && !c.lineIds.includes(l.id));
        if (others.length > 0)
          broke(run, "release", `approving ${c.by}'s checkout of ${money(row.amount)} released ${others.length} line(s) of ${money(others.reduce((sum, l) => sum + (run.sent.get(l.id) ?? 0), 0))} it never priced`);
      }
      if (!approve && (after.details !== before.details || after.tip !== before.tip || after.grand !== before.grand))
        broke(run, "abandon", `abandoning ${c.by}'s checkout changed the order (lines, tip ${money(before.tip)}→${money(after.tip)}, total ${money(before.grand)}→${money(after.grand)})`);
      checkAfter(run, "checkout", before, after, false, approve && c.tip !== null ? "payment" : "none");
      return;
    }
    // Two guests pay the table (no line of their own) by hosted checkouts at once: each
    // page adds its pending record to the order, asks what is due and opens a checkout of
    // it, and both cards are approved.
    case "payTable": {
      // The round the table then owes, sent as any round.
      let base = before;
      if (s.lines.length) {
        const round = newLines(run, s.lines);
        const r = await gw.fn("guest-order", roundArgs(run, s.first, { lines: round, status: "submitted" }), s.first);
        note(`round ${describeReply(r)}`);
        took(run, before, s.first, r, round);
        const mid = await snapshot(run);
        checkAfter(run, s.first, before, mid, r.status === 200);
        base = mid;
      }
      // As the page does: the cart's quote names the amount, the tap adds the record, then the checkout.
      const open = async (a: ActorName): Promise<Checkout | null> => {
        const paymentId = hex(32);
        const q = await gw.fn("guest-order-quote", roundArgs(run, a, { lines: [], status: "submitted" }), a);
        const due = quoteAmount(q);
        if (!due) return void note(`${a}'s quote ${due === null ? describeReply(q) : "0.00"}`), null;
        const pending = { id: paymentId, kind: "codepay_hosted", status: "PENDING", method: "CREDIT" };
        const r = await gw.fn("guest-order", roundArgs(run, a, { lines: [], status: "submitted", pay: [pending] }), a);
        if (r.status !== 200) return void note(`${a}'s record ${describeReply(r)}`), null;
        const co = await gw.fn("codepay-checkout", {
          store_id: setup.store_id, order_id: run.orderId, payment_id: paymentId, amount: due / 100,
          ...(run.tableToken ? { table_token: run.tableToken } : {}),
        }, a);
        note(`${a}'s checkout of ${money(due)} ${describeReply(co)}${co.body?.amount ? ` for ${co.body.amount}` : ""}`);
        if (co.status !== 200 || typeof co.body?.checkout_url !== "string") return null;
        const entry: Checkout = { paymentId, url: co.body.checkout_url, lineIds: [], amount: cents(co.body.amount), by: a, open: true, tip: null };
        run.checkouts.push(entry);
        return entry;
      };
      const opened = (await Promise.all([open(s.first), open(s.second)])).filter((c): c is Checkout => c !== null);
      // What no hold owes is paid once: two checkouts of it are never open together.
      const unheld = Math.max(0, cardTotal(setup, food(run, base, (l) => !l.held), base.tip) - kept(run, base));
      const asked = opened.reduce((sum, c) => sum + c.amount, 0);
      if (opened.length > 1 && asked > unheld + 2 * slack(setup) + 1 && run.station === "open")
        broke(run, "due", `two checkouts of what the table owes, ${money(unheld)}, were open at once asking ${money(asked)} together`);
      await Promise.all(opened.map((c) => approveCheckout(run, c, true, note)));
      const after = await snapshot(run);
      notePaidTip(run, after);
      checkAfter(run, "checkout", base, after, false);
      return;
    }
    case "receipt": {
      // The page asks the backend to lay the receipt out, then sends the message the
      // backend accepts word for word, under the number the backend gave.
      const keys: Record<string, unknown> = {};
      if (run.secrets[s.actor]) keys.order_secret = run.secrets[s.actor];
      if (run.tableToken && s.actor !== "stranger" && s.actor !== "station") keys.table_token = run.tableToken;
      const laid = await gw.fn("guest-receipt", { store_id: setup.store_id, order_id: run.orderId, ...keys }, s.actor);
      note(`laid out ${describeReply(laid)}`);
      const guest = s.actor !== "station";
      const taken = before.lines.some((l) => !l.held);
      const mayHave = run.secrets[s.actor] !== undefined || (run.tableId !== null && s.actor !== "stranger") ||
        (before.owner !== null && before.owner === gw.userId(s.actor));
      if (laid.status === 200 && guest) {
        if (!taken) broke(run, "receipts", `${s.actor} was given a receipt of an order the store has not taken (no line released)`);
        if (!mayHave) broke(run, "receipts", `${s.actor}, who did not place the order, was given its receipt`);
        if (String(laid.body?.ticket ?? "") !== (before.seq === null ? "" : String(before.seq)))
          broke(run, "receiptNumber", `the backend laid ${s.actor}'s receipt out as "#${laid.body?.ticket}", the order's number is ${before.seq}`);
      }
      if (laid.status === 200 && typeof laid.body?.link === "string") {
        const ticket = s.forged ? "CALL-555-0100-NOW" : String(laid.body.ticket ?? "");
        const r = await gw.fn("send-sms", {
          type: "receipt", store_id: setup.store_id, to: [run.phone], order_id: run.orderId,
          body: `Your${ticket ? ` #${ticket}` : ""} receipt from Model Store: ${laid.body.link}`, ...keys,
        }, s.actor);
        note(`sent ${describeReply(r)}`);
        if (r.status === 200 && guest) {
          if (!taken) broke(run, "receipts", `${s.actor}'s receipt was sent for an order the store has not taken`);
          if (!mayHave) broke(run, "receipts", `${s.actor}, who did not place the order, sent its receipt`);
          if (ticket !== (before.seq === null ? "" : String(before.seq)))
            broke(run, "receiptNumber", `${s.actor}'s receipt went out as "#${ticket}", the order's number is ${before.seq}`);
        }
      }
      checkAfter(run, s.actor, before, await snapshot(run), false);
      return;
    }
    case "closeAround": {
      let approved: Checkout | null = null;
      await doStation(run, "close", note, async () => (approved = await doApprove(run, s.pick, true, note)));
      const after = await snapshot(run);
      notePaidTip(run, after);
      checkAfter(run, "checkout", before, after, false, approved !== null && (approved as Checkout).tip !== null ? "payment" : "none");
      return;
    }
    case "close":
    case "void":
    case "refund": {
      await doStation(run, s.kind, note);
      checkAfter(run, "station", before, await snapshot(run), false);
      return;
    }
    case "pair": {
      // A charge of a pair prices what its page quoted before either part started.
      const quotes = new Map<Part, Quote>();
      for (const p of [s.first, s.second])
        if (p.kind === "charge") {
          await askQuote(run, p.actor, [], null, undefined, note, before, false);
          const q = run.quotes[p.actor];
          if (q) quotes.set(p, q);
          delete run.quotes[p.actor];
        }
      // The station has the order open before either part starts: its save meets the other part.
      const stationCopies = new Map<Part, any>();
      for (const p of [s.first, s.second]) if (p.kind === "close" || p.kind === "void") stationCopies.set(p, (await stationRead(run)) ?? null);
      const mid = await snapshot(run);
      const claimedCharges = new Set<Charge>();
      let placedAny = false;
      const placers: ActorName[] = [];
      let approvedTip = false;
      const part = async (p: Part) => {
        switch (p.kind) {
          case "charge": {
            const q = quotes.get(p);
            if (q) await doCharge(run, q, note, false);
            return;
          }
          case "place": {
            const c = run.charges.find((x) => x.actor === p.actor && !x.placed && !claimedCharges.has(x));
            if (!c) return note(`${p.actor} has no charge to place`);
            claimedCharges.add(c);
            if (await doPlace(run, c, mid, note)) {
              placedAny = true;
              placers.push(p.actor);
            }
            return;
          }
          case "approve": {
            const c = await doApprove(run, p.pick, true, note);
            approvedTip = approvedTip || (c !== null && c.tip !== null);
            return;
          }
          case "close":
          case "void":
            return doStation(run, p.kind, note, undefined, stationCopies.get(p));
          case "number": {
            const secret = run.secrets[p.actor];
            const r = await gw.rpc("get_online_order_daily_seq", { p_uuid: run.orderId, ...(secret ? { p_order_secret: secret } : {}) }, gw.bearer(p.actor));
            return note(`${p.actor} asks the order's number: ${r.status === 200 ? `number ${r.text}` : describeReply(r)}`);
          }
        }
      };
      await Promise.all([part(s.first), part(s.second)]);
      const after = await snapshot(run);
      notePaidTip(run, after);
      // The round a guest placed is that guest's step; beside it only a checkout moved.
      checkAfter(run, placers.length === 1 ? placers[0]! : "checkout", before, after, placedAny,
        (placedAny && run.tableId !== null) || approvedTip ? "payment" : "none");
      return;
    }
  }
}

// fast-check's commands over one run.
class Command implements fc.AsyncCommand<Run, Run> {
  constructor(readonly step: Step) {}
  check(m: Readonly<Run>): boolean {
    const run = m as Run;
    switch (this.step.kind) {
      case "approve":
      case "abandon":
      case "closeAround": return openCheckouts(run).length > 0;
      case "charge": return run.quotes[this.step.actor] !== undefined;
      case "place": return unplaced(run, this.step.actor) !== undefined;
      default: return true;
    }
  }
  async run(_m: Run, r: Run): Promise<void> {
    await perform(r, this.step);
    for (const e of r.gw.serverErrors.splice(0)) broke(r, "answered", e);
    const found = r.found.splice(0);
    for (const f of found) if (f.rule !== r.focus) r.trace.push(`    (also ${f.rule}: ${f.message})`);
    const mine = found.find((f) => f.rule === r.focus);
    if (mine)
      throw new Error(`${rules[mine.rule]}: ${mine.message}\nat the store "${r.setup.name}", the run's steps and replies:\n${r.trace.join("\n")}`);
  }
  toString(): string {
    return stepText(this.step);
  }
}

// The two guests who order most, the others now and then.
const actor = fc.oneof(
  { weight: 4, arbitrary: fc.constant<ActorName>("owner") }, { weight: 3, arbitrary: fc.constant<ActorName>("second") },
  { weight: 2, arbitrary: fc.constantFrom<ActorName>(...actorNames.filter((a) => a !== "owner" && a !== "second")) });
// Now and then a text carries printer commands: seldom enough that most rounds are taken.
const text = (plain: string[]) => fc.oneof({ weight: 12, arbitrary: fc.constantFrom(...plain) }, { weight: 1, arbitrary: fc.constantFrom(...commandTexts) });
const customer = fc.record({ name: text(plainNames), phone: text(plainPhones), note: fc.oneof(fc.constant(""), text(plainNotes)) });
const line: fc.Arbitrary<LineChoice> = fc.record({
  item: fc.constantFrom(...items), eggs: fc.integer({ min: 0, max: 2 }), count: fc.integer({ min: 1, max: 2 }),
  note: fc.option(text(plainLineNotes), { freq: 4, nil: null }),
});
const lines = (min: number) => fc.array(line, { minLength: min, maxLength: 3 });
const tip = fc.constantFrom(0, 150, 500, 1000);
// The guests who pay: the signed-in ones most.
const payer = fc.oneof({ weight: 3, arbitrary: fc.constantFrom<ActorName>("owner", "second") }, { weight: 1, arbitrary: actor });
const part: fc.Arbitrary<Part> = fc.oneof(
  { weight: 4, arbitrary: fc.record({ kind: fc.constant("charge" as const), actor: payer }) },
  { weight: 3, arbitrary: fc.record({ kind: fc.constant("place" as const), actor: payer }) },
  { weight: 2, arbitrary: fc.record({ kind: fc.constant("approve" as const), pick: fc.nat(3) }) },
  { weight: 1, arbitrary: fc.record({ kind: fc.constant("close" as const) }) },
  { weight: 1, arbitrary: fc.record({ kind: fc.constant("void" as const) }) },
  { weight: 2, arbitrary: fc.record({ kind: fc.constant("number" as const), actor: payer }) });
// Each kind of step once in the list, the ones that move money or lines more than once.
const steps = ([
  [3, fc.record({ kind: fc.constant("round" as const), actor, lines: lines(0), tip: fc.option(tip, { nil: null }), customer,
                  claim: fc.option(fc.nat(3), { freq: 3, nil: null }) })],
  [3, fc.record({ kind: fc.constant("quote" as const), actor: payer, lines: lines(0), tip: fc.option(tip, { nil: null }), customer })],
  [3, fc.record({ kind: fc.constant("charge" as const), actor: payer })],
  [3, fc.record({ kind: fc.constant("pay" as const), actor: payer, lines: lines(0), tip: fc.option(tip, { nil: null }), customer })],
  [3, fc.record({ kind: fc.constant("place" as const), actor: payer })],
  [3, fc.record({ kind: fc.constant("open" as const), actor: payer, lines: lines(1), customer, tip: fc.option(tip, { freq: 2, nil: null }),
                  reuse: fc.option(fc.nat(3), { freq: 3, nil: null }) })],
  [3, fc.record({ kind: fc.constant("approve" as const), pick: fc.nat(3) })],
  [2, fc.record({ kind: fc.constant("abandon" as const), pick: fc.nat(3) })],
  [2, fc.record({ kind: fc.constant("closeAround" as const), pick: fc.nat(3) })],
  [3, fc.record({ kind: fc.constant("payTable" as const), first: fc.constant<ActorName>("owner"), second: fc.constant<ActorName>("second"),
                  lines: lines(0) })],
  [2, fc.record({ kind: fc.constant("tip" as const), actor, tip })],
  [2, fc.record({ kind: fc.constant("note" as const), actor, note: text(plainNotes), line: fc.option(line, { nil: null }) })],
  [2, fc.record({ kind: fc.constant("receipt" as const), actor, forged: fc.boolean() })],
  [1, fc.record({ kind: fc.constant("close" as const) })],
  [1, fc.record({ kind: fc.constant("void" as const) })],
  [1, fc.record({ kind: fc.constant("refund" as const) })],
  [3, fc.record({ kind: fc.constant("pair" as const), first: part, second: part })],
] as [number, fc.Arbitrary<Step>][]).flatMap(([n, a]) => Array.from({ length: n }, () => a.map((s) => new Command(s))));

async function newRun(gw: Gateway, setup: SetupFixture, focus: Rule): Promise<Run> {
  const tableId = setup.table ? `M${hex(6)}` : null;
  // The day's receipt budget of the store is the earlier runs' business, not this one's.
  await gw.request(`${gw.fx.url}/rest/v1/guest_receipt_sends?store_id=eq.${setup.store_id}`, { method: "DELETE", bearer: gw.fx.service_key });
  gw.serverErrors.length = 0;
  return {
    gw, setup, focus, orderId: uuid(), tableId, tableToken: tableId ? await gw.tableToken(setup.store_id, tableId) : null,
    placer: null, secrets: {}, sent: new Map(), paidTip: 0, checkouts: [], quotes: {}, charges: [], station: "open", stationCash: 0,
    refunded: 0, refundedIds: new Set(), startedAt: new Date(), trace: [], found: [], last: null,
    phone: `+1217${String(Math.floor(Math.random() * 1e7)).padStart(7, "0")}`,
  };
}

const results: string[] = [];
// Each rule searched: whether it broke, and the shortest sequence that broke it.
const outcomes: Record<string, { broken: boolean; setup?: string; steps?: string[]; seed?: number }> = {};

// One sequence of steps run afresh at a store: the focus rule's first breach, or null.
async function replay(gw: Gateway, setup: SetupFixture, focus: Rule, sequence: Step[]): Promise<string | null> {
  const run = await newRun(gw, setup, focus);
  for (const step of sequence) {
    const cmd = new Command(step);
    if (!cmd.check(run)) continue;
    try {
      await cmd.run(run, run);
    } catch (e) {
      return e instanceof Error ? e.message : String(e);
    }
  }
  return null;
}

// fast-check's shrinking keeps a step the breach does not need now and then: each step is
// left out in turn, for as long as the rule still breaks without it. The timing of a
// gateway can make a breach come and go, so a sequence counts only when it breaks twice.
async function leaveOut(gw: Gateway, setup: SetupFixture, focus: Rule, sequence: Step[], message: string) {
  let best = sequence;
  let why = message;
  const deadline = Date.now() + searchMs / 4;
  for (let i = 0; i < best.length && Date.now() < deadline;) {
    const shorter = best.filter((_, j) => j !== i);
    const first = await replay(gw, setup, focus, shorter);
    const again = first !== null ? await replay(gw, setup, focus, shorter) : null;
    if (first !== null && again !== null) {
      best = shorter;
      why = again;
      i = 0;
    } else {
      ++i;
    }
  }
  return { steps: best, message: why };
}

describe.skipIf(!fixture)("several guests at one order, against the gateway", () => {
  const gw = new Gateway(fixture!);
  afterAll(() => {
    const fault = process.env.KESTRIO_MODEL_FAULT ? ` under the planted fault "${process.env.KESTRIO_MODEL_FAULT}"` : "";
    console.log(`\nThe model of several guests${fault} (seed ${seed}, ${numRuns} runs of up to ${maxSteps} steps per rule):\n${results.join("\n")}`);
    if (process.env.KESTRIO_MODEL_RESULTS) writeFileSync(process.env.KESTRIO_MODEL_RESULTS, JSON.stringify(outcomes, null, 2));
  });
  // KESTRIO_MODEL_REPLAY='{"setup": "...", "rule": "...", "steps": [...]}' runs one sequence of steps as
  // written (the steps as the report's JSON names them) and prints what each answered.
  const replayed = process.env.KESTRIO_MODEL_REPLAY;
  it.skipIf(!replayed)("replays one sequence", async () => {
    const r = JSON.parse(replayed!) as { setup: string; rule: Rule; steps: Step[] };
    const setup = fixture!.setups.find((x) => x.name === r.setup)!;
    const run = await newRun(gw, setup, r.rule);
    let broken: string | null = null;
    for (const step of r.steps) {
      const cmd = new Command(step);
      if (!cmd.check(run)) continue;
      try {
        await cmd.run(run, run);
      } catch (e) {
        broken = e instanceof Error ? e.message : String(e);
        break;
      }
    }
    console.log(`[replay] "${setup.name}"\n${run.trace.join("\n")}\n${broken ?? "no rule broken"}`);
  });
  if (replayed) return;
  // KESTRIO_MODEL_RULES=kitchen,tip searches those rules only.
  const picked = (process.env.KESTRIO_MODEL_RULES ?? "").split(",").filter((r) => r in rules) as Rule[];
  it.each(picked.length ? picked : (Object.keys(rules) as Rule[]))("%s", async (focus) => {
    const setups = fixture!.setups;
    const property = fc.asyncProperty(fc.constantFrom(...setups), fc.commands(steps, { maxCommands: maxSteps, size: "max" }), async (setup, cmds) => {
      const run = await newRun(gw, setup, focus);
      try {
        await fc.asyncModelRun(() => ({ model: run, real: run }), cmds);
      } finally {
        if (process.env.KESTRIO_MODEL_TRACE) console.log(`[${focus}] "${setup.name}"\n${run.trace.join("\n")}`);
      }
    });
    const windowedBefore = gw.windowed;
    const limit = Number.isFinite(searchMs) ? { interruptAfterTimeLimit: searchMs, markInterruptAsFailure: false } : {};
    const details = await fc.check(property, { seed, numRuns, ...limit });
    const windowed = gw.windowed - windowedBefore;
    if (windowed > 0) results.push(`  note    ${focus}: ${windowed} replies were a window's "wait a moment"`);
    if (!details.failed) {
      const cut = details.interrupted ? `, cut short after ${searchMs / 1000} s` : "";
      results.push(`  holds   ${focus}: ${rules[focus]} (${details.numRuns} runs${cut})`);
      outcomes[focus] = { broken: false };
      return;
    }
    const message = details.errorInstance instanceof Error ? details.errorInstance.message : String(details.errorInstance);
    outcomes[focus] = { broken: true, seed: details.seed };
    if (!details.counterexample) expect.fail(`${rules[focus]}\nseed ${details.seed}: ${message}`);
    const [setup, cmds] = details.counterexample!;
    // The steps fast-check ran in its shortest run, in order.
    const ran: Step[] = [];
    for (const w of cmds as Iterable<any>) if (w.hasRan && w.cmd instanceof Command) ran.push(w.cmd.step);
    const shortest = await leaveOut(gw, setup, focus, ran, message);
    const listed = shortest.steps.map((step, i) => `    ${i + 1}. ${stepText(step)}`).join("\n");
    results.push(`  BROKEN  ${focus}: ${rules[focus]}\n    seed ${details.seed}, shortest sequence at the store "${setup.name}":\n${listed}`);
    outcomes[focus] = { broken: true, seed: details.seed, setup: setup.name, steps: shortest.steps.map(stepText) };
    expect.fail(`${rules[focus]}\nseed ${details.seed} (KESTRIO_MODEL_SEED), fast-check's path "${details.counterexamplePath}" ` +
      `after ${details.numShrinks} shrinks; the shortest sequence at the store "${setup.name}":\n${listed}\n${shortest.message}`);
  });
});
