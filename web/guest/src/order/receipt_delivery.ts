// A guest's receipt by e-mail or text, as the station's guest pages send it: a PDF of the
// order in the "receipts" bucket, then "send-email" or "send-sms" with the message the
// backend accepts from a guest word for word (it refuses any other text).
import { backend, receiptLinkBase } from "../backend/client";
import { lineTotal, ticketFigures } from "./pricing";
import { detailsOf, JsonMap, lineQty } from "./types";
import { asText, money } from "../util/money";

function ticketOf(order: JsonMap): string {
  const seq = order.daily_seq;
  if (typeof seq === "number") return String(seq);
  return asText(seq);
}

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

export function smsBody(ticket: string, storeName: string, link: string): string {
  return `Your${ticket ? ` #${ticket}` : ""} receipt from ${storeName}: ${link}`;
}

export function emailSubject(ticket: string, storeName: string): string {
  return `Your receipt from ${storeName}${ticket ? ` (#${ticket})` : ""}`;
}

export function emailHtml(ticket: string, storeName: string, link: string): string {
  return (
    '<div style="font-family: sans-serif; max-width: 480px; margin: 0 auto; padding: 24px;">\n' +
    `  <h2 style="color: #333;">Thank you for visiting ${escapeHtml(storeName)}!</h2>\n` +
    (ticket ? `  <p style="color: #888;">Order #${escapeHtml(ticket)}</p>\n` : "  \n") +
    '  <p style="font-size: 16px; color: #555;">Your receipt is ready to download:</p>\n' +
    `  <p><a href="${escapeHtml(link)}" style="color: #1a73e8;">View Receipt</a></p>\n` +
    '  <p style="margin-top: 24px; color: #aaa; font-size: 12px;">This link expires in 24 hours.</p>\n' +
    "</div>\n"
  );
}

// An e-mail domain chip: the typed name with the chip's domain in place of any other.
export function withDomain(typed: string, domain: string): string {
  const text = typed.trim();
  const at = text.indexOf("@");
  return (at >= 0 ? text.slice(0, at) : text) + domain;
}

// "<store>/<upload ms>[_<order uuid>][_<ticket>].pdf"
export function objectPath(storeId: string, order: JsonMap, nowMs: number): string {
  const parts = [String(nowMs)];
  const uuid = asText(order.uuid);
  if (uuid) parts.push(uuid);
  const ticket = ticketOf(order);
  if (ticket) parts.push(ticket);
  return `${storeId}/${parts.join("_")}.pdf`;
}

// The receipt's lines: store, number, items and totals.
export function receiptLines(order: JsonMap, storeName: string): string[] {
  const f = ticketFigures(order);
  const ticket = ticketOf(order);
  const lines = [storeName, ...(ticket ? [`Order #${ticket}`] : []), ""];
  for (const l of detailsOf(order)) lines.push(`${lineQty(l)}x ${asText(l.name)}   ${money(lineTotal(l))}`);
  lines.push("", `Subtotal   ${money(f.subTotal)}`);
  for (const x of f.fees) lines.push(`${x.label}   ${money(x.amount)}`);
  lines.push(`Tax   ${money(f.tax)}`, `Total   ${money(f.amountDue)}`);
  return lines;
}

// A one-page PDF of text lines in Helvetica; characters outside Latin-1 print as "?".
export function textPdf(lines: string[]): Uint8Array {
  const esc = (s: string) =>
    s.replace(/[^\x20-\x7e\xa0-\xff]/g, "?").replace(/\\/g, "\\\\").replace(/\(/g, "\\(").replace(/\)/g, "\\)");
  const content = ["BT", "/F1 11 Tf", "14 TL", "40 800 Td", ...lines.map((l) => `(${esc(l)}) '`), "ET"].join("\n");
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
  ];
  let out = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((o, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const at of offsets) out += `${String(at).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  // One byte per character: the text above holds Latin-1 only.
  return Uint8Array.from(out, (c) => c.charCodeAt(0) & 0xff);
}

async function store(storeId: string, order: JsonMap, storeName: string): Promise<string> {
  const path = objectPath(storeId, order, Date.now());
  const { error } = await (await backend())
    .storage.from("receipts")
    .upload(path, new Blob([textPdf(receiptLines(order, storeName)) as BlobPart], { type: "application/pdf" }), {
      contentType: "application/pdf", cacheControl: "3600", upsert: false,
    });
  if (error) throw new Error(`Upload failed — create a "receipts" storage bucket in Supabase (${error.message})`);
  return `${receiptLinkBase()}/receipt/${path}`;
}

async function send(name: string, body: JsonMap): Promise<void> {
  const { error } = await (await backend()).functions.invoke(name, { body });
  if (!error) return;
  const ctx = (error as { context?: Response }).context;
  let reason = error.message;
  try {
    const answer = ctx ? ((await ctx.json()) as JsonMap) : null;
    if (answer && asText(answer.error)) reason = asText(answer.error);
  } catch {
    // The status text stands.
  }
  throw new Error(reason);
}

export async function sendPublicEmailReceipt(to: string, order: JsonMap, storeId: string, storeName: string): Promise<string> {
  const link = await store(storeId, order, storeName);
  const ticket = ticketOf(order);
  await send("send-email", {
    type: "receipt", store_id: storeId, to, subject: emailSubject(ticket, storeName),
    html: emailHtml(ticket, storeName, link), order_id: asText(order.uuid) || null,
  });
  return link;
}

export async function sendPublicTextReceipt(order: JsonMap, to: string, storeId: string, storeName: string): Promise<string> {
  const link = await store(storeId, order, storeName);
  await send("send-sms", {
    type: "receipt", store_id: storeId, to: [to], body: smsBody(ticketOf(order), storeName, link),
    order_id: asText(order.uuid) || null,
  });
  return link;
}
