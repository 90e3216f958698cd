// The one backend client of the site: the protocol's own JavaScript client, with the
// anonymous key the serving backend put into the page and the guest's own session.
// Its code is most of the site's script: it loads when first needed, and a guest without a
// sign-in reads without it (`anonymousRpc`), so a page's first reads and draw never wait for it.
import type { SupabaseClient } from "@supabase/supabase-js";
import { anonKey, authStorageKey, backendUrl, keptReadsKey, meta, rpcRequest, type KeptRead, type KeptReads, type RpcArgs } from "../first_reads";

export { authStorageKey, backendUrl, signedInHere } from "../first_reads";

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Client = SupabaseClient<any, any, any>;
let client: Promise<Client> | null = null;

// Where the deployment's guest pages and receipt links live (the backend's PUBLIC_WEB_BASE);
// this page's own address when the backend names none.
export function publicWebBase(): string {
  const base = meta("kestrio-public-web-base");
  return (base && !base.startsWith("__") ? base : window.location.origin).replace(/\/$/, "");
}

// Where the functions are served: the page's own "/functions/v1" unless the deployment
// names another address (a functions server beside a hosted project).
export function functionsUrl(): string {
  const named = meta("kestrio-functions-url");
  return (named && !named.startsWith("__") ? named : `${backendUrl()}/functions/v1`).replace(/\/$/, "");
}

// Where a receipt's link points: the functions server a deployment beside a hosted
// project names (it answers "/receipt/…" from the project's storage), else the public base
// the serving backend answers them under.
export function receiptLinkBase(): string {
  const named = meta("kestrio-functions-url").replace(/\/$/, "");
  if (named && !named.startsWith("__") && named.endsWith("/functions/v1")) return named.slice(0, -"/functions/v1".length);
  return publicWebBase();
}

// The client's own fetch with function calls sent to `functions` instead of `own`.
export function functionsFetch(own: string, functions: string, inner: typeof fetch = fetch): typeof fetch {
  const from = `${own.replace(/\/$/, "")}/`;
  const to = `${functions.replace(/\/$/, "")}/`;
  return (input: RequestInfo | URL, init?: RequestInit) => {
    const url = typeof input === "string" ? input : input instanceof URL ? input.href : null;
    return inner(url !== null && url.startsWith(from) ? to + url.slice(from.length) : input, init);
  };
}

// The client, its code loaded on the first call.
export function backend(): Promise<Client> {
  if (!client) {
    const own = `${backendUrl()}/functions/v1`;
    const functions = functionsUrl();
    client = import("@supabase/supabase-js").then(({ createClient }) =>
      createClient(backendUrl(), anonKey(), {
        db: { schema: "app_public" },
        global: functions === own ? {} : { fetch: functionsFetch(own, functions) },
        // The guest's sign-in lives in this browser's storage, as the station keeps its own.
        auth: { persistSession: true, autoRefreshToken: true, detectSessionInUrl: false, storageKey: authStorageKey },
      }));
    // A failed load (the network gone) is asked for again on the next call; the page loads
    // this code soon after its first draw (`warmBackend`), while the phone is online.
    client.catch(() => (client = null));
  }
  return client;
}

// Runs `fn` once the page's own loading is over (its load event) and the browser is idle:
// what the first draw does not need stays off its path, on a slow phone too.
export function afterShown(fn: () => void): void {
  const idle = (globalThis as { requestIdleCallback?: (cb: () => void, o?: { timeout: number }) => number }).requestIdleCallback;
  const later = () => (idle ? idle(fn, { timeout: 3000 }) : setTimeout(fn, 500));
  if (document.readyState === "complete") later();
  else window.addEventListener("load", () => later(), { once: true });
}

// Loads the client's code once the page is drawn and the browser is idle, so the order's
// send never waits for it and never finds it missing after the connection went.
export function warmBackend(): void {
  afterShown(() => void backend().catch(() => undefined));
}

export interface RpcAnswer {
  data: unknown;
  error: { message: string; code?: string; name?: string } | null;
}

// The reads the early script sent (early/early_reads.ts), or this script as it started.
// Set here at once too, so an early script that runs after this one sends none.
function keptReads(): KeptRead[] {
  const g = globalThis as { [keptReadsKey]?: KeptReads };
  return (g[keptReadsKey] ??= { reads: [] }).reads;
}
keptReads();

// How long after it was asked a kept read may stand for the page's own.
export const keptForMs = 10_000;

// The table's read names an instant (now less the lookup window): the kept one's is older
// by the moments between the two asks, which the window bounds.
function sameArgs(kept: RpcArgs, asked: RpcArgs): boolean {
  const keys = Object.keys(asked);
  if (keys.length !== Object.keys(kept).length) return false;
  return keys.every((k) => {
    if (k !== "p_cutoff") return k in kept && JSON.stringify(kept[k]) === JSON.stringify(asked[k]);
    const later = Date.parse(String(asked[k])) - Date.parse(String(kept[k]));
    return later >= 0 && later <= keptForMs;
  });
}

// The kept reply of the same call, once: it is given up when taken, and when it is too
// old to stand for a read asked now.
export function takeKeptRead(kept: KeptRead[], name: string, url: string, args: RpcArgs, now: number): Promise<Response> | null {
  const i = kept.findIndex((k) => k.name === name && k.url === url && sameArgs(k.args, args));
  if (i < 0) return null;
  const [read] = kept.splice(i, 1);
  const age = now - read!.at;
  return age >= 0 && age <= keptForMs ? read!.reply : null;
}

// A procedure call as the client sends it for a guest without a sign-in, without waiting
// for the client's code: the page's first reads go out while that code still loads (or
// went out before this script ran, and their replies are taken here).
export async function anonymousRpc(name: string, args: RpcArgs, send: typeof fetch = fetch, at = backendUrl(), key = anonKey(),
                                   kept = keptReads(), now = Date.now()): Promise<RpcAnswer> {
  const { url, init } = rpcRequest(name, args, at, key);
  let res: Response;
  try {
    res = await (takeKeptRead(kept, name, url, args, now) ?? send(url, init));
  } catch (e) {
    return { data: null, error: { message: String((e as Error)?.message ?? e), name: "FetchError" } };
  }
  let text = "";
  try {
    text = await res.text();
  } catch (e) {
    return { data: null, error: { message: String((e as Error)?.message ?? e), name: "FetchError" } };
  }
  let body: unknown = null;
  let readable = true;
  try {
    body = text ? JSON.parse(text) : null;
  } catch {
    readable = false;
  }
  if (res.ok && readable) return { data: body, error: null };
  const b = (body && typeof body === "object" ? body : {}) as { message?: unknown; code?: unknown };
  return { data: null, error: { message: typeof b.message === "string" && b.message ? b.message : `${name} failed (${res.status})`,
                                ...(typeof b.code === "string" ? { code: b.code } : {}) } };
}
