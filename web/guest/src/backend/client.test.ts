import { afterEach, describe, expect, it, vi } from "vitest";

import { anonymousRpc, authStorageKey, backendUrl, functionsFetch, functionsUrl, keptForMs, receiptLinkBase, signedInHere } from "./client";
import { rpcRequest, tableArgs, tableCutoff, type KeptRead, type RpcArgs } from "../first_reads";

describe("backendUrl", () => {
  afterEach(() => vi.unstubAllGlobals());
  const page = (metas: Record<string, string>) => {
    vi.stubGlobal("window", { location: { origin: "https://guests.example" } });
    vi.stubGlobal("document", {
      querySelector: (selector: string) => {
        const name = /name="([^"]+)"/.exec(selector)?.[1] ?? "";
        return name in metas ? { getAttribute: () => metas[name] } : null;
      },
    });
  };

  it.each([
    ["the project a static host named", { "kestrio-project-url": "https://abc.project.example/" }, "https://abc.project.example"],
    ["the page's own origin while the meta is unfilled", { "kestrio-project-url": "__KESTRIO_PROJECT_URL__" }, "https://guests.example"],
    ["the page's own origin when the meta is empty", { "kestrio-project-url": "" }, "https://guests.example"],
    ["the page's own origin without the meta", {}, "https://guests.example"],
  ])("is %s", (_what, metas, expected) => {
    page(metas);
    expect(backendUrl()).toBe(expected);
  });

  it.each([
    ["the functions server beside a hosted project", { "kestrio-functions-url": "https://fn.example/functions/v1/",
                                                       "kestrio-public-web-base": "https://order.example" }, "https://fn.example"],
    ["the public base when the page names no functions server", { "kestrio-functions-url": "__KESTRIO_FUNCTIONS_URL__",
                                                                 "kestrio-public-web-base": "https://order.example" }, "https://order.example"],
    ["the page's origin when neither is named", {}, "https://guests.example"],
  ])("links receipts at %s", (_what, metas, expected) => {
    page(metas);
    expect(receiptLinkBase()).toBe(expected);
  });

  it("names where the functions are when the page does not", () => {
    page({ "kestrio-project-url": "https://abc.project.example" });
    expect(functionsUrl()).toBe("https://abc.project.example/functions/v1");
  });
});

describe("functionsFetch", () => {
  const seen: string[] = [];
  const inner = (async (input: RequestInfo | URL) => {
    seen.push(typeof input === "string" ? input : input instanceof URL ? input.href : input.url);
    return new Response("{}");
  }) as typeof fetch;
  const send = functionsFetch("https://shop.example/functions/v1", "https://fn.example/v1/", inner);

  it.each([
    ["a function call goes to the functions server", "https://shop.example/functions/v1/send-sms", "https://fn.example/v1/send-sms"],
    ["a query stays with the project", "https://shop.example/rest/v1/rpc/quote_online_order", "https://shop.example/rest/v1/rpc/quote_online_order"],
    ["a look-alike path stays", "https://shop.example/functions/v10/x", "https://shop.example/functions/v10/x"],
    ["a URL object is sent on too", new URL("https://shop.example/functions/v1/magensa-checkout"), "https://fn.example/v1/magensa-checkout"],
  ])("%s", async (_name, input, expected) => {
    seen.length = 0;
    await send(input as string, { method: "POST" });
    expect(seen).toEqual([expected]);
  });
});

