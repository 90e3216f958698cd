// Ids the guest side makes: version 4 UUIDs, and payment ids without dashes. Built from
// getRandomValues, which a page served over plain http has too (randomUUID it has not).
export function newUuid(random: (bytes: Uint8Array) => Uint8Array = (b) => crypto.getRandomValues(b)): string {
  const b = random(new Uint8Array(16));
  b[6] = (b[6]! & 0x0f) | 0x40;
  b[8] = (b[8]! & 0x3f) | 0x80;
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function newPaymentId(): string {
  return newUuid().replace(/-/g, "");
}

// An order's secret: 32 random bytes in hex, as the backend makes its own.
export function newSecret(random: (bytes: Uint8Array) => Uint8Array = (b) => crypto.getRandomValues(b)): string {
  return Array.from(random(new Uint8Array(32)), (x) => x.toString(16).padStart(2, "0")).join("");
}

// Local times as the order records carry them.
function pad(n: number, w = 2): string {
  return String(n).padStart(w, "0");
}

// "yyyy-MM-ddTHH:mm:ss.zzz", local time without zone.
export function localIso(now: Date): string {
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}T${pad(now.getHours())}:${pad(
    now.getMinutes(),
  )}:${pad(now.getSeconds())}.${pad(now.getMilliseconds(), 3)}`;
}

// "yyyy-MM-dd HH:mm:ss", local time.
export function localStamp(now: Date): string {
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())} ${pad(now.getHours())}:${pad(
    now.getMinutes(),
  )}:${pad(now.getSeconds())}`;
}

// The business date: before the day start ("HH:mm", "04:00" on the guest pages) it is
// still the previous day.
export function businessDate(now: Date, dayStart: unknown): string {
  let h = 4;
  let m = 0;
  if (typeof dayStart === "string" && /^\d{1,2}:\d{1,2}$/.test(dayStart.trim())) {
    [h, m] = dayStart.trim().split(":").map(Number) as [number, number];
  } else if (dayStart && typeof dayStart === "object") {
    const d = dayStart as Record<string, unknown>;
    h = Number(d.hour ?? 4) || 0;
    m = Number(d.miniute ?? d.minute ?? 0) || 0;
  }
  const day = new Date(now.getTime());
  if (now.getHours() * 60 + now.getMinutes() < h * 60 + m) day.setDate(day.getDate() - 1);
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
}
