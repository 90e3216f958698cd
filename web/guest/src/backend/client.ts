// The one backend client of the site: the protocol's own JavaScript client, with the
// anonymous key the serving backend put into the page and the guest's own session.
import { createClient, SupabaseClient } from "@supabase/supabase-js";

// eslint-disable-next-line @typescript-eslint/no-explicit-any
let client: SupabaseClient<any, any, any> | null = null;

export function backendUrl(): string {
  return window.location.origin;
}

function meta(name: string): string {
  return document.querySelector(`meta[name="${name}"]`)?.getAttribute("content") ?? "";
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

// The client's own fetch with function calls sent to `functions` instead of `own`.
export function functionsFetch(own: string, functions: string, inner: typeof fetch = fetch): typeof fetch {
  const from = `${own.replace(/\/$/, "")}/`;
  const to = `${functions.replace(/\/$/, "")}/`;
  return (input: RequestInfo | URL, init?: RequestInit) => {
    const url = typeof input === "string" ? input : input instanceof URL ? input.href : null;
    return inner(url !== null && url.startsWith(from) ? to + url.slice(from.length) : input, init);
  };
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any
export function backend(): SupabaseClient<any, any, any> {
  if (!client) {
    const own = `${backendUrl()}/functions/v1`;
    const functions = functionsUrl();
    client = createClient(backendUrl(), anonKey(), {
      db: { schema: "app_public" },
      global: functions === own ? {} : { fetch: functionsFetch(own, functions) },
      // The guest's sign-in lives in this browser's storage, as the station keeps its own.
      auth: { persistSession: true, autoRefreshToken: true, detectSessionInUrl: false, storageKey: "kestrio-guest-auth" },
    });
  }
  return client!;
}
