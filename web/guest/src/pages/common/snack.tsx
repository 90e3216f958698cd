// Short messages at the foot of the page: confirmations 1 s, notices 2 s, failures 3 s.
// The live region is on the page from the start and only its text changes, so a screen
// reader announces each message. While a sheet or dialog is open the message shows at
// the top, clear of the sheet's buttons.
import { useEffect, useState } from "preact/hooks";
import { openModalCount, subscribeModals } from "./modal";

export type SnackTone = "plain" | "red" | "green" | "orange";
interface Snack {
  text: string;
  tone: SnackTone;
  id: number;
}

let current: Snack | null = null;
let seq = 0;
let timer: ReturnType<typeof setTimeout> | null = null;
const listeners = new Set<() => void>();

// `text` is shown as given: callers pass a catalogue text (t(key, ...)).
export function showSnack(text: string, ms = 2000, tone: SnackTone = "plain"): void {
  current = { text, tone, id: ++seq };
  if (timer) clearTimeout(timer);
  timer = setTimeout(() => {
    current = null;
    listeners.forEach((l) => l());
  }, ms);
  listeners.forEach((l) => l());
}

export function SnackHost() {
  const [, force] = useState(0);
  useEffect(() => {
    const l = () => force((n) => n + 1);
    listeners.add(l);
    const off = subscribeModals(l);
    return () => {
      listeners.delete(l);
      off();
    };
  }, []);
  const top = openModalCount() > 0;
  return (
    <div class={`snack-region ${top ? "top" : ""}`} role="status" aria-live="polite" aria-atomic="true">
      {current && <div class={`snack ${current.tone}`} key={current.id} data-testid="snack">{current.text}</div>}
    </div>
  );
}
