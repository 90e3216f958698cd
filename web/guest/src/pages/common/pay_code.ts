// The card form, the hosted checkout's dialog and the card payment, loaded when a page
// first needs them rather than with the menu.
import { loadOnce } from "../../util/load_once";

export type PayCode = typeof import("./payments") & typeof import("./card_payment");

// Starts the load (once) and gives the code when it is there.
export const loadPayCode: () => Promise<PayCode> = loadOnce(() =>
  Promise.all([import("./payments"), import("./card_payment")]).then(([payments, card]) => ({ ...payments, ...card })));

// Starts the load ahead of the guest's tap; a failure is met again at the tap.
export function preloadPayCode(): void {
  loadPayCode().catch(() => undefined);
}
