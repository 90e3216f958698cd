// What the cart offers once every line is sent: "Paid" only when the backend's amount
// due is nothing; while something is due, "Pay <amount due>" and "Pay at Counter" to any
// guest at the table, whoever paid before; while an approved charge is still being added
// to the order, that it is being sent, never "Paid".
export interface CartPayInput {
  lineCount: number;
  newCount: number;
  // The order holds an approved charge the backend has not taken yet.
  heldCharge: boolean;
  // What is left to pay: the backend's figure, the device's where the backend has not
  // answered.
  amountDue: number;
  cardReady: boolean;
  cashPay: boolean;
}

export interface CartPayOptions {
  paid: boolean;
  sendingPayment: boolean;
  payCard: boolean;
  payCounter: boolean;
}

const none: CartPayOptions = { paid: false, sendingPayment: false, payCard: false, payCounter: false };

export function cartPayOptions(i: CartPayInput): CartPayOptions {
  if (i.lineCount === 0 || i.newCount > 0) return none;
  if (i.heldCharge) return { ...none, sendingPayment: true };
  if (Math.round(i.amountDue * 100) <= 0) return { ...none, paid: true };
  return { ...none, payCard: i.cardReady, payCounter: i.cashPay };
}
