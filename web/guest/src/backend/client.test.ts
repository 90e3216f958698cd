import { describe, expect, it } from "vitest";

import { functionsFetch } from "./client";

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
