// The cart's sheet and side pane, loaded after the page's first draw (or when first
// opened): both guest sites show it.
import { lazyView } from "../common/lazy_view";

export const cartPane = lazyView(() => import("./Cart").then((m) => m.CartPane), () => <div class="center"><div class="spinner" /></div>);
