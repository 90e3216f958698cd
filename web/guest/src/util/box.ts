// A local box of the guest pages: named values in the browser's storage, the same keys
// the station's guest boxes hold. A tab that changes the box tells the others, and
// changes that must not interleave between tabs run under the box's lock.

export interface Storage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

// How the lock behaves without a lock manager; tests set a clock and short times.
export interface BoxOptions {
  useLockManager?: boolean;
  lockTtlMs?: number;
  settleMs?: number;
  pollMs?: number;
  now?: () => number;
}

const lockKey = "__lock";

function newOwnerId(): string {
  const b = new Uint8Array(8);
  crypto.getRandomValues(b);
  return Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
}

function pause(ms: number): Promise<void> {
  return new Promise((r) => setTimeout(r, ms));
}

export class Box {
  constructor(readonly name: string, private readonly storage: Storage, private readonly options: BoxOptions = {}) {}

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

  // Runs fn while no other tab of this browser runs one for the same box. Where the
  // browser has no lock manager (a page served over plain http) the lock is a short
  // record in the box: its owner and expiry, renewed while fn runs.
  async locked<T>(fn: () => Promise<T>): Promise<T> {
    const locks = this.options.useLockManager === false ? undefined
      : typeof navigator !== "undefined" ? (navigator as Navigator & { locks?: LockManager }).locks : undefined;
    if (locks) return locks.request(`box:${this.name}`, fn) as Promise<T>;
    // One at a time inside this tab too, as the lock manager does.
    const run = this.tail.then(() => this.recordLocked(fn));
    this.tail = run.then(() => undefined, () => undefined);
    return run;
  }

  private tail: Promise<void> = Promise.resolve();
  private readonly owner = newOwnerId();

  private readLock(): { owner: string; expires: number } | null {
    const raw = this.storage.getItem(this.key(lockKey));
    if (raw === null) return null;
    try {
      const v = JSON.parse(raw) as { owner?: unknown; expires?: unknown };
      return typeof v.owner === "string" && typeof v.expires === "number" ? { owner: v.owner, expires: v.expires } : null;
    } catch {
      return null;
    }
  }

  private writeLock(): void {
    this.storage.setItem(this.key(lockKey), JSON.stringify({ owner: this.owner, expires: this.now() + this.ttl }));
  }

  private get ttl(): number {
    return this.options.lockTtlMs ?? 5000;
  }

  private now(): number {
    return (this.options.now ?? Date.now)();
  }

  private async acquire(): Promise<void> {
    for (;;) {
      const held = this.readLock();
      if (!held || held.owner === this.owner || held.expires <= this.now()) {
        this.writeLock();
        // Two tabs that wrote at once: the one whose record stayed goes on.
        await pause(this.options.settleMs ?? 15);
        if (this.readLock()?.owner === this.owner) return;
      }
      await this.untilLockChanges();
    }
  }

  // The other tab's release arrives as a storage event; a tab closed while holding the
  // lock is found by its expiry.
  private untilLockChanges(): Promise<void> {
    return new Promise((resolve) => {
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        if (typeof window !== "undefined") window.removeEventListener("storage", onStorage);
        resolve();
      };
      const onStorage = (e: StorageEvent) => {
        if (e.key === null || e.key === this.key(lockKey)) finish();
      };
      const timer = setTimeout(finish, this.options.pollMs ?? 100);
      if (typeof window !== "undefined" && typeof window.addEventListener === "function") window.addEventListener("storage", onStorage);
    });
  }

  private async recordLocked<T>(fn: () => Promise<T>): Promise<T> {
    await this.acquire();
    const renew = setInterval(() => {
      if (this.readLock()?.owner === this.owner) this.writeLock();
    }, Math.max(10, Math.floor(this.ttl / 3)));
    try {
      return await fn();
    } finally {
      clearInterval(renew);
      if (this.readLock()?.owner === this.owner) this.storage.removeItem(this.key(lockKey));
    }
  }

  // Calls back when another tab writes one of this box's keys.
  onOtherTabChange(cb: () => void): () => void {
    if (typeof window === "undefined") return () => {};
    const prefix = `${this.name}:`;
    const handler = (e: StorageEvent) => {
      // Another tab's lock record is no change of the box's values.
      if (e.key === null || (e.key.startsWith(prefix) && e.key !== this.key(lockKey))) cb();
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
