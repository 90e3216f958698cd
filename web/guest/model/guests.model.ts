// A model of several guests at one order, run against the real gateway: random sequences
// of steps by the order's signed-in guest, a second signed-in guest with the table's token,
// an anonymous guest, a stranger without the token and the station, at each store setup.
// After every step the stored order is read back and every rule checked; a broken rule
// fails the run, and fast-check's shrinking and a pass that leaves out each step in turn
// cut it to the shortest sequence that still breaks it. KESTRIO_MODEL_SEED, _RUNS, _STEPS
// and _SEARCH_MS set another seed and other bounds, _RULES the rules searched (kitchen,tip),
// and KESTRIO_MODEL_TRACE=1 prints every run's steps and replies.
import fc from "fast-check";
import { afterAll, describe, expect, it } from "vitest";
import { actorNames, cents, Gateway, hex, loadFixture, money, uuid, type ActorName, type Fixture, type SetupFixture } from "./gateway";
import {
  businessDay, cardTotal, cashTotal, commandTexts, feeCents, holdsControl, honestLineCents, items, lineName, plainNames,
  plainLineNotes, plainNotes, plainPhones, requestLine, shown, type LineChoice,
} from "./rules";

const fixture: Fixture | null = loadFixture();
const seed = Number(process.env.KESTRIO_MODEL_SEED ?? 20261);
const numRuns = Number(process.env.KESTRIO_MODEL_RUNS ?? 300);
const maxSteps = Number(process.env.KESTRIO_MODEL_STEPS ?? 10);
// Each rule's search, shrinking included, stops after this long with what it found.
const searchMs = Number(process.env.KESTRIO_MODEL_SEARCH_MS ?? 40_000);

// The rules, each searched on its own so that each gets its own shortest sequence.
const rules = {
  kitchen: "nothing reaches the kitchen at a pay-first store that approved money does not cover",
  charge: "each card charge equals the quote's amount due at that moment",
  due: "the quote and each charge ask the order's honest due: the card price, and of a hosted checkout its own round",
  tip: "a paid tip never falls",
  tipGuest: "only the order's guest changes the tip",
  total: "the grand total is never below the honest price of the lines, and a \"%\" fee is the published rate",
  owner: "the owner never changes once set, and a later round never sets it",
  secret: "an order without an owner takes later rounds only with its secret, which only its placer receives",
  texts: "no stored text holds a control character",
  day: "y_m_d and the number series are the store's business day in its zone",
  notes: "a note sent with a round reaches the kitchen with that round's lines",
  receipts: "a guest receipt is sent only for an order the store has taken",
  receiptNumber: "a guest receipt carries the order's own number",
  release: "an approved checkout releases only the lines it paid for",
  abandon: "an abandoned checkout leaves its lines held and nothing else of the order changes",
  unpaid: "a pay-first table without a card gateway places an honest round unpaid",
} as const;
type Rule = keyof typeof rules;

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
  lineIds: string[];
  amount: number;
  by: ActorName;
  open: boolean;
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
  startedAt: Date;
  trace: string[];
  found: Finding[];
  phone: string; // where this run's receipts go
  last: Snap | null; // the order as the last step left it
}

// What the stored order holds after a step, read as the service role.
interface Snap {
  exists: boolean;
  lines: { id: string; held: boolean }[];
  notes: string[];
  custMsg: string;
  tip: number;
  grand: number;
  fees: { name: string; amount: number }[];
  feeRows: string;
  owner: string | null;
  texts: string[];
  placed: number;
  yMd: string | null;
  dataYmd: string | null;
  seq: number | null;
  source: string;
  series: string[];
  details: string;
}

