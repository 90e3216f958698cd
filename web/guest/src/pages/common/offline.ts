// The notice for an order that waits for the connection, kept apart from the card
// payment so the menu's page does not load the payment code for it.
import { t } from "../../l10n/l10n";

// The offline notice in the page's language.
export function offlineNotice(): string {
  return t("guest_offline_send");
}
