// A local box of the guest pages: named values in the browser's storage, the same keys
// the station's guest boxes hold. A tab that changes the box tells the others, and
// changes that must not interleave between tabs run under the box's lock.

export interface Storage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export class Box {
  constructor(readonly name: string, private readonly storage: Storage) {}

  private key(k: string): string {
    return `${this.name}:${k}`;
  }

  get<T = unknown>(k: string): T | null {
    const raw = this.storage.getItem(this.key(k));
    if (raw === null) return null;
    try {
      return JSON.parse(raw) as T;
    } catch {
      return null;
    }
  }

  put(k: string, value: unknown): void {
    this.storage.setItem(this.key(k), JSON.stringify(value));
  }

  delete(k: string): void {
    this.storage.removeItem(this.key(k));
  }

  // Runs fn while no other tab of this browser runs one for the same box.
  async locked<T>(fn: () => Promise<T>): Promise<T> {
    const locks = typeof navigator !== "undefined" ? (navigator as Navigator & { locks?: LockManager }).locks : undefined;
    if (!locks) return fn();
    return locks.request(`box:${this.name}`, fn) as Promise<T>;
  }

  // Calls back when another tab writes one of this box's keys.
  onOtherTabChange(cb: () => void): () => void {
    if (typeof window === "undefined") return () => {};
    const prefix = `${this.name}:`;
    const handler = (e: StorageEvent) => {
      if (e.key === null || e.key.startsWith(prefix)) cb();
    };
    window.addEventListener("storage", handler);
    return () => window.removeEventListener("storage", handler);
  }
}

export function memoryStorage(): Storage {
  const m = new Map<string, string>();
  return {
    getItem: (k) => (m.has(k) ? m.get(k)! : null),
    setItem: (k, v) => void m.set(k, v),
    removeItem: (k) => void m.delete(k),
  };
}