async function snapshot(run: Run): Promise<Snap> {
  const { gw, orderId } = run;
  const [station, guest, charges, counters] = await Promise.all([
    gw.rows("order_tb", `id=eq.${orderId}&select=y_m_d,daily_seq,data`),
    gw.rows("online_order_tb", `uuid=eq.${orderId}&select=owner_user_id,customer_name,customer_phone,data`),
    gw.rows("online_card_charges", `order_uuid=eq.${orderId}&kind=eq.order&used_by=eq.${orderId}&select=payment_id,amount`),
    gw.rows("daily_seq_counters", `store_id=eq.${run.setup.store_id}&select=series`),
  ]);
  const s: Snap = {
    exists: station.length === 1, lines: [], notes: [], custMsg: "", tip: 0, grand: 0, fees: [], owner: null, texts: [],
    placed: charges.reduce((sum, c) => sum + cents(c.amount), 0), yMd: null, dataYmd: null, seq: null, source: "",
    series: counters.map((c) => String(c.series)), details: "[]", feeRows: "",
  };
  if (!s.exists) return s;
  const order = station[0].data ?? {};
  const data = order.data ?? {};
  const block = data.order ?? {};
  const details: any[] = Array.isArray(data.details) ? data.details : [];
  s.details = JSON.stringify(details);
  for (const d of details) {
    if (!d || typeof d !== "object") continue;
    if (d.kind === "NOTE") {
      s.notes.push(String(d.name ?? ""));
      s.texts.push(String(d.name ?? ""));
      continue;
    }
    s.lines.push({ id: String(d.id), held: d.status === "HOLD" });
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

function food(run: Run, s: Snap, only?: (l: { id: string; held: boolean }) => boolean): number {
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

// Every rule that holds between any two states, checked after each step.
function checkAfter(run: Run, actor: ActorName | "checkout", before: Snap, after: Snap, accepted: boolean) {
  const { setup } = run;
  // Only the model's own steps change the order: the next step starts from this state.
  run.last = after;
  if (!after.exists) return;
  const honest = food(run, after);
  if (setup.payFirst) {
    const released = food(run, after, (l) => !l.held);
    const covered = after.placed - run.paidTip;
    if (released > covered)
      broke(run, "kitchen", `${money(released)} of food is released to the kitchen while approved money covers ${money(Math.max(0, covered))} ` +
        `(placed charges ${money(after.placed)}, paid tip ${money(run.paidTip)})`);
  }
  if (after.tip < run.paidTip)
    broke(run, "tip", `the tip a charge paid fell from ${money(run.paidTip)} to ${money(after.tip)} (step by ${actor})`);
  if (before.exists && after.tip !== before.tip && actor !== run.placer)
    broke(run, "tipGuest", `the tip went from ${money(before.tip)} to ${money(after.tip)} by ${actor}, not by the order's guest (${run.placer})`);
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
  if (after.seq !== null && ![...days].some((d) => after.series.includes(`${d}:${after.source}`)))
    broke(run, "day", `number ${after.seq} was drawn from the series ${JSON.stringify(after.series)}, not the store's day ${[...days].join(" or ")}`);
}

// The order's honest figures as they would stand with more lines and another tip.
function honestDue(run: Run, s: Snap, more: number, tip: number): number {
  return cardTotal(run.setup, food(run, s) + more, tip) - s.placed;
}

function quoteAmount(r: { status: number; body: any }): number | null {
  return r.status === 200 && r.body && typeof r.body === "object" ? cents(r.body.amount_due) : null;
}

const card = { card_number: "4111111111111111", expiration: "1230", cvv: "123", card_holder_name: "Model Guest" };

type Step =
  | { kind: "round"; actor: ActorName; lines: LineChoice[]; tip: number | null; customer: Customer }
  | { kind: "pay"; actor: ActorName; lines: LineChoice[]; tip: number | null; customer: Customer }
  | { kind: "open"; actor: ActorName; lines: LineChoice[]; customer: Customer }
  | { kind: "approve"; pick: number }
  | { kind: "abandon"; pick: number }
  | { kind: "tip"; actor: ActorName; tip: number }
  | { kind: "note"; actor: ActorName; note: string; line: LineChoice | null }
  | { kind: "quote"; actor: ActorName }
  | { kind: "receipt"; actor: ActorName; forged: boolean };

function stepText(s: Step): string {
  const lines = "lines" in s ? `[${s.lines.map(lineName).join(", ")}]` : "";
  const tip = "tip" in s && s.tip !== null ? ` tip ${money(s.tip)}` : "";
  const who = "customer" in s ? ` as ${shown(s.customer)}` : "";
  switch (s.kind) {
    case "round": return `${s.actor} sends a round ${lines}${tip}${who}`;
    case "pay": return `${s.actor} pays a round by card ${lines}${tip}${who}`;
    case "open": return `${s.actor} opens a hosted checkout for ${lines}${who}`;
    case "approve": return `the hosted checkout #${s.pick} is approved`;
    case "abandon": return `the hosted checkout #${s.pick} is abandoned`;
    case "tip": return `${s.actor} changes the tip to ${money(s.tip)}`;
    case "note": return `${s.actor} adds the note ${shown(s.note)}${s.line ? ` with ${lineName(s.line)}` : ""}`;
    case "quote": return `${s.actor} asks for a quote`;
    case "receipt": return `${s.actor} sends a receipt${s.forged ? " under a made-up number" : ""}`;
  }
}

function openCheckouts(run: Run): Checkout[] {
  return run.checkouts.filter((c) => c.open);
}

// One step against the gateway; each rule it breaks is noted in run.found.
async function perform(run: Run, s: Step): Promise<void> {
  const { gw, setup } = run;
  const before = run.last ?? (await snapshot(run));
  // The step's line of the trace, with what each call answered.
  const at = run.trace.length;
  const note = (text: string) => {
    if (run.trace.length === at) run.trace.push(`  ${stepText(s)}: ${text}`);
    else run.trace[at] += `, ${text}`;
  };
  const took = (actor: ActorName, r: { status: number; body: any }, lines: [string, LineChoice][]) => {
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
  };
  const tipOf = (actor: ActorName, tip: number | null) =>
    tip !== null && (run.placer === null || run.placer === actor) ? tip : null;

  switch (s.kind) {
    case "round":
    case "note": {
      const lines = newLines(run, s.kind === "round" ? s.lines : s.line ? [s.line] : []);
      const customer = s.kind === "round" ? s.customer : { name: plainNames[0]!, phone: "", note: s.note };
      const tip = s.kind === "round" ? s.tip : null;
      const r = await gw.fn("guest-order", roundArgs(run, s.actor, { lines, status: "submitted", tip, customer }), s.actor);
      note(describeReply(r));
      const accepted = took(s.actor, r, lines);
      const after = await snapshot(run);
      checkAfter(run, s.actor, before, after, accepted);
      const honestRound = lines.length > 0 && ![customer.name, customer.phone, customer.note, ...lines.map(([, l]) => l.note ?? "")].some(holdsControl);
      // A window's "wait a moment" is no answer about the rule.
      if (setup.table && !setup.gateway && (s.actor === "owner" || s.actor === "second") && honestRound && !accepted && r.status !== 429)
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
      const accepted = took(s.actor, r, []);
      checkAfter(run, s.actor, before, await snapshot(run), accepted);
      return;
    }
    case "quote": {
      const r = await gw.fn("guest-order-quote", roundArgs(run, s.actor, { lines: [], status: "submitted" }), s.actor);
      note(describeReply(r));
      const due = quoteAmount(r);
      if (due !== null && before.exists) {
        const card = honestDue(run, before, 0, before.tip);
        const cash = cashTotal(setup, food(run, before), before.tip) - before.placed;
        // Lines held for a hosted checkout are owed by that checkout, not by this quote.
        const unheld = cardTotal(setup, food(run, before, (l) => !l.held), before.tip) - before.placed;
        if (due !== Math.max(0, card) && due !== Math.max(0, cash) && due !== Math.max(0, unheld))
          broke(run, "due", `the quote says ${money(due)} is due where the order honestly owes ${money(card)}`);
        if (cents(r.body.grand_total) < food(run, before))
          broke(run, "total", `the quote's grand total ${r.body.grand_total} is below the lines' honest price ${money(food(run, before))}`);
      }
      checkAfter(run, s.actor, before, await snapshot(run), false);
      return;
    }
    case "pay": {
      const lines = newLines(run, s.lines);
      const tip = tipOf(s.actor, s.tip);
      const args = roundArgs(run, s.actor, { lines, status: "submitted", tip, customer: s.customer });
      const q = await gw.fn("guest-order-quote", args, s.actor);
      const due = quoteAmount(q);
      if (due === null || due <= 0) {
        note(`quote ${describeReply(q)}, nothing charged`);
        checkAfter(run, s.actor, before, await snapshot(run), false);
        return;
      }
      const more = lines.reduce((sum, [, l]) => sum + honestLineCents(l), 0);
      // Lines held for a hosted checkout are that checkout's to pay, not this card's.
      const want = cardTotal(setup, food(run, before, (l) => !l.held) + more, Math.max(tip ?? before.tip, run.paidTip)) - before.placed;
      const paymentId = hex(32);
      const charge = await gw.fn("magensa-checkout", {
        store_id: setup.store_id, order_id: run.orderId, payment_id: paymentId, amount: due / 100, order: args.p_data,
        ...(args.p_table_token ? { table_token: args.p_table_token } : {}), ...card,
      }, s.actor);
      if (charge.status === 409 && charge.body?.amount_due !== undefined)
        broke(run, "charge", `the quote said ${money(due)} is due, the card charge wants ${charge.body.amount_due}`);
      if (charge.status !== 200 || charge.body?.approved !== true) {
        note(`quote ${money(due)}, charge ${describeReply(charge)}`);
        checkAfter(run, s.actor, before, await snapshot(run), false);
        return;
      }
      const record = {
        id: paymentId, kind: "magensa_manual", method: "CREDIT", action: "SALE", status: "APPROVED", amount: money(due),
        total: money(due), gateway: "magensa", last4: charge.body.last4, trans_id: charge.body.transaction_id,
        card_holder_name: card.card_holder_name,
      };
      const r = await gw.fn("guest-order", { ...args, p_data: { ...(args.p_data as object), data: { ...(args.p_data as any).data, pay: [record] } } }, s.actor);
      note(`quote ${money(due)}, charged ${money(due)}${s.tip !== null && tip === null ? " (the tip left to the order's guest)" : ""}, order ${describeReply(r)}`);
      const accepted = took(s.actor, r, lines);
      const after = await snapshot(run);
      if (accepted && after.placed >= cardTotal(setup, food(run, after), after.tip)) run.paidTip = Math.max(run.paidTip, after.tip);
      if (due !== want)
        broke(run, "due", `the card was charged ${money(due)} (the quote's figure) where the order honestly owed ${money(want)}`);
      checkAfter(run, s.actor, before, after, accepted);
      return;
    }
    case "open": {
      const lines = newLines(run, s.lines);
      const paymentId = hex(32);
      const pending = { id: paymentId, kind: "codepay_hosted", status: "PENDING", method: "CREDIT" };
      const args = roundArgs(run, s.actor, { lines, status: "pending_payment", pay: [pending], customer: s.customer });
      const r = await gw.fn("guest-order", args, s.actor);
      note(`order ${describeReply(r)}`);
      const accepted = took(s.actor, r, lines);
      if (!accepted) {
        checkAfter(run, s.actor, before, await snapshot(run), false);
        return;
      }
      const mid = await snapshot(run);
      const own = cardTotal(setup, food(run, mid), mid.tip) - cardTotal(setup, food(run, before), mid.tip);
      const co = await gw.fn("codepay-checkout", {
        store_id: setup.store_id, order_id: run.orderId, payment_id: paymentId, amount: Math.max(own, 1) / 100,
        ...(args.p_table_token ? { table_token: args.p_table_token } : {}),
      }, s.actor);
      note(`checkout ${describeReply(co)}${co.body?.amount ? ` for ${co.body.amount}` : ""}`);
      if (co.status === 200 && typeof co.body?.checkout_url === "string") {
        run.checkouts.push({ paymentId, url: co.body.checkout_url, lineIds: lines.map(([id]) => id), amount: cents(co.body.amount), by: s.actor, open: true });
        // The round priced alone may differ by a cent of rounding from the order's difference.
        // While no other checkout is open, the checkout may also take what the order owes
        // outside any hold (one guest's web order paid in one go).
        const mine = new Set(lines.map(([id]) => id));
        const otherOpen = run.checkouts.some((c) => c.open && c.paymentId !== paymentId);
        const whole = cardTotal(setup, food(run, mid, (l) => !l.held || mine.has(l.id)), mid.tip) - mid.placed;
        const asked = cents(co.body.amount);
        if (Math.abs(asked - own) > 1 && (otherOpen || Math.abs(asked - whole) > 1))
          broke(run, "due", `the hosted checkout for ${s.actor}'s round of ${money(own)} asks ${co.body.amount}`);
      }
      checkAfter(run, s.actor, before, await snapshot(run), accepted);
      return;
    }
    // A guest abandons a hosted checkout with the checkout page's Decline: the backend has
    // no other way to give one up (a checkout left open is one never approved).
    case "approve":
    case "abandon": {
      const open = openCheckouts(run);
      const c = open[s.pick % open.length]!;
      c.open = false;
      const r = await gw.request(c.url!, { body: `answer=${s.kind === "approve" ? "approve" : "decline"}`, bearer: gw.fx.anon_key, form: true });
      note(`${c.by}'s checkout of ${money(c.amount)}: ${r.status}`);
      const after = await snapshot(run);
      if (s.kind === "approve" && after.placed >= cardTotal(setup, food(run, after), after.tip)) run.paidTip = Math.max(run.paidTip, after.tip);
      if (s.kind === "approve") {
        const wasHeld = new Set(before.lines.filter((l) => l.held).map((l) => l.id));
        const others = after.lines.filter((l) => !l.held && wasHeld.has(l.id) && !c.lineIds.includes(l.id));
        if (others.length > 0)
          broke(run, "release", `approving ${c.by}'s checkout of ${money(c.amount)} released ${others.length} line(s) of ${money(others.reduce((sum, l) => sum + (run.sent.get(l.id) ?? 0), 0))} it never priced`);
      }
      if (s.kind === "abandon" && (after.details !== before.details || after.tip !== before.tip || after.grand !== before.grand))
        broke(run, "abandon", `abandoning ${c.by}'s checkout changed the order (lines, tip ${money(before.tip)}→${money(after.tip)}, total ${money(before.grand)}→${money(after.grand)})`);
      checkAfter(run, "checkout", before, after, false);
      return;
    }
    case "receipt": {
      // An honest receipt names the order's number, or none while it has none.
      const seq = before.seq;
      const ticket = s.forged ? "CALL-555-0100-NOW" : seq === null ? "" : String(seq);
      const link = `${gw.fx.web_base}/receipt/${setup.store_id}/${Date.now()}_${run.orderId}${ticket ? `_${ticket}` : ""}.pdf`;
      const body: Record<string, unknown> = {
        type: "receipt", store_id: setup.store_id, to: [run.phone], order_id: run.orderId,
        body: `Your${ticket ? ` #${ticket}` : ""} receipt from Model Store: ${link}`,
      };
      if (run.secrets[s.actor]) body.order_secret = run.secrets[s.actor];
      if (run.tableToken && s.actor !== "stranger" && s.actor !== "station") body.table_token = run.tableToken;
      const r = await gw.fn("send-sms", body, s.actor);
      note(describeReply(r));
      if (r.status === 200 && s.actor !== "station") {
        if (before.lines.some((l) => l.held))
          broke(run, "receipts", `${s.actor}'s receipt was sent for an order whose lines wait for a payment`);
        if (ticket !== "" && ticket !== String(seq))
          broke(run, "receiptNumber", `${s.actor}'s receipt went out as "#${ticket}", the order's number is ${seq}`);
      }
      checkAfter(run, s.actor, before, await snapshot(run), false);
      return;
    }
  }
}

// fast-check's commands over one run.
class Command implements fc.AsyncCommand<Run, Run> {
  constructor(readonly step: Step) {}
  check(m: Readonly<Run>): boolean {
    if (this.step.kind === "approve" || this.step.kind === "abandon") return openCheckouts(m as Run).length > 0;
    return true;
  }
  async run(_m: Run, r: Run): Promise<void> {
    await perform(r, this.step);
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
const text = (plain: string[]) => fc.oneof({ weight: 4, arbitrary: fc.constantFrom(...plain) }, { weight: 1, arbitrary: fc.constantFrom(...commandTexts) });
const customer = fc.record({ name: text(plainNames), phone: text(plainPhones), note: fc.oneof(fc.constant(""), text(plainNotes)) });
const line: fc.Arbitrary<LineChoice> = fc.record({
  item: fc.constantFrom(...items), eggs: fc.integer({ min: 0, max: 2 }), count: fc.integer({ min: 1, max: 2 }),
  note: fc.option(text(plainLineNotes), { freq: 4, nil: null }),
});
const lines = (min: number) => fc.array(line, { minLength: min, maxLength: 3 });
const tip = fc.constantFrom(0, 150, 500, 1000);
// Each kind of step once in the list, the ones that move money or lines more than once.
const steps = ([
  [3, fc.record({ kind: fc.constant("round" as const), actor, lines: lines(0), tip: fc.option(tip, { nil: null }), customer })],
  [3, fc.record({ kind: fc.constant("pay" as const), actor, lines: lines(1), tip: fc.option(tip, { nil: null }), customer })],
  [3, fc.record({ kind: fc.constant("open" as const), actor, lines: lines(1), customer })],
  [3, fc.record({ kind: fc.constant("approve" as const), pick: fc.nat(3) })],
  [2, fc.record({ kind: fc.constant("abandon" as const), pick: fc.nat(3) })],
  [2, fc.record({ kind: fc.constant("tip" as const), actor, tip })],
  [2, fc.record({ kind: fc.constant("note" as const), actor, note: text(plainNotes), line: fc.option(line, { nil: null }) })],
  [1, fc.record({ kind: fc.constant("quote" as const), actor })],
  [2, fc.record({ kind: fc.constant("receipt" as const), actor, forged: fc.boolean() })],
] as [number, fc.Arbitrary<Step>][]).flatMap(([n, a]) => Array.from({ length: n }, () => a.map((s) => new Command(s))));

async function newRun(gw: Gateway, setup: SetupFixture, focus: Rule): Promise<Run> {
  const tableId = setup.table ? `M${hex(6)}` : null;
  // The day's receipt budget of the store is the earlier runs' business, not this one's.
  await gw.request(`${gw.fx.url}/rest/v1/guest_receipt_sends?store_id=eq.${setup.store_id}`, { method: "DELETE", bearer: gw.fx.service_key });
  return {
    gw, setup, focus, orderId: uuid(), tableId, tableToken: tableId ? await gw.tableToken(setup.store_id, tableId) : null,
    placer: null, secrets: {}, sent: new Map(), paidTip: 0, checkouts: [], startedAt: new Date(), trace: [], found: [], last: null,
    phone: `+1217${String(Math.floor(Math.random() * 1e7)).padStart(7, "0")}`,
  };
}

const results: string[] = [];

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
    console.log(`\nThe model of several guests (seed ${seed}, ${numRuns} runs of up to ${maxSteps} steps per rule):\n${results.join("\n")}`);
  });
  // KESTRIO_MODEL_RULES=kitchen,tip searches those rules only.
  const picked = (process.env.KESTRIO_MODEL_RULES ?? "").split(",").filter((r) => r in rules) as Rule[];
  it.each(picked.length ? picked : (Object.keys(rules) as Rule[]))("%s", async (focus) => {
    const setups = fixture!.setups;
    const property = fc.asyncProperty(fc.constantFrom(...setups), fc.commands(steps, { maxCommands: maxSteps }), async (setup, cmds) => {
      const run = await newRun(gw, setup, focus);
      try {
        await fc.asyncModelRun(() => ({ model: run, real: run }), cmds);
      } finally {
        if (process.env.KESTRIO_MODEL_TRACE) console.log(`[${focus}] "${setup.name}"\n${run.trace.join("\n")}`);
      }
    });
    const windowedBefore = gw.windowed;
    const details = await fc.check(property, { seed, numRuns, interruptAfterTimeLimit: searchMs, markInterruptAsFailure: false });
    const windowed = gw.windowed - windowedBefore;
    if (windowed > 0) results.push(`  note    ${focus}: ${windowed} replies were a window's "wait a moment"`);
    if (!details.failed) {
      const cut = details.interrupted ? `, cut short after ${searchMs / 1000} s` : "";
      results.push(`  holds   ${focus}: ${rules[focus]} (${details.numRuns} runs${cut})`);
      return;
    }
    const message = details.errorInstance instanceof Error ? details.errorInstance.message : String(details.errorInstance);
    if (!details.counterexample) expect.fail(`${rules[focus]}\nseed ${details.seed}: ${message}`);
    const [setup, cmds] = details.counterexample!;
    // The steps fast-check ran in its shortest run, in order.
    const ran: Step[] = [];
    for (const w of cmds as Iterable<any>) if (w.hasRan && w.cmd instanceof Command) ran.push(w.cmd.step);
    const shortest = await leaveOut(gw, setup, focus, ran, message);
    const listed = shortest.steps.map((step, i) => `    ${i + 1}. ${stepText(step)}`).join("\n");
    results.push(`  BROKEN  ${focus}: ${rules[focus]}\n    seed ${details.seed}, shortest sequence at the store "${setup.name}":\n${listed}`);
    expect.fail(`${rules[focus]}\nseed ${details.seed} (KESTRIO_MODEL_SEED), fast-check's path "${details.counterexamplePath}" ` +
      `after ${details.numShrinks} shrinks; the shortest sequence at the store "${setup.name}":\n${listed}\n${shortest.message}`);
  });
});
