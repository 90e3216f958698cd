// Debian's chromium, headless, driven by playwright-core (no browser download).
import { chromium } from "playwright-core";

export async function launch(extraArgs = []) {
  return chromium.launch({
    executablePath: process.env.KESTRIO_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    // Root in a container has no user namespace for the sandbox.
    args: ["--no-sandbox", "--disable-dev-shm-usage", ...extraArgs],
  });
}

export async function phone(browser, options = {}) {
  return browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
                             reducedMotion: "reduce", ...options });
}

export async function desktop(browser) {
  return browser.newContext({ viewport: { width: 1280, height: 800 }, reducedMotion: "reduce" });
}

// Collects what the page's policy refused: the site must run with none.
export function watchConsole(page, errors) {
  page.on("console", (m) => {
    if (m.type() === "error" && /Content Security Policy|Refused to/.test(m.text())) errors.push(m.text());
  });
  page.on("pageerror", (e) => errors.push(String(e)));
}
