import { afterEach, describe, expect, it, vi } from "vitest";
import { keptReadsKey, type KeptReads } from "../first_reads";
import { Box, memoryStorage } from "../util/box";
import { GuestOrderSession } from "../order/session";
import { StoreContext } from "../order/store_context";
import { startEarly, type EarlyPage, type PageCode } from "./early_reads";

type Sent = { url: string; method: string; headers: unknown; body: unknown };
const asSent = (input: RequestInfo | URL, init?: RequestInit): Sent =>
  ({ url: String(input), method: String(init?.method), headers: init?.headers, body: JSON.parse(String(init?.body)) });

// What the backend answers each procedure, and every request as it went out.
function backendAnswering(answers: Record<string, unknown>, sent: Sent[]): typeof fetch {
  return (async (input: RequestInfo | URL, init?: RequestInit) => {
    sent.push(asSent(input, init));
    const name = String(input).split("/rpc/")[1]!;
    return new Response(JSON.stringify(answers[name] ?? null));
  }) as typeof fetch;
}

const store = "s-1";
const at = Date.parse("2026-03-01T12:00:00Z");
const record = { settings: { store_name: "Harbour" }, menu: { data: { menu: {} } } };
const sentLine = (id: string) => ({ id, name: "Tea", count: "1", unit_price: "3.50", submitted: true });
const tableOrder = { uuid: "o-1", data: { table_id: "T1", data: { details: [sentLine("l1")] } } };
const answers = { get_online_settings: record, get_online_order_for_table: tableOrder };
const code: PageCode = {
  scanorder: { js: ["/guest-assets/ScanOrderPage-a.js", "/guest-assets/menu_tiles-b.js"], css: [] },
  online: { js: ["/guest-assets/OnlineSite-c.js"], css: ["/guest-assets/OnlineSite-d.css"] },
};

type Link = { rel: string; as?: string; crossOrigin: string | null; href: string };

// A page at `path`: its metas as the backend filled them, the links the early script adds.
function pageAt(path: string, send: typeof fetch, options: { signedIn?: boolean; global?: EarlyPage["global"] } = {}) {
  const [pathname, search = ""] = path.split("?");
  vi.stubGlobal("window", { location: { origin: "https://guests.example" }, addEventListener: () => undefined, removeEventListener: () => undefined });
  vi.stubGlobal("document", {
    querySelector: (s: string) => (s.includes("kestrio-anon-key") ? { getAttribute: () => "anon-key" } : null),
  });
  const links: Link[] = [];
  const page: EarlyPage = {
    location: { pathname: pathname!, search: search ? `?${search}` : "" },
    document: { createElement: () => ({ rel: "", crossOrigin: null, href: "" }), head: { appendChild: (l: Link) => links.push(l) } } as never,
    global: options.global ?? {},
    send,
    now: () => at,
    signedIn: () => options.signedIn ?? false,
  };
  return { page, links };
}

const kept = (page: EarlyPage) => page.global[keptReadsKey]!.reads;

