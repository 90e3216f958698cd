// Card entry as guests type it: groups of four, "MM/YY", and the checks before a charge.

// Digits in groups of four, one blank between groups.
export function formatCardNumber(text: string): string {
  const s = text.replace(/ /g, "");
  let out = "";
  for (let i = 0; i < s.length; ++i) out += (i > 0 && i % 4 === 0 ? " " : "") + s[i];
  return out;
}

// "/" after the month once the year has begun.
export function formatExpiry(text: string): string {
  const s = text.replace(/\//g, "");
  return s.length >= 3 ? `${s.slice(0, 2)}/${s.slice(2)}` : s;
}

export function luhnCheck(digits: string): boolean {
  let sum = 0;
  for (let i = 0; i < digits.length; ++i) {
    let d = Number(digits[digits.length - 1 - i]);
    if (i % 2 === 1) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
  }
  return sum % 10 === 0;
}

export function cardNumberProblem(text: string | null): string | null {
  const s = (text ?? "").replace(/ /g, "");
  if (s.length < 13 || s.length > 19) return "Enter a valid card number";
  if (!luhnCheck(s)) return "Invalid card number";
  return null;
}

export function expiryProblem(text: string | null): string | null {
  const s = (text ?? "").replace(/\//g, "");
  if (s.length !== 4) return "MM/YY";
  const month = /^\d\d$/.test(s.slice(0, 2)) ? Number(s.slice(0, 2)) : 0;
  return month < 1 || month > 12 ? "Invalid" : null;
}

export function requiredProblem(text: string | null): string | null {
  return (text ?? "").trim() ? null : "Required";
}

export function cvvProblem(text: string | null): string | null {
  return (text ?? "").length < 3 ? "Required" : null;
}

// The typed field's filters: digits only, the formatter, then the field's limit.
export const cardNumberInput = (raw: string) => formatCardNumber(raw.replace(/\D/g, "")).slice(0, 19);
export const expiryInput = (raw: string) => formatExpiry(raw.replace(/\D/g, "")).slice(0, 5);
export const cvvInput = (raw: string) => raw.replace(/\D/g, "").slice(0, 4);
