// The order's figures as the cart and the bar beside the menu show them: apart from the
// cart's own code, which the table page loads after its first draw.
import { shownFigures, type ShownFigures } from "../../order/quote";
import { sendingFigures } from "../../order/sending_figures";
import type { GuestOrderSession } from "../../order/session";
import { amountToPay } from "../../order/submission";
import type { JsonMap } from "../../order/types";
import { asText } from "../../util/money";

export function cartFigures(session: GuestOrderSession, order: JsonMap | null): ShownFigures {
  // The backend's quote once it has answered; the device's estimate until then.
  const raw = shownFigures(session.quoteFor(order), order);
  const backendDue = session.backendAmountDue(order);
  // Once the backend holds every line, its amount is what is shown and charged.
  let f = raw.estimate && backendDue !== null ? { ...raw, amountDue: backendDue } : raw;
  // A charge on its way to the order is not paid yet: the due shown is what is left after it.
  const heldId = session.unplacedChargeId(asText(order?.uuid));
  if (heldId) f = sendingFigures(raw, order, heldId, backendDue);
  // The guest's declined checkout whose lines still wait is paid again.
  return { ...f, amountDue: amountToPay(f.amountDue, order, session.openedCheckoutIds(order?.uuid)) };
}
