// The guest site's single page: the path says which guest page it is.
//   /scanorder/<storeId>?table=<tableId>   scan and order
//   /tip/<storeId>?order_id=...&seq=...    the tip page
//   /online/<storeId>[/menu]               online ordering
// First: the page's first reads, before any other of this script's work.
import "./early/in_page";
import { render } from "preact";
import { useEffect, useState } from "preact/hooks";
import "virtual:kestrio-theme.css";
import "./app.css";
import { afterShown, warmBackend } from "./backend/client";
import faviconUrl from "./favicon.svg?url";
import { languageShown, t, uiLanguages, useLanguage } from "./l10n/l10n";
import { GuestOrderSession } from "./order/session";
import { StoreContext } from "./order/store_context";
import { demoStoreId, parseRoute, tableLinkOf, type Route, type TableLink } from "./first_reads";
import { Box } from "./util/box";
import { useNotifier } from "./pages/common/hooks";
import { lazyView } from "./pages/common/lazy_view";
import { ModalHost } from "./pages/common/modal";
import { SnackHost } from "./pages/common/snack";
// Code every page's first path takes (the backend's refusals in the guest's words, the
// placing of a held charge): in this script, not in files of their own, each of which
// past a phone's six connections would wait for one.
import "./pages/common/reason_texts";
import "./pages/common/held_charge";

// Opens the store's public box, loads the store's published record and the guest's
// orders, and keeps them for the pages below.
// The look of a page: the store's own theme on the table page, the online-order colours
// on the online site and the tip page.
function pageTheme(page: Route["page"], storeTheme: string): string {
  return page === "online" || page === "tip" ? "online" : storeTheme;
}

// The tab's icon once the page has shown: no request of the first draw.
function addIcon(): void {
  if (document.querySelector('link[rel="icon"]')) return;
  const link = document.createElement("link");
  link.rel = "icon";
  link.type = "image/svg+xml";
  link.href = faviconUrl;
  document.head.appendChild(link);
}

const publicBoxName = (storeId: string) => `store_${storeId}_public`;

type OpenStore = { ctx: StoreContext; session: GuestOrderSession };

// How long the table's order may take beyond the store's record before the page shows the
// table's own loading state instead of opening on the menu.
const tableWaitMs = 300;

// The store's record, the page's language and code, and for a table link its order (read
// beside the record), so the page's first draw is the page itself.
function openStore(storeId: string, boxName: string, table: TableLink | null, pageCode: () => Promise<unknown>): Promise<OpenStore | { error: string }> {
  const box = new Box(boxName, window.localStorage);
  const publicBox = publicBoxName(storeId);
  const ctx = new StoreContext(storeId, box, boxName === publicBox ? box : new Box(publicBox, window.localStorage));
  const session = new GuestOrderSession(storeId, box, ctx);
  const loading = ctx.load();
  if (table && storeId !== demoStoreId) session.prefetchTable(table.tableId, table.token);
  return loading
    .then(async () => {
      // Code that does not load is said by the page's own view.
      await Promise.all([useLanguage(ctx.locale), pageCode().catch(() => undefined)]);
      session.load();
      if (table && storeId !== demoStoreId) {
        const opening = session.openTableEarly(table.tableId, table.token).catch(() => null);
        await Promise.race([opening, new Promise((r) => setTimeout(r, tableWaitMs))]);
      }
      return { ctx, session };
    })
    .catch((e) => ({ error: String((e as Error).message ?? e) }));
}

function PublicStore({ storeId, boxName, page, code, table = null, children }: { storeId: string; boxName: string; page: Route["page"]; code: () => Promise<unknown>; table?: TableLink | null; children: (ctx: StoreContext, session: GuestOrderSession) => preact.ComponentChildren }) {
  const [state, setState] = useState<OpenStore | null>(null);
  const [error, setError] = useState<string | null>(null);
  // Asked for at the first draw, not after it, so the store's record comes over the wire
  // while the page's code loads.
  const [opening] = useState(() => openStore(storeId, boxName, table, code));
  useEffect(() => {
    void opening.then((opened) => ("error" in opened ? setError(opened.error) : setState(opened)));
  }, [opening]);
  useNotifier(state?.ctx ?? null);
  useEffect(() => {
    if (!state) return;
    warmBackend();
    afterShown(addIcon);
  }, [!!state]);
  useEffect(() => {
    if (!state) return;
    document.documentElement.dataset.theme = pageTheme(page, state.ctx.theme);
    document.title = state.ctx.storeName || "Kestrio";
    // A language chosen on the page: its catalogue, then the page drawn again in it.
    const wanted = uiLanguages.includes(state.ctx.locale) ? state.ctx.locale : "en";
    if (wanted !== languageShown()) void useLanguage(state.ctx.locale).then(() => setState((s) => (s ? { ...s } : s)));
  }, [state?.ctx.theme, state?.ctx.locale]);
  if (error) return <div class="center" role="alert">{t("guest_error", error)}</div>;
  if (!state) return <PageLoading />;
  if (!state.ctx.record) return <div class="center">{t("guest_store_not_published")}</div>;
  return <>{children(state.ctx, state.session)}</>;
}

// What the page shows while the store's record loads (index.html shows the same spinner
// before the scripts run, with no words: the guest's language is not known yet).
function PageLoading() {
  return <div class="center" data-testid="page-loading" role="status" aria-label={t("guest_loading")}><div class="spinner" /></div>;
}

// Each page's code comes with its route.
const scanPage = lazyView(() => import("./pages/scan/ScanOrderPage").then((m) => m.ScanOrderPage), PageLoading);
const tipPage = lazyView(() => import("./pages/tip/TipPage").then((m) => m.TipPage), PageLoading);
const onlinePage = lazyView(() => import("./pages/online/OnlineSite").then((m) => m.OnlineSite), PageLoading);

function App() {
  const r = parseRoute(window.location.pathname, window.location.search);
  if (!r.storeId) return <div class="center">{t("guest_no_store_in_link")}</div>;
  // The page's code loads beside the store's record, not after it.
  const ignore = () => undefined;
  if (r.page === "scanorder") {
    scanPage.start().catch(ignore);
    const table = r.query.get("table") || null;
    const token = r.query.get("token") ?? "";
    return (
      <PublicStore storeId={r.storeId} boxName={`store_${r.storeId}_public`} page="scanorder" code={scanPage.start}
                   table={tableLinkOf(r)}>
        {(ctx, session) => <scanPage.View ctx={ctx} session={session} tableId={table} tableToken={token} />}
      </PublicStore>
    );
  }
  if (r.page === "tip") {
    tipPage.start().catch(ignore);
    return (
      <PublicStore storeId={r.storeId} boxName={`store_${r.storeId}_tip`} page="tip" code={tipPage.start}>
        {(ctx) => <tipPage.View ctx={ctx} storeId={r.storeId} orderId={r.query.get("order_id") ?? ""} seq={r.query.get("seq") ?? ""} />}
      </PublicStore>
    );
  }
  if (r.page === "online") {
    onlinePage.start().catch(ignore);
    return (
      <PublicStore storeId={r.storeId} boxName={`store_${r.storeId}_public`} page="online" code={onlinePage.start}>
        {(ctx, session) => <onlinePage.View ctx={ctx} session={session} sub={r.sub} />}
      </PublicStore>
    );
  }
  return <div class="center">{t("guest_page_not_found")}</div>;
}

render(
  <>
    <App />
    <ModalHost />
    <SnackHost />
  </>,
  document.getElementById("app")!,
);
