import { afterEach, describe, expect, it } from "vitest";
import { useLanguage } from "../../l10n/l10n";
import { checkGroupRequirements, groupHint } from "../../order/editor_rules";
import { cardNumberProblem, cvvProblem, expiryProblem } from "../../order/card_entry";
import { ruleKey, ruleText } from "./rule_texts";

describe("rule messages in the page's language", () => {
  afterEach(() => useLanguage("en"));

  it("gives each rule message its catalogue text with the rule's values", async () => {
    const cases: Array<[string, string, string]> = [
      ["en", "Maximum 3 selections allowed for Toppings", "Maximum 3 selections allowed for Toppings"],
      ["zh", "Maximum 3 selections allowed for Toppings", "最多可选 3 项：Toppings"],
      ["en", 'Please select 1 option from "Doneness"', 'Please select 1 option from "Doneness"'],
      ["ja", 'Please select 1 option from "Done "ness""', "「Done \"ness\"」から1つ選択してください"],
      ["vi", 'Please select at least 2 from "Sides"', 'Vui lòng chọn ít nhất 2 từ "Sides"'],
      ["ko", "(Select up to 4)", "(최대 4개 선택)"],
      ["zh", "Invalid month", "月份无效"],
      ["zh", "Something new", "Something new"],
    ];
    for (const [lang, message, want] of cases) {
      await useLanguage(lang);
      expect(ruleText(message), `${lang}: ${message}`).toBe(want);
    }
  });

  it("knows every message the editor and card rules give", () => {
    const group = { id: "g", name: "Sides", itemIds: ["a"], items: [{ id: "a", name: "A", node: {}, max: -1 }], min: 2, max: 3, chooseOne: false, hide: false };
    const messages = [
      groupHint({ ...group, chooseOne: true }), groupHint(group), groupHint({ ...group, min: -1 }),
      checkGroupRequirements([{ ...group, chooseOne: true }], {}), checkGroupRequirements([group], {}),
      cardNumberProblem("4111"), cardNumberProblem("4111 1111 1111 1112"), expiryProblem("123"), expiryProblem("1330"), cvvProblem("1"),
    ];
    for (const m of messages) {
      expect(m).toBeTruthy();
      expect(ruleKey(m!), m!).not.toBeNull();
    }
  });
});
