// The phone's Back steps out of what lies on top of the page (an open sheet or dialog, a
// checkout step) before it leaves the page. While a layer is open the browser's history
// holds one entry above the page's own (same address, marked as ours): Back lands on the
// page's entry and closes the top layer; the entry is written again while layers remain.
// A layer the page closes itself leaves the entry where it is, and the next layer takes
// it again: the page never steps the history back itself, so no navigation of the guest's
// (a reload, a link) is ever cut off by one. A layer that stays open after a Back (a
// checkout going one step back) says so by returning true, and its entry is written again
// at once, before a second quick Back could leave the page.
interface Layer {
  onBack: () => boolean | void;
}

let layers: Layer[] = [];
let listening = false;

function onOurEntry(): boolean {
  return (history.state as { kestrioLayer?: unknown } | null)?.kestrioLayer === true;
}

function guard(): void {
  if (!onOurEntry()) history.pushState({ ...(history.state ?? {}), kestrioLayer: true }, "");
}

function onPop(): void {
  // An entry of ours still shown (Back from a page of the site above it): nothing to close.
  if (onOurEntry() || !layers.length) return;
  const top = layers.pop()!;
  if (top.onBack() === true) layers.push(top);
  if (layers.length) guard();
}

// Opens a layer; Back calls `onBack`. The returned release is called when the page
// closes the layer itself.
export function pushLayer(onBack: () => boolean | void): () => void {
  if (typeof window === "undefined" || typeof history === "undefined") return () => undefined;
  if (!listening) {
    window.addEventListener("popstate", onPop);
    listening = true;
  }
  const layer: Layer = { onBack };
  layers.push(layer);
  guard();
  return () => {
    layers = layers.filter((l) => l !== layer);
  };
}
