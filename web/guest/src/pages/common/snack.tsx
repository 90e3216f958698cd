// Short messages at the foot of the page: confirmations 1 s, notices 2 s, failures 3 s.
import { useEffect, useState } from "preact/hooks";
import { tText } from "../../l10n/l10n";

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
    return () => void listeners.delete(l);
  }, []);
  if (!current) return null;
  return (
    <div class={`snack ${current.tone}`} role="status" data-testid="snack">
      {tText(current.text)}
    </div>
  );
}
