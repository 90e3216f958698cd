// Sheets and dialogs as awaited calls: openModal resolves with what the content closes
// with (null when it is dismissed). One dialog for every sheet and dialog of the site:
// focus moves into it and stays there, Escape and the close button dismiss what may be
// dismissed, focus goes back to what opened it, and its first heading names it.
import type { ComponentChildren } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { t } from "../../l10n/l10n";
import { pushLayer } from "./back_layers";
import { Icon } from "./icons";
import { showSnack } from "./snack";

interface Entry {
  id: number;
  kind: "sheet" | "dialog";
  dismissible: boolean;
  render: (close: (v: unknown) => void) => ComponentChildren;
  resolve: (v: unknown) => void;
  opener: Element | null;
}

let entries: Entry[] = [];
let seq = 0;
const listeners = new Set<() => void>();
const changed = () => listeners.forEach((l) => l());

// `dismissible`: a tap outside, Escape and the close button dismiss it. The phone's Back
// always lands on the top layer: it dismisses one that may be dismissed; one that may not
// takes `onBack` (a step of its own, as the card form going back to the cart), else stays
// open and says so. Back never reaches the page under it, nor leaves the site.
export function openModal<T>(kind: "sheet" | "dialog", render: (close: (v: T | null) => void) => ComponentChildren,
                             dismissible = true, onBack?: "cancel"): Promise<T | null> {
  return new Promise((resolve) => {
    const id = ++seq;
    const opener = typeof document === "undefined" ? null : document.activeElement;
    const back = returnPoint(opener);
    // The phone's Back dismisses what may be dismissed.
    let release: () => void = () => undefined;
    const close = (v: unknown) => {
      if (!entries.some((e) => e.id === id)) return;
      entries = entries.filter((e) => e.id !== id);
      release();
      changed();
      restoreFocus(back);
      resolve(v as T | null);
    };
    release = pushLayer(() => {
      if (dismissible || onBack === "cancel") return close(null);
      showSnack(t("guest_back_finish_first"), 2000);
      return true;
    });
    entries = [...entries, { id, kind, dismissible, render: render as Entry["render"], resolve: close, opener }];
    changed();
  });
}

export function closeAllModals(): void {
  for (const e of [...entries].reverse()) e.resolve(null);
}

// How many sheets and dialogs are open (the snack moves out of their way).
export function openModalCount(): number {
  return entries.length;
}

export function subscribeModals(l: () => void): () => void {
  listeners.add(l);
  return () => void listeners.delete(l);
}

const focusable = 'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function focusableIn(root: Element): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(focusable)).filter((el) => el.getClientRects().length > 0 || el === document.activeElement);
}

// Where focus goes back to: the opener, or when the page has redrawn it away (an add
// button that became a stepper), the first control of the tile or section it was in.
function holderOf(el: HTMLElement): string | null {
  const holder = el.closest<HTMLElement>("[data-item], [id]");
  return holder?.dataset.item ? `[data-item="${CSS.escape(holder.dataset.item)}"]` : holder?.id ? `#${CSS.escape(holder.id)}` : null;
}

// The control focused last and where it sat: a dialog opened after its opener was
// redrawn away (an add that opened the editor) returns there.
let lastFocus: { el: HTMLElement; holder: string | null } | null = null;
function noteFocus(ev: FocusEvent): void {
  const el = ev.target;
  if (el instanceof HTMLElement && !el.closest(".scrim")) lastFocus = { el, holder: holderOf(el) };
}

function returnPoint(active: Element | null): () => HTMLElement | null {
  const known = active instanceof HTMLElement && active !== document.body ? { el: active, holder: holderOf(active) } : lastFocus;
  if (!known) return () => null;
  const { el: opener, holder: selector } = known;
  return () => {
    if (opener.isConnected) return opener;
    const again = selector ? document.querySelector(selector) : null;
    return again ? focusableIn(again)[0] ?? null : null;
  };
}

// Focus goes back once the page has drawn without the dialog, unless another dialog has
// taken it meanwhile.
function restoreFocus(target: () => HTMLElement | null): void {
  setTimeout(() => {
    if (document.activeElement?.closest(".scrim")) return;
    target()?.focus();
  }, 0);
}

// The next element Tab (or Shift+Tab) reaches inside the dialog: past the last comes the
// first, before the first the last.
export function nextInCycle<T>(items: T[], current: T | null, backwards: boolean): T | null {
  if (!items.length) return null;
  const at = current === null ? -1 : items.indexOf(current);
  if (at < 0) return backwards ? items[items.length - 1]! : items[0]!;
  return items[(at + (backwards ? items.length - 1 : 1)) % items.length]!;
}

function ModalFrame({ entry, top }: { entry: Entry; top: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  const [labelId, setLabelId] = useState<string | undefined>(undefined);
  // Focus in: the field marked autofocus, else the first control but the close button,
  // else the dialog itself.
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const heading = el.querySelector("h1, h2, h3");
    if (heading) {
      if (!heading.id) heading.id = `modal-title-${entry.id}`;
      setLabelId(heading.id);
    }
    const first = el.querySelector<HTMLElement>("[autofocus], [data-autofocus]")
      ?? focusableIn(el).find((c) => !c.classList.contains("modal-close")) ?? el;
    first.focus();
  }, []);
  useEffect(() => {
    if (!top) return;
    const onKey = (ev: KeyboardEvent) => {
      const el = box.current;
      if (!el) return;
      if (ev.key === "Escape") {
        if (entry.dismissible) {
          ev.preventDefault();
          entry.resolve(null);
        }
        return;
      }
      if (ev.key !== "Tab") return;
      const items = focusableIn(el);
      const active = document.activeElement as HTMLElement | null;
      const inside = active && el.contains(active) ? active : null;
      const last = items[items.length - 1];
      const first = items[0];
      // Inside and not at an end: the browser's own order holds.
      if (inside && inside !== el && inside !== (ev.shiftKey ? first : last) && items.includes(inside)) return;
      ev.preventDefault();
      (nextInCycle(items, inside, ev.shiftKey) ?? el).focus();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [top]);
  const close = entry.dismissible && (
    <button type="button" class="icon-btn modal-close" aria-label={t("close")} title={t("close")} onClick={() => entry.resolve(null)}>
      <Icon name="close" />
    </button>
  );
  return (
    <div
      class={`scrim ${entry.kind === "dialog" ? "middle" : ""}`}
      onClick={(ev) => {
        if (entry.dismissible && ev.target === ev.currentTarget) entry.resolve(null);
      }}
    >
      <div ref={box} class={entry.kind} role="dialog" aria-modal="true" aria-labelledby={labelId} tabIndex={-1}>
        {entry.kind === "sheet" ? <div class="sheet-top"><div class="grip" />{close}</div> : close}
        {entry.render(entry.resolve)}
      </div>
    </div>
  );
}

export function ModalHost() {
  const [, force] = useState(0);
  useEffect(() => subscribeModals(() => force((n) => n + 1)), []);
  useEffect(() => {
    document.addEventListener("focusin", noteFocus);
    return () => document.removeEventListener("focusin", noteFocus);
  }, []);
  return (
    <>
      {entries.map((e, i) => <ModalFrame key={e.id} entry={e} top={i === entries.length - 1} />)}
    </>
  );
}
