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

// eslint-disable-next-line @typescript-eslint/no-explicit-any
export function backend(): SupabaseClient<any, any, any> {
  if (!client) {
    client = createClient(backendUrl(), anonKey(), {
      db: { schema: "app_public" },
      // The guest's sign-in lives in this browser's storage, as the station keeps its own.
      auth: { persistSession: true, autoRefreshToken: true, detectSessionInUrl: false, storageKey: "kestrio-guest-auth" },
    });
  }
  return client!;
}
