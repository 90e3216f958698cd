// The one backend client of the site: the protocol's own JavaScript client, with the
// anonymous key the serving backend put into the page and the guest's own session.
// Its code is most of the site's script: it loads when first needed, and a guest without a
// sign-in reads without it (`anonymousRpc`), so a page's first reads and draw never wait for it.
import type { SupabaseClient } from "@supabase/supabase-js";

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Client = SupabaseClient<any, any, any>;
let client: Promise<Client> | null = null;

function meta(name: string): string {
  return document.querySelector(`meta[name="${name}"]`)?.getAttribute("content") ?? "";
}

// The project the page talks to: the address its host named (a static host beside a
// hosted project), else the backend that served the page.
export function backendUrl(): string {
  const named = meta("kestrio-project-url");
  return (named && !named.startsWith("__") ? named : window.location.origin).replace(/\/$/, "");
}

function anonKey(): string {
  return meta("kestrio-anon-key");
}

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

// Where the client keeps the guest's sign-in in this browser.
export const authStorageKey = "kestrio-guest-auth";

// True while this browser holds a guest's sign-in, whose calls go through the client.
export function signedInHere(storage: Pick<Storage, "getItem"> | null = typeof localStorage === "undefined" ? null : localStorage): boolean {
  try {
    return storage?.getItem(authStorageKey) != null;
  } catch {
    // Storage that cannot be read holds no sign-in the client could use either.
    return false;
  }
}

export interface RpcAnswer {
  data: unknown;
  error: { message: string; code?: string; name?: string } | null;
}

// A procedure call as the client sends it for a guest without a sign-in (the anonymous
// key as the bearer, the exposed schema named), without waiting for the client's code:
// the page's first reads go out while that code still loads.
export async function anonymousRpc(name: string, args: Record<string, unknown>, send: typeof fetch = fetch,
                                   at = backendUrl(), key = anonKey()): Promise<RpcAnswer> {
  let res: Response;
  try {
    res = await send(`${at}/rest/v1/rpc/${encodeURIComponent(name)}`, {
      method: "POST",
      headers: { apikey: key, Authorization: `Bearer ${key}`, "Content-Type": "application/json",
                 "Content-Profile": "app_public", "Accept-Profile": "app_public", Accept: "application/json" },
      body: JSON.stringify(args),
    });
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
