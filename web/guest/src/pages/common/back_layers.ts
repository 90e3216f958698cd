// The phone's Back steps out of what lies on top of the page (an open sheet or dialog, a
// checkout step) before it leaves the page: each such layer stands in the browser's
// history while it is open, as an entry at the page's own address naming the layer.
interface Layer {
  id: number;
  onBack: () => void;
  // Its history entry is written (else it waits for the history to step back first).
  written: boolean;
}

let seq = 0;
let layers: Layer[] = [];
// Entries of layers the page closed itself, stepped back over at once when still on top.
let dropped: Layer[] = [];
let dropping = false;
let listening = false;

function write(layer: Layer): void {
  layer.written = true;
  history.pushState({ ...(history.state ?? {}), kestrioLayer: layer.id }, "");
}

function layerOfEntry(): number {
  const id = (history.state as { kestrioLayer?: unknown } | null)?.kestrioLayer;
  return typeof id === "number" ? id : 0;
}

function onPop(): void {
  if (dropping) {
    dropping = false;
    layers.filter((l) => !l.written).forEach(write);
    return;
  }
  // Back (one step or several): every layer above the entry now shown is closed, the
  // top one first. An entry of the site's own pages above them leaves them open.
  const at = layerOfEntry();
  const closed = layers.filter((l) => l.written && l.id > at).reverse();
  layers = layers.filter((l) => !closed.includes(l));
  closed.forEach((l) => l.onBack());
}

// Opens a layer; Back calls `onBack` (the layer is gone from the history then). The
// returned release is called when the page closes the layer itself.
export function pushLayer(onBack: () => void): () => void {
  if (typeof window === "undefined" || typeof history === "undefined") return () => undefined;
  if (!listening) {
    window.addEventListener("popstate", onPop);
    listening = true;
  }
  const layer: Layer = { id: ++seq, onBack, written: false };
  layers.push(layer);
  if (!dropping && !dropped.length) write(layer);
  return () => {
    if (!layers.includes(layer)) return;
    layers = layers.filter((l) => l !== layer);
    if (!layer.written) return;
    dropped.push(layer);
    if (dropped.length > 1) return;
    // Closed in the same turn, stepped back over in one go; not when the site has gone
    // to another of its pages meanwhile (the entry then stays behind, harmless).
    setTimeout(() => {
      const ids = dropped.map((l) => l.id);
      const top = Math.max(...ids);
      const lowest = Math.min(...ids);
      const n = dropped.length;
      dropped = [];
      if (layerOfEntry() !== top || layers.some((l) => l.written && l.id > lowest)) {
        layers.filter((l) => !l.written).forEach(write);
        return;
      }
      dropping = true;
      history.go(-n);
    }, 0);
  };
}