describe("a guest's call without a sign-in", () => {
  type Sent = { url: string; init: RequestInit };
  const answering = (answer: () => Response | Promise<Response>, sent: Sent[]) =>
    (async (input: RequestInfo | URL, init?: RequestInit) => {
      sent.push({ url: String(input), init: init ?? {} });
      return answer();
    }) as typeof fetch;

  it("is sent as the client sends the anonymous caller's call", async () => {
    const sent: Sent[] = [];
    const answer = await anonymousRpc("get_online_settings", { p_store_id: "s 1" },
                                      answering(() => new Response('{"settings":{}}'), sent), "https://shop.example", "anon-key");
    expect(answer).toEqual({ data: { settings: {} }, error: null });
    expect(sent).toHaveLength(1);
    expect(sent[0]!.url).toBe("https://shop.example/rest/v1/rpc/get_online_settings");
    expect(sent[0]!.init.method).toBe("POST");
    expect(sent[0]!.init.headers).toMatchObject({ apikey: "anon-key", Authorization: "Bearer anon-key", "Content-Profile": "app_public" });
    expect(JSON.parse(String(sent[0]!.init.body))).toEqual({ p_store_id: "s 1" });
  });

  it.each([
    ["nothing answered", () => new Response(null, { status: 204 }), { data: null, error: null }],
    ["a refusal with the backend's reason", () => new Response('{"code":"P0001","message":"the store does not take guest orders"}', { status: 400 }),
     { data: null, error: { message: "the store does not take guest orders", code: "P0001" } }],
    ["an unknown procedure", () => new Response('{"code":"PGRST202","message":"Could not find the function"}', { status: 404 }),
     { data: null, error: { message: "Could not find the function", code: "PGRST202" } }],
    ["a proxy's page instead of an answer", () => new Response("<html>Bad gateway</html>", { status: 502 }), { data: null, error: { message: "get_x failed (502)" } }],
    ["a success that does not read", () => new Response("{truncated", { status: 200 }), { data: null, error: { message: "get_x failed (200)" } }],
  ])("answers %s as the client would", async (_what, response, expected) => {
    expect(await anonymousRpc("get_x", {}, answering(response, []), "https://shop.example", "k")).toEqual(expected);
  });

  it("a request that never reached the backend is said as fetch said it", async () => {
    const lost = (async () => { throw new TypeError("Failed to fetch"); }) as typeof fetch;
    expect(await anonymousRpc("get_x", {}, lost, "https://shop.example", "k")).toEqual({ data: null, error: { message: "Failed to fetch", name: "FetchError" } });
  });

  it.each([
    ["no sign-in kept", {}, false],
    ["a sign-in kept", { [authStorageKey]: "{}" }, true],
    ["another page's key only", { "sb-other-auth-token": "{}" }, false],
  ])("%s", (_what, kept: Record<string, string>, expected) => {
    expect(signedInHere({ getItem: (k: string) => kept[k] ?? null })).toBe(expected);
  });

  it("storage that cannot be read holds no sign-in", () => {
    expect(signedInHere({ getItem: () => { throw new Error("SecurityError"); } })).toBe(false);
    expect(signedInHere(null)).toBe(false);
  });
});

