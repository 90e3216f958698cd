// A window opened inside the guest's tap, before the checkout's address is known: a
// phone's pop-up blocker lets only such a window through. Null when it was blocked.
// Kept apart from the payment code, which may still be loading when the guest taps.
export function openBlankTab(): Window | null {
  try {
    return window.open("", "_blank");
  } catch {
    return null;
  }
}