describe("the early script's reads", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it("are the requests the page's own opening sends", async () => {
    const early: Sent[] = [];
    const { page } = pageAt(`/scanorder/${store}?table=T1&token=tok`, backendAnswering(answers, early));
    startEarly(page, code);
    // The page's opening with nothing kept: the store's record and the table's read.
    const own: Sent[] = [];
    vi.stubGlobal("fetch", backendAnswering(answers, own));
    const box = new Box(`store_${store}_public`, memoryStorage());
    const ctx = new StoreContext(store, box);
    await ctx.load();
    const session = new GuestOrderSession(store, box, ctx, () => new Date(at));
    session.setTableToken("T1", "tok");
    session.prefetchTable("T1", "tok");
    await session.initializeOrderForTable("T1");
    expect(own).toHaveLength(2);
    expect(early).toEqual(own);
  });

  it("are taken by the page in place of its own, once: the table read again goes to the backend", async () => {
    const early: Sent[] = [];
    const global = globalThis as EarlyPage["global"];
    const before = global[keptReadsKey];
    delete global[keptReadsKey];
    try {
      const { page } = pageAt(`/scanorder/${store}?table=T1&token=tok`, backendAnswering(answers, early), { global });
      startEarly(page, code);
      const own: Sent[] = [];
      const later = { ...tableOrder, data: { table_id: "T1", data: { details: [sentLine("l1"), sentLine("l2")] } } };
      vi.stubGlobal("fetch", backendAnswering({ ...answers, get_online_order_for_table: later }, own));
      vi.useFakeTimers({ toFake: ["Date"] });
      vi.setSystemTime(at + 2_000);
      const box = new Box(`store_${store}_public`, memoryStorage());
      const ctx = new StoreContext(store, box);
      await ctx.load();
      expect(ctx.storeName).toBe("Harbour");
      const session = new GuestOrderSession(store, box, ctx, () => new Date(at + 2_000));
      session.prefetchTable("T1", "tok");
      expect((await session.openTableEarly("T1", "tok"))?.data.details).toHaveLength(1);
      expect(own).toEqual([]);
      expect(kept(page)).toEqual([]);
      // The page shown again: read anew.
      expect((await session.refreshTable())?.data.details).toHaveLength(2);
      expect(own.map((s) => s.url)).toEqual(["https://guests.example/rest/v1/rpc/get_online_order_for_table"]);
      expect(early).toHaveLength(2);
    } finally {
      global[keptReadsKey] = before;
    }
  });

  it.each([
    ["a table link", `/scanorder/${store}?table=T1&token=tok`, ["get_online_settings", "get_online_order_for_table"]],
    ["a table link without its token", `/scanorder/${store}?table=T1`, ["get_online_settings"]],
    ["a table link without its table", `/scanorder/${store}?token=tok`, ["get_online_settings"]],
    ["the tip page", `/tip/${store}?order_id=o&seq=1&table=T1&token=tok`, ["get_online_settings"]],
    ["the online site", `/online/${store}/menu`, ["get_online_settings"]],
    ["the demo store", "/scanorder/demo?table=T1&token=tok", []],
    ["a page the site does not have", `/other/${store}`, []],
    ["a link without its store", "/scanorder/", []],
  ])("for %s: %j", (_what, path, names) => {
    const sent: Sent[] = [];
    const { page } = pageAt(path, backendAnswering(answers, sent));
    startEarly(page, code);
    expect(sent.map((s) => s.url.split("/rpc/")[1])).toEqual(names);
    expect(kept(page).map((k) => [k.name, k.url, k.at])).toEqual(sent.map((s) => [s.url.split("/rpc/")[1], s.url, at]));
  });

  it("none for a guest signed in here, whose reads go through the client", () => {
    const sent: Sent[] = [];
    const { page, links } = pageAt(`/scanorder/${store}?table=T1&token=tok`, backendAnswering(answers, sent), { signedIn: true });
    startEarly(page, code);
    expect(sent).toEqual([]);
    // Its page's code all the same.
    expect(links.map((l) => l.href)).toEqual(code.scanorder!.js);
  });

  it("none when the page's own script ran first", () => {
    const sent: Sent[] = [];
    const { page, links } = pageAt(`/scanorder/${store}?table=T1&token=tok`, backendAnswering(answers, sent), { global: { [keptReadsKey]: { reads: [] } as KeptReads } });
    startEarly(page, code);
    expect(sent).toEqual([]);
    expect(links).toEqual([]);
  });

  it("a read that fails is the page's to say: nothing is left unhandled", async () => {
    const lost = (async () => { throw new TypeError("Failed to fetch"); }) as typeof fetch;
    const unhandled: unknown[] = [];
    const note = (e: unknown) => unhandled.push(e);
    process.on("unhandledRejection", note);
    try {
      const { page } = pageAt(`/scanorder/${store}?table=T1&token=tok`, lost);
      startEarly(page, code);
      await new Promise((r) => setTimeout(r, 10));
      expect(kept(page)).toHaveLength(2);
      expect(unhandled).toEqual([]);
    } finally {
      process.off("unhandledRejection", note);
    }
  });
});

describe("the early script's preloads", () => {
  afterEach(() => vi.unstubAllGlobals());
  const none = (async () => new Response("null")) as typeof fetch;

  it("are the route's page code, as the page's preload helper would link it", () => {
    const { page, links } = pageAt(`/scanorder/${store}?table=T1&token=tok`, none);
    startEarly(page, code);
    expect(links).toEqual(code.scanorder!.js.map((href) => ({ rel: "modulepreload", crossOrigin: "", href })));
  });

  it("with the page's styles", () => {
    const { page, links } = pageAt(`/online/${store}`, none);
    startEarly(page, code);
    expect(links).toEqual([{ rel: "modulepreload", crossOrigin: "", href: "/guest-assets/OnlineSite-c.js" },
                           { rel: "preload", as: "style", crossOrigin: "", href: "/guest-assets/OnlineSite-d.css" }]);
  });

  it.each([["a page without code named", `/tip/${store}`], ["an unknown page", `/other/${store}`], ["no store", "/online"]])("none for %s", (_what, path) => {
    const { page, links } = pageAt(path, none);
    startEarly(page, code);
    expect(links).toEqual([]);
  });
});
