// A guest's receipt by e-mail or text: the backend lays the PDF out from the order the
// store took (its figures, lines and modifiers, never this device's copy), then
// "send-email" or "send-sms" carries the message the backend accepts from a guest word
// for word, under the order's backend number.
import { backend } from "../backend/client";
import { BackendError, OfflineError } from "../backend/guest_api";
import { JsonMap } from "./types";
import { asText } from "../util/money";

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

// The store's receipt of the order: the backend lays it out from the order it took and
// stores it; the message then links it under the order's own number.
async function backendReceipt(storeId: string, order: JsonMap, orderSecret: string): Promise<{ link: string; ticket: string }> {
  const answer = await invoke("guest-receipt", {
    store_id: storeId, order_id: asText(order.uuid), ...(orderSecret ? { order_secret: orderSecret } : {}),
  });
  const link = asText(answer?.link);
  if (!link) throw new BackendError("The receipt could not be prepared");
  return { link, ticket: asText(answer?.ticket) };
}

async function invoke(name: string, body: JsonMap): Promise<JsonMap | null> {
  const { data, error } = await (await backend()).functions.invoke(name, { body });
  if (!error) return data && typeof data === "object" ? (data as JsonMap) : null;
  // The request never reached the function, or its answer never came back.
  if (error.name === "FunctionsFetchError") throw new OfflineError(error.message);
  const ctx = (error as { context?: Response }).context;
  let reason = error.message;
  try {
    const answer = ctx ? ((await ctx.json()) as JsonMap) : null;
    if (answer && asText(answer.error)) reason = asText(answer.error);
  } catch {
    // The status text stands.
  }
  throw new BackendError(reason);
}

export async function sendPublicEmailReceipt(
  to: string, order: JsonMap, storeId: string, storeName: string, orderSecret = "",
): Promise<string> {
  const { link, ticket } = await backendReceipt(storeId, order, orderSecret);
  await invoke("send-email", {
    type: "receipt", store_id: storeId, to, subject: emailSubject(ticket, storeName),
    html: emailHtml(ticket, storeName, link), order_id: asText(order.uuid) || null,
    ...(orderSecret ? { order_secret: orderSecret } : {}),
  });
  return link;
}

export async function sendPublicTextReceipt(
  order: JsonMap, to: string, storeId: string, storeName: string, orderSecret = "",
): Promise<string> {
  const { link, ticket } = await backendReceipt(storeId, order, orderSecret);
  await invoke("send-sms", {
    type: "receipt", store_id: storeId, to: [to], body: smsBody(ticket, storeName, link),
    order_id: asText(order.uuid) || null, ...(orderSecret ? { order_secret: orderSecret } : {}),
  });
  return link;
}
