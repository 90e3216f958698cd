import { beforeEach, describe, expect, it, vi } from "vitest";
import { emailHtml, emailSubject, sendPublicEmailReceipt, sendPublicTextReceipt, smsBody, withDomain } from "./receipt_delivery";

// The backend's functions as the client calls them: the receipt it lays out, then the message.
const calls: { name: string; body: Record<string, unknown> }[] = [];
const answers: Record<string, unknown> = {};
const backend = {
  functions: {
    invoke: async (name: string, { body }: { body: Record<string, unknown> }) => {
      calls.push({ name, body });
      return { data: answers[name] ?? { ok: true }, error: null };
    },
  },
  storage: { from: () => { throw new Error("the site stores no receipt of its own"); } },
};
vi.mock("../backend/client", () => ({ backend: async () => backend }));

describe("receipt messages", () => {
  const link = "https://pages.example.test/receipt/s1/1773500000000_o-1_12.pdf";
  const cases = [
    { name: "numbered", ticket: "12", sms: `Your #12 receipt from Kiko: ${link}`, subject: "Your receipt from Kiko (#12)" },
    { name: "unnumbered", ticket: "", sms: `Your receipt from Kiko: ${link}`, subject: "Your receipt from Kiko" },
  ];
  it.each(cases)("text and subject: $name", (c) => {
    expect(smsBody(c.ticket, "Kiko", link)).toBe(c.sms);
    expect(emailSubject(c.ticket, "Kiko")).toBe(c.subject);
  });

  it("writes the e-mail as the backend expects it, store name and link escaped", () => {
    const html = emailHtml("12", 'Kiko <Reno> & "Co"', `${link}?a=1&b=2`);
    expect(html).toContain('<h2 style="color: #333;">Thank you for visiting Kiko &lt;Reno&gt; &amp; &quot;Co&quot;!</h2>\n');
    expect(html).toContain('  <p style="color: #888;">Order #12</p>\n');
    expect(html).toContain(`<a href="${link}?a=1&amp;b=2" style="color: #1a73e8;">View Receipt</a>`);
    expect(emailHtml("", "Kiko", link).split("\n")[2]).toBe("  ");
  });

});

describe("sending a receipt", () => {
  const link = "https://pages.example.test/receipt/s1/1773500000000_o-1_604.pdf";
  beforeEach(() => {
    calls.length = 0;
    answers["guest-receipt"] = { link, ticket: "604" };
  });
  // The device's copy names another number and other figures: neither reaches the message.
  const order = { uuid: "o-1", daily_seq: 17, data: { order: { grand_total: "0.00" } } };

  it("texts the backend's receipt under the order's backend number", async () => {
    expect(await sendPublicTextReceipt(order, "+15550100", "s1", "Kiko", "secret-1")).toBe(link);
    expect(calls.map((c) => c.name)).toEqual(["guest-receipt", "send-sms"]);
    expect(calls[0]!.body).toEqual({ store_id: "s1", order_id: "o-1", order_secret: "secret-1" });
    expect(calls[1]!.body.body).toBe(`Your #604 receipt from Kiko: ${link}`);
    expect(calls[1]!.body.to).toEqual(["+15550100"]);
  });

  it("e-mails it the same way, and a signed-in guest sends no secret", async () => {
    await sendPublicEmailReceipt("g@example.test", order, "s1", "Kiko");
    expect(calls[0]!.body).toEqual({ store_id: "s1", order_id: "o-1" });
    expect(calls[1]!.body.subject).toBe("Your receipt from Kiko (#604)");
    expect(calls[1]!.body.html).toBe(emailHtml("604", "Kiko", link));
  });

  it("sends nothing when the backend lays out no receipt", async () => {
    answers["guest-receipt"] = {};
    await expect(sendPublicTextReceipt(order, "+15550100", "s1", "Kiko")).rejects.toThrow();
    expect(calls.map((c) => c.name)).toEqual(["guest-receipt"]);
  });
});

describe("e-mail domain chips", () => {
  const cases = [
    { name: "another domain is replaced", typed: " pat@work.example ", out: "pat@gmail.com" },
    { name: "no @: the domain is appended", typed: "pat", out: "pat@gmail.com" },
    { name: "a lone @", typed: "pat@", out: "pat@gmail.com" },
    { name: "empty", typed: "", out: "@gmail.com" },
  ];
  it.each(cases)("$name", (c) => {
    expect(withDomain(c.typed, "@gmail.com")).toBe(c.out);
  });
});
