// A phone number as the guest pages send it to the backend: in the store's country the
// way the hint "+1 (555) 123-4567" shows it. Ten digits are a number of that country;
// eleven digits starting with its code, or a number typed with "+", keep their own code.
export const storeCountryCode = "1";

export function normalisePhone(typed: string, countryCode = storeCountryCode): string {
  const text = typed.trim();
  const digits = text.replace(/\D/g, "");
  if (!digits) return text;
  if (text.startsWith("+")) return `+${digits}`;
  if (digits.length === 10) return `+${countryCode}${digits}`;
  if (digits.length === 10 + countryCode.length && digits.startsWith(countryCode)) return `+${digits}`;
  return `+${digits}`;
}
