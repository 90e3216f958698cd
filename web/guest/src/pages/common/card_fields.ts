// The card's fields as a page holds them while the guest types; the form itself comes
// with the payment code.
export interface CardFields {
  card_number: string;
  expiration: string;
  cvv: string;
  card_holder_name: string;
}

export const emptyCard: CardFields = { card_number: "", expiration: "", cvv: "", card_holder_name: "" };
