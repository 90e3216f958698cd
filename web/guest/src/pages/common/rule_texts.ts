// The order rules answer in the station's English words; these are the same messages
// in the page's language, named by catalogue key with the rule's own values.
import { t } from "../../l10n/l10n";

// Each rule message, its key, and where its values stand in it.
const patterns: Array<[RegExp, string]> = [
  [/^Maximum (\d+) selections allowed for (.*)$/s, "guest_max_selections"],
  [/^Please select 1 option from "(.*)"$/s, "guest_select_one_from"],
  [/^Please select at least (\d+) from "(.*)"$/s, "guest_select_at_least_from"],
  [/^\(Select 1\)$/, "guest_select_one"],
  [/^\(Select at least (\d+)\)$/, "guest_select_at_least"],
  [/^\(Select up to (\d+)\)$/, "guest_select_up_to"],
  [/^Enter a valid card number$/, "guest_enter_valid_card"],
  [/^Invalid card number$/, "guest_invalid_card"],
  [/^Invalid month$/, "guest_invalid_month"],
  [/^Invalid$/, "guest_invalid"],
  [/^MM\/YY$/, "guest_mm_yy"],
  [/^Required$/, "guest_required"],
];

// The key of a rule's message and its values; null for a message the table lacks.
export function ruleKey(message: string): { key: string; args: string[] } | null {
  for (const [pattern, key] of patterns) {
    const m = pattern.exec(message);
    if (m) return { key, args: m.slice(1) };
  }
  return null;
}

// A rule's message in the page's language; one the table does not know stays as it came.
export function ruleText(message: string): string {
  const found = ruleKey(message);
  return found ? t(found.key, ...found.args) : message;
}
