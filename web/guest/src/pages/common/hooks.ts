import { useEffect, useState } from "preact/hooks";

// Redraws the component whenever the object tells its listeners.
export function useNotifier(obj: { subscribe(cb: () => void): () => void } | null): void {
  const [, force] = useState(0);
  useEffect(() => (obj ? obj.subscribe(() => force((n) => n + 1)) : undefined), [obj]);
}

export function useWidth(): number {
  const [w, setW] = useState(typeof window === "undefined" ? 390 : window.innerWidth);
  useEffect(() => {
    const on = () => setW(window.innerWidth);
    window.addEventListener("resize", on);
    return () => window.removeEventListener("resize", on);
  }, []);
  return w;
}
