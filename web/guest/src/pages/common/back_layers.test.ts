import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// A browser's history of one tab: entries, the one shown, and popstate on Back.
function fakeBrowser() {
  const entries: unknown[] = ["before the site", null];
  let at = 1;
  const listeners: (() => void)[] = [];
  const history = {
    get state() {
      return entries[at];
    },
    pushState(state: unknown) {
      entries.splice(at + 1);
      entries.push(state);
      at += 1;
    },
    back() {
      if (at === 0) return;
      at -= 1;
      listeners.forEach((l) => l());
    },
  };
  const window = {
    addEventListener: (type: string, l: () => void) => {
      if (type === "popstate") listeners.push(l);
    },
  };
  return { history, window, shown: () => at };
}

describe("the phone's Back over layers", () => {
  let browser: ReturnType<typeof fakeBrowser>;
  beforeEach(() => {
    vi.resetModules();
    browser = fakeBrowser();
    vi.stubGlobal("history", browser.history);
    vi.stubGlobal("window", browser.window);
  });
  afterEach(() => vi.unstubAllGlobals());

  it("a layer that stays open after a Back is guarded again at once, so a second quick Back closes it and stays on the page", async () => {
    const { pushLayer } = await import("./back_layers");
    let step = 1;
    const left: string[] = [];
    pushLayer(() => {
      if (step === 0) {
        left.push("checkout");
        return false;
      }
      step -= 1;
      return true;
    });
    const page = browser.shown() - 1;
    browser.history.back();
    expect(step).toBe(0);
    browser.history.back();
    expect(left).toEqual(["checkout"]);
    expect(browser.shown()).toBe(page);
  });

  it("a layer closed by Back leaves the page's own entry shown, and Back after that leaves the page", async () => {
    const { pushLayer } = await import("./back_layers");
    let closed = 0;
    pushLayer(() => {
      closed += 1;
    });
    const page = browser.shown() - 1;
    browser.history.back();
    expect(closed).toBe(1);
    expect(browser.shown()).toBe(page);
    browser.history.back();
    expect(closed).toBe(1);
    expect(browser.shown()).toBe(page - 1);
  });
});
