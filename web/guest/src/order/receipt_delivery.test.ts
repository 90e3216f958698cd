import { describe, expect, it } from "vitest";
import { emailHtml, emailSubject, objectPath, smsBody, textPdf, withDomain } from "./receipt_delivery";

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

  const paths = [
    { name: "uuid and ticket", order: { uuid: "o-1", daily_seq: 12 }, path: "s1/1700_o-1_12.pdf" },
    { name: "no ticket", order: { uuid: "o-1" }, path: "s1/1700_o-1.pdf" },
    { name: "neither", order: {}, path: "s1/1700.pdf" },
  ];
  it.each(paths)("object path: $name", (c) => {
    expect(objectPath("s1", c.order, 1700)).toBe(c.path);
  });
});

describe("receipt PDF", () => {
  it("points its cross-reference table at each object and escapes the text", () => {
    const bytes = textPdf(["Kiko (Reno)", "1x Burger \\ $9.00", "Caf\u00e9 \u4e2d"]);
    const text = Array.from(bytes, (b) => String.fromCharCode(b)).join("");
    expect(text.startsWith("%PDF-1.4\n")).toBe(true);
    expect(text).toContain("(Kiko \\(Reno\\)) '");
    expect(text).toContain("(1x Burger \\\\ $9.00) '");
    expect(text).toContain("(Caf\u00e9 ?) '");
    const xref = Number(/startxref\n(\d+)/.exec(text)![1]);
    expect(text.slice(xref, xref + 4)).toBe("xref");
    const offsets = [...text.slice(xref).matchAll(/^(\d{10}) 00000 n $/gm)].map((m) => Number(m[1]));
    expect(offsets).toHaveLength(5);
    offsets.forEach((at, i) => expect(text.slice(at).startsWith(`${i + 1} 0 obj`)).toBe(true));
    const len = Number(/\/Length (\d+) >>\nstream\n/.exec(text)![1]);
    const start = text.indexOf("stream\n") + 7;
    expect(text.slice(start + len, start + len + 10)).toBe("\nendstream");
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
