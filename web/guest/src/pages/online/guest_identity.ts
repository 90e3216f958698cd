// Who the guest is on the online site: the proven phone or e-mail of the sign-in kept in
// this browser, or nobody.
import { guestAuth } from "../../backend/guest_api";

export interface Identity {
  phone: string;
  email: string;
}

let current: Identity | null = null;
const listeners = new Set<() => void>();

export async function restoreIdentity(): Promise<Identity | null> {
  try {
    const who = await guestAuth.phoneOrEmail();
    current = who && (who.phone || who.email) ? who : null;
  } catch {
    current = null;
  }
  listeners.forEach((l) => l());
  return current;
}

export function identity(): Identity | null {
  return current;
}

export function setIdentity(who: Identity | null): void {
  current = who;
  listeners.forEach((l) => l());
}

export const identityNotifier = {
  subscribe(cb: () => void) {
    listeners.add(cb);
    return () => void listeners.delete(cb);
  },
};
