// The page's first reads and its code asked for as soon as this small script arrives,
// long before the page's own script is there and has run: index.html loads it beside
// that script. The page's script takes the replies (backend/client.ts: anonymousRpc).
import { anonKey, backendUrl, demoStoreId, firstReads, keptReadsKey, parseRoute, rpcRequest, signedInHere,
         type KeptRead, type KeptReads, type Route } from "../first_reads";

// Each page's code as the build names it: its chunks (the lazy import's own and what that
// imports) and their styles, each as the path the page's preload helper asks for.
export type PageCode = Partial<Record<Route["page"], { js: string[]; css: string[] }>>;

export interface EarlyPage {
  location: Pick<Location, "pathname" | "search">;
  document: Pick<Document, "createElement" | "head">;
  global: { [keptReadsKey]?: KeptReads };
  send: typeof fetch;
  now: () => number;
  signedIn: () => boolean;
}

// Links the preload helper finds by their href, so the page's own import asks for
// nothing again. The same crossorigin as its links: the preloaded copy is the one used.
function preload(doc: EarlyPage["document"], code: { js: string[]; css: string[] }): void {
  const link = (href: string, rel: string, as?: string) => {
    const l = doc.createElement("link");
    l.rel = rel;
    if (as) l.as = as;
    l.crossOrigin = "";
    l.href = href;
    doc.head.appendChild(l);
  };
  for (const href of code.js) link(href, "modulepreload");
  for (const href of code.css) link(href, "preload", "style");
}

export function startEarly(page: EarlyPage, code: PageCode): void {
  // The page's script ran first: its reads are out already.
  if (page.global[keptReadsKey]) return;
  const kept: KeptRead[] = [];
  page.global[keptReadsKey] = { reads: kept };
  const route = parseRoute(page.location.pathname, page.location.search);
  // A guest's sign-in reads through the client, and the demo store is asked nothing but
  // by the page itself.
  const reads = route.storeId === demoStoreId || page.signedIn() ? [] : firstReads(route, new Date(page.now()));
  if (reads.length) {
    const at = backendUrl();
    const key = anonKey();
    for (const read of reads) {
      const { url, init } = rpcRequest(read.name, read.args, at, key);
      const asked = page.now();
      const reply = page.send(url, init);
      // A failure is the page's to say, when it takes the reply.
      reply.catch(() => undefined);
      kept.push({ ...read, url, at: asked, reply });
    }
  }
  const own = route.storeId ? code[route.page] : undefined;
  if (own) preload(page.document, own);
}

// In this page, with the browser's own fetch, clock and storage.
export function startHere(code: PageCode): void {
  try {
    startEarly({ location: window.location, document, global: window as EarlyPage["global"], send: (input, init) => fetch(input, init),
                 now: () => Date.now(), signedIn: () => signedInHere() }, code);
  } catch {
    // Nothing here may stop the page: its own script asks for all it needs.
  }
}
