// A view whose code loads when it is first drawn (or earlier through `start`): the
// waiting view shows until the code is there, the reason if it could not be loaded.
import type { ComponentType } from "preact";
import { useEffect, useState } from "preact/hooks";
import { t } from "../../l10n/l10n";
import { loadOnce } from "../../util/load_once";
import { showSnack } from "./snack";

export function lazyView<P extends object>(load: () => Promise<ComponentType<P>>, Waiting: ComponentType): { View: ComponentType<P>; start: () => Promise<ComponentType<P>> } {
  let code: ComponentType<P> | null = null;
  const start = loadOnce(() => load().then((c) => (code = c)));
  function View(props: P) {
    // A counter, not the component: useState would call a function given to it.
    const [, setLoads] = useState(0);
    const [error, setError] = useState<string | null>(null);
    useEffect(() => {
      if (code) return;
      let alive = true;
      start().then(() => alive && setLoads((n) => n + 1), (e: unknown) => alive && setError(String((e as Error)?.message ?? e)));
      return () => void (alive = false);
    }, []);
    if (code) {
      const Loaded = code;
      return <Loaded {...props} />;
    }
    if (error) return <div class="center" role="alert">{t("guest_error", error)}</div>;
    return <Waiting />;
  }
  return { View, start };
}

// Views that open one at a time, while their code loads and while they are open.
const openSingles = new Set<() => Promise<unknown>>();

// A sheet or dialog opens only once its content's code is there, so it takes the focus
// and its name as it opens; null (the reason said) when the code could not be loaded.
// `single`: a tap made while the same view loads or is open opens no second one (the cart).
export async function openLoaded<T>(start: () => Promise<unknown>, open: () => Promise<T>, single = false): Promise<T | null> {
  if (single) {
    if (openSingles.has(start)) return null;
    openSingles.add(start);
  }
  try {
    try {
      await start();
    } catch (e) {
      showSnack(t("guest_error", String((e as Error)?.message ?? e)), 3000, "red");
      return null;
    }
    return await open();
  } finally {
    if (single) openSingles.delete(start);
  }
}
