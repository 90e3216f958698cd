// The real gateway as the model's guests and its checks reach it: the guests through the
// functions and procedures a guest's phone calls, the checks through the service role's
// reads of the stored order.
import { readFileSync } from "node:fs";

export type ActorName = "owner" | "second" | "anonymous" | "stranger" | "station";
export const actorNames: ActorName[] = ["owner", "second", "anonymous", "stranger", "station"];

export interface SetupFixture {
  name: string;
  table: boolean;
  gateway: boolean;
  payFirst: boolean;
  feePercent?: number;
  cdPercent?: number;
  taxPercent?: number;
  zone?: boolean;
  timezone: string | null;
  store_id: string;
}

export interface Fixture {
  url: string;
  functions_url: string;
  anon_key: string;
  service_key: string;
  web_base: string;
  server_timezone: string;
  setups: SetupFixture[];
  guests: Record<"owner" | "second" | "stranger" | "station", { token: string; user_id: string }>;
}

export function loadFixture(): Fixture | null {
  const file = process.env.KESTRIO_MODEL_FIXTURE;
  if (!file) return null;
  return JSON.parse(readFileSync(file, "utf8")) as Fixture;
}

export interface Reply {
  status: number;
  body: any;
  text: string;
}

export class Gateway {
  constructor(readonly fx: Fixture) {}

  // The bearer of an actor: a guest's or the station member's session, the anonymous key
  // for the guest without a sign-in.
  bearer(actor: ActorName): string {
    return actor === "anonymous" ? this.fx.anon_key : this.fx.guests[actor].token;
  }

  userId(actor: ActorName): string | null {
    return actor === "anonymous" ? null : this.fx.guests[actor].user_id;
  }

  // Replies a window refused ("please wait a moment"): many of them make a search blind.
  windowed = 0;
  // Replies the gateway answered with a server error (a deadlock, a query that failed):
  // each is a breach of the run that made it.
  serverErrors: string[] = [];

  async request(url: string, init: { method?: string; body?: string; bearer: string; form?: boolean; prefer?: string }): Promise<Reply> {
    const headers: Record<string, string> = { apikey: this.fx.anon_key, Authorization: `Bearer ${init.bearer}` };
    if (init.prefer) headers.Prefer = init.prefer;
    if (init.body !== undefined) headers["Content-Type"] = init.form ? "application/x-www-form-urlencoded" : "application/json";
    // A refused connection or a reset is the gateway's fault, never the model's: retried
    // once, then reported as such.
    let last: unknown;
    for (let attempt = 0; attempt < 2; ++attempt) {
      try {
        const r = await fetch(url, { method: init.method ?? "POST", headers, body: init.body });
        const text = await r.text();
        let body: any = null;
        try {
          body = text ? JSON.parse(text) : null;
        } catch {
          body = null;
        }
        if (r.status === 429) ++this.windowed;
        if (r.status >= 500) this.serverErrors.push(`${init.method ?? "POST"} ${new URL(url).pathname} answered ${r.status}: ${text.slice(0, 200)}`);
        return { status: r.status, body, text };
      } catch (e) {
        last = e;
      }
    }
    throw new Error(`the gateway did not answer ${url}: ${String(last)}`);
  }

  // A station's write of its own copy of an order, as its box saves one.
  // The rows written come back: none when the filter (its version) no longer matched.
  patch(table: string, query: string, body: unknown, actor: ActorName): Promise<Reply> {
    return this.request(`${this.fx.url}/rest/v1/${table}?${query}`, { method: "PATCH", body: JSON.stringify(body), bearer: this.bearer(actor), prefer: "return=representation" });
  }

  fn(name: string, body: unknown, actor: ActorName): Promise<Reply> {
    return this.request(`${this.fx.functions_url}/${name}`, { body: JSON.stringify(body), bearer: this.bearer(actor) });
  }

  rpc(name: string, body: unknown, bearer: string): Promise<Reply> {
    return this.request(`${this.fx.url}/rest/v1/rpc/${name}`, { body: JSON.stringify(body), bearer });
  }

  // The service role's read of a table, as rows.
  async rows(table: string, query: string): Promise<any[]> {
    const r = await this.request(`${this.fx.url}/rest/v1/${table}?${query}`, { method: "GET", bearer: this.fx.service_key });
    if (r.status !== 200 || !Array.isArray(r.body)) throw new Error(`reading ${table} failed: ${r.status} ${r.text}`);
    return r.body;
  }

  async tableToken(storeId: string, tableId: string): Promise<string> {
    const r = await this.rpc("table_link_token", { p_store_id: storeId, p_table_id: tableId }, this.fx.guests.station.token);
    if (r.status !== 200 || typeof r.body !== "string") throw new Error(`no table token: ${r.status} ${r.text}`);
    return r.body;
  }
}

export function cents(v: unknown): number {
  if (typeof v === "number") return Math.round(v * 100);
  if (typeof v === "string" && v.trim() !== "" && Number.isFinite(Number(v))) return Math.round(Number(v) * 100);
  return 0;
}

export function money(c: number): string {
  const sign = c < 0 ? "-" : "";
  const a = Math.abs(c);
  return `${sign}${Math.floor(a / 100)}.${String(a % 100).padStart(2, "0")}`;
}

export function hex(n: number): string {
  let s = "";
  for (let i = 0; i < n; ++i) s += Math.floor(Math.random() * 16).toString(16);
  return s;
}

export function uuid(): string {
  return globalThis.crypto.randomUUID();
}
