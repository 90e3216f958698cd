// Sheets and dialogs as awaited calls: openModal resolves with what the content closes
// with (null when it is dismissed).
import type { ComponentChildren } from "preact";
import { useEffect, useState } from "preact/hooks";

interface Entry {
  id: number;
  kind: "sheet" | "dialog";
  dismissible: boolean;
  render: (close: (v: unknown) => void) => ComponentChildren;
  resolve: (v: unknown) => void;
}

let entries: Entry[] = [];
let seq = 0;
const listeners = new Set<() => void>();
const changed = () => listeners.forEach((l) => l());

export function openModal<T>(kind: "sheet" | "dialog", render: (close: (v: T | null) => void) => ComponentChildren,
                             dismissible = true): Promise<T | null> {
  return new Promise((resolve) => {
    const id = ++seq;
    const close = (v: unknown) => {
      if (!entries.some((e) => e.id === id)) return;
      entries = entries.filter((e) => e.id !== id);
      changed();
      resolve(v as T | null);
    };
    entries = [...entries, { id, kind, dismissible, render: render as Entry["render"], resolve: close }];
    changed();
  });
}

export function closeAllModals(): void {
  for (const e of [...entries]) e.resolve(null);
}

export function ModalHost() {
  const [, force] = useState(0);
  useEffect(() => {
    const l = () => force((n) => n + 1);
    listeners.add(l);
    return () => void listeners.delete(l);
  }, []);
  return (
    <>
      {entries.map((e) => (
        <div
          key={e.id}
          class={`scrim ${e.kind === "dialog" ? "middle" : ""}`}
          onClick={(ev) => {
            if (e.dismissible && ev.target === ev.currentTarget) e.resolve(null);
          }}
        >
          <div class={e.kind} role="dialog" aria-modal="true">
            {e.kind === "sheet" && <div class="grip" />}
            {e.render(e.resolve)}
          </div>
        </div>
      ))}
    </>
  );
}
