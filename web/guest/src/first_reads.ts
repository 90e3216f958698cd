// What a guest page reads first and how it asks, shared by the page's script and the
// small script index.html loads beside it (early/early_reads.ts), which sends the same
// reads while the page's script is still on its way. It imports nothing, so that script
// stays one small file of its own.

export interface Route {
  page: "scanorder" | "tip" | "online" | "none";
  storeId: string;
  sub: string;
  query: URLSearchParams;
}

export function parseRoute(path: string, search: string): Route {
  const parts = path.split("/").filter(Boolean).map(decodeURIComponent);
  const page = parts[0] === "scanorder" || parts[0] === "tip" || parts[0] === "online" ? parts[0] : "none";
  return { page, storeId: parts[1] ?? "", sub: parts.slice(2).join("/"), query: new URLSearchParams(search) };
}

// A table link's table and token, whose order is asked for beside the store's record.
export type TableLink = { tableId: string; token: string };

export function tableLinkOf(route: Route): TableLink | null {
  const tableId = route.query.get("table") || null;
  const token = route.query.get("token") ?? "";
  return tableId && token ? { tableId, token } : null;
}

// "Try Demo"'s key, which names no store: the backend is asked nothing in its name.
export const demoStoreId = "demo";

// How far back a table's open order is looked for.
export const tableLookupMs = 3 * 3600 * 1000;

// An instant, so a phone in another zone than the database finds the same order.
export function tableCutoff(now: Date): string {
  return new Date(now.getTime() - tableLookupMs).toISOString();
}

export function meta(name: string): string {
  return document.querySelector(`meta[name="${name}"]`)?.getAttribute("content") ?? "";
}

// The project the page talks to: the address its host named (a static host beside a
// hosted project), else the backend that served the page.
export function backendUrl(): string {
  const named = meta("kestrio-project-url");
  return (named && !named.startsWith("__") ? named : window.location.origin).replace(/\/$/, "");
}

export function anonKey(): string {
  return meta("kestrio-anon-key");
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

export type RpcArgs = Record<string, unknown>;

// Arguments a newer backend takes are sent only when there is a value for them, so the
// same call runs against a backend that does not know them.
export function withValue(key: string, value: string): RpcArgs {
  return value ? { [key]: value } : {};
}

export const settingsArgs = (storeId: string): RpcArgs => ({ p_store_id: storeId });

export const tableArgs = (storeId: string, tableId: string, cutoff: string, tableToken: string): RpcArgs => ({
  p_store_id: storeId, p_table_id: tableId, p_cutoff: cutoff, ...withValue("p_table_token", tableToken),
});

// A procedure call as the client sends it for a guest without a sign-in: the anonymous
// key as the bearer, the exposed schema named.
export function rpcRequest(name: string, args: RpcArgs, at: string, key: string): { url: string; init: RequestInit } {
  return {
    url: `${at}/rest/v1/rpc/${encodeURIComponent(name)}`,
    init: {
      method: "POST",
      headers: { apikey: key, Authorization: `Bearer ${key}`, "Content-Type": "application/json",
                 "Content-Profile": "app_public", "Accept-Profile": "app_public", Accept: "application/json" },
      body: JSON.stringify(args),
    },
  };
}

export interface Read {
  name: string;
  args: RpcArgs;
}

// The reads a page opens with before anything of its own is known: the store's record on
// every page, and on a table link the table's order.
export function firstReads(route: Route, now: Date): Read[] {
  if (route.page === "none" || !route.storeId) return [];
  const reads: Read[] = [{ name: "get_online_settings", args: settingsArgs(route.storeId) }];
  const table = route.page === "scanorder" ? tableLinkOf(route) : null;
  if (table) reads.push({ name: "get_online_order_for_table", args: tableArgs(route.storeId, table.tableId, tableCutoff(now), table.token) });
  return reads;
}

// A read the early script sent, with when it was asked; the page's script takes it in
// place of its own request.
export interface KeptRead extends Read {
  url: string;
  at: number;
  reply: Promise<Response>;
}

// Where the early script leaves its reads for the page's script.
export const keptReadsKey = "__kestrioFirstReads";

export type KeptReads = { reads: KeptRead[] };
