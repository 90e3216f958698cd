// The item editor's sheet, loaded when a guest first adds an item (it opens for an item
// with modifiers and for a line's edit).
import { lazyView } from "../common/lazy_view";

export const itemEditor = lazyView(() => import("./ItemEditor").then((m) => m.ItemEditor), () => <div class="center"><div class="spinner" /></div>);
