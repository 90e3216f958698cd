// The tip page's payment attempt, kept across a reload.
import { isMap, mapOf } from "../../order/types";
import type { Box } from "../../util/box";
import { newPaymentId } from "../../util/ids";

// The open tip attempt of an order in the page's box ("tip_attempts", per order id): made
// at the first tap, ended once the card's answer is known.
export function tipAttempts(box: Box | null, orderId: string) {
  let local: { id: string; amount: number } | null = null;
  const all = () => mapOf(box?.get("tip_attempts"));
  const read = (): { id: string; amount: number } | null => {
    if (!box) return local;
    const a = all()[orderId];
    return isMap(a) && typeof a.id === "string" && a.id && typeof a.amount === "number" ? { id: a.id, amount: a.amount } : null;
  };
  return {
    take(amount: number): { id: string; amount: number } {
      const held = read();
      if (held) return held;
      const made = { id: newPaymentId(), amount };
      local = made;
      box?.put("tip_attempts", { ...all(), [orderId]: made });
      return made;
    },
    end(): void {
      local = null;
      if (!box) return;
      const rest = all();
      delete rest[orderId];
      box.put("tip_attempts", rest);
    },
  };
}
