// The store as its guest pages see it: the published record (guest settings, menu and
// order template), the page language and the theme, kept in the store's public box.
import { guestApi } from "../backend/guest_api";
import { Box } from "../util/box";
import { asText } from "../util/money";
import { isMap, JsonMap, mapOf } from "./types";

export { demoStoreId } from "../first_reads";

export type ThemeName = "modern" | "cafe" | "dark";

export class StoreContext {
  record: JsonMap | null = null;
  locale: string;
  theme: ThemeName;
  private listeners = new Set<() => void>();

  // The language is kept in the store's public box whichever page the guest opens, so the
  // tip page speaks the language the guest chose on the ordering pages.
  constructor(readonly storeId: string, readonly box: Box, private readonly languageBox: Box = box) {
    this.locale = asText(languageBox.get("locale")) || "en";
    const t = asText(box.get("theme"));
    this.theme = t === "cafe" || t === "dark" ? t : "modern";
    const kept = box.get<JsonMap>("online_settings");
    if (isMap(kept)) this.record = kept;
  }

  // The published record; a failed read keeps the copy this browser had.
  async load(): Promise<void> {
    try {
      const record = await guestApi.onlineSettings(this.storeId);
      if (isMap(record)) {
        this.record = record;
        this.box.put("online_settings", record);
      } else if (record === null) {
        this.record = null;
        this.box.delete("online_settings");
      }
    } catch (e) {
      if (!this.record) throw e;
    }
    this.notify();
  }

  refreshSettings(): void {
    void this.load().catch(() => undefined);
  }

  get settings(): JsonMap {
    return mapOf(this.record?.settings);
  }

  getSetting<T>(key: string, fallback: T): T {
    const v = this.settings[key];
    return v === undefined || v === null ? fallback : (v as T);
  }

  // The menu document's data map ({menu, modifier, settings}), or null.
  get menu(): JsonMap | null {
    const m = this.record?.menu;
    if (!isMap(m)) return null;
    return isMap(m.data) ? m.data : isMap(m.menu) ? m : null;
  }

  get orderTemplate(): JsonMap | null {
    const t = this.record?.order_template;
    return isMap(t) && Object.keys(t).length ? t : null;
  }

  get storeName(): string {
    return asText(this.settings.store_name);
  }

  get lan2Code(): string {
    return asText(this.settings.selected_lan2);
  }

  isLan2(): boolean {
    return this.locale !== "en";
  }

  toggleLocale(): void {
    this.locale = this.isLan2() ? "en" : this.lan2Code || "zh";
    this.languageBox.put("locale", this.locale);
    this.notify();
  }

  nextTheme(): void {
    this.theme = this.theme === "modern" ? "cafe" : this.theme === "cafe" ? "dark" : "modern";
    this.box.put("theme", this.theme);
    this.notify();
  }

  storeInfo(): JsonMap {
    const s = this.settings;
    const info: JsonMap = {
      name: asText(s.store_name), phone: asText(s.store_phone), addr1: asText(s.store_addr1),
      addr2: asText(s.store_addr2), city: asText(s.store_city), state: asText(s.store_state), zip: asText(s.store_zip),
    };
    if (isMap(s.store_hours)) info.hours = s.store_hours;
    if (Array.isArray(s.store_gallery)) info.store_gallery = s.store_gallery;
    return info;
  }

  subscribe(cb: () => void): () => void {
    this.listeners.add(cb);
    return () => this.listeners.delete(cb);
  }

  private notify(): void {
    for (const cb of this.listeners) cb();
  }
}