describe("a read the early script sent", () => {
  const at = "https://shop.example";
  const asked = Date.parse("2026-03-01T12:00:00Z");
  const tableRead = (now: number, token = "tok") => tableArgs("s-1", "T1", tableCutoff(new Date(now)), token);
  const keptOf = (name: string, args: RpcArgs, body: string | Promise<Response>): KeptRead =>
    ({ name, args, url: rpcRequest(name, args, at, "k").url, at: asked,
       reply: typeof body === "string" ? Promise.resolve(new Response(body)) : body });
  const counting = () => {
    const sent: string[] = [];
    const send = (async (input: RequestInfo | URL) => {
      sent.push(String(input));
      return new Response('"fetched"');
    }) as typeof fetch;
    return { sent, send };
  };

  it("stands for the same call once; the next goes to the backend", async () => {
    const kept = [keptOf("get_online_settings", { p_store_id: "s-1" }, '"early"')];
    const { sent, send } = counting();
    expect(await anonymousRpc("get_online_settings", { p_store_id: "s-1" }, send, at, "k", kept, asked + 500)).toEqual({ data: "early", error: null });
    expect(sent).toEqual([]);
    expect(await anonymousRpc("get_online_settings", { p_store_id: "s-1" }, send, at, "k", kept, asked + 600)).toEqual({ data: "fetched", error: null });
    expect(sent).toEqual([`${at}/rest/v1/rpc/get_online_settings`]);
  });

  it.each([
    ["another store", "get_online_settings", { p_store_id: "s-2" }],
    ["another procedure", "get_online_menu", { p_store_id: "s-1" }],
    ["an argument more", "get_online_settings", { p_store_id: "s-1", p_extra: "x" }],
  ])("is not taken by a call for %s", async (_what, name, args) => {
    const kept = [keptOf("get_online_settings", { p_store_id: "s-1" }, '"early"')];
    const { sent, send } = counting();
    expect((await anonymousRpc(name, args, send, at, "k", kept, asked + 500)).data).toBe("fetched");
    expect(sent).toHaveLength(1);
    expect(kept).toHaveLength(1);
  });

  it("is not taken by a call to another backend", async () => {
    const kept = [keptOf("get_online_settings", { p_store_id: "s-1" }, '"early"')];
    const { sent, send } = counting();
    expect((await anonymousRpc("get_online_settings", { p_store_id: "s-1" }, send, "https://other.example", "k", kept, asked)).data).toBe("fetched");
    expect(sent).toEqual(["https://other.example/rest/v1/rpc/get_online_settings"]);
  });

  it.each([
    ["asked at once", 0, true],
    ["asked the window's length later", keptForMs, true],
    ["asked after its window", keptForMs + 1, false],
    ["asked before it by the clock", -1, false],
  ])("for the table, %s", async (_what, later, taken) => {
    const kept = [keptOf("get_online_order_for_table", tableRead(asked), '"early"')];
    const { sent, send } = counting();
    const answer = await anonymousRpc("get_online_order_for_table", tableRead(asked + later), send, at, "k", kept, asked + later);
    expect(answer.data).toBe(taken ? "early" : "fetched");
    expect(sent).toHaveLength(taken ? 0 : 1);
  });

  it.each([
    ["another token", (now: number) => tableRead(now, "other"), 0],
    ["a later instant than the kept read's by more than its window", (now: number) => tableRead(now + keptForMs + 1), 0],
    ["an earlier instant than the kept read's", (now: number) => tableRead(now - 1), 0],
  ])("is not taken by the table read with %s", async (_what, args, later) => {
    const kept = [keptOf("get_online_order_for_table", tableRead(asked), '"early"')];
    const { sent, send } = counting();
    expect((await anonymousRpc("get_online_order_for_table", args(asked), send, at, "k", kept, asked + later)).data).toBe("fetched");
    expect(sent).toHaveLength(1);
  });

  it.each([
    ["within its window", keptForMs, "early"],
    ["after its window", keptForMs + 1, "fetched"],
  ])("of the store's record, asked %s", async (_what, later, answer) => {
    const kept = [keptOf("get_online_settings", { p_store_id: "s-1" }, '"early"')];
    const { sent, send } = counting();
    expect((await anonymousRpc("get_online_settings", { p_store_id: "s-1" }, send, at, "k", kept, asked + later)).data).toBe(answer);
    expect(sent).toHaveLength(answer === "early" ? 0 : 1);
  });

  it("kept too long is given up, never taken later", async () => {
    const kept = [keptOf("get_online_settings", { p_store_id: "s-1" }, '"early"')];
    const { send } = counting();
    await anonymousRpc("get_online_settings", { p_store_id: "s-1" }, send, at, "k", kept, asked + keptForMs + 1);
    expect(kept).toEqual([]);
  });

  it("that failed is said as a failed request of the page's own", async () => {
    const lost = Promise.reject(new TypeError("Failed to fetch"));
    lost.catch(() => undefined);
    const kept = [keptOf("get_online_settings", { p_store_id: "s-1" }, lost)];
    const { sent, send } = counting();
    const own = await anonymousRpc("get_x", {}, (async () => { throw new TypeError("Failed to fetch"); }) as typeof fetch, at, "k", [], asked);
    expect(await anonymousRpc("get_online_settings", { p_store_id: "s-1" }, send, at, "k", kept, asked)).toEqual(own);
    expect(own.error?.name).toBe("FetchError");
    expect(sent).toEqual([]);
  });

  it("whose answer is a refusal is read as the page's own", async () => {
    const refusal = '{"code":"P0001","message":"the store does not take guest orders"}';
    const kept = [keptOf("get_online_settings", { p_store_id: "s-1" }, Promise.resolve(new Response(refusal, { status: 400 })))];
    const own = await anonymousRpc("get_online_settings", { p_store_id: "s-1" }, (async () => new Response(refusal, { status: 400 })) as typeof fetch, at, "k", [], asked);
    expect(await anonymousRpc("get_online_settings", { p_store_id: "s-1" }, counting().send, at, "k", kept, asked)).toEqual(own);
    expect(own.error?.code).toBe("P0001");
  });
});
