// Orders, lines and menu nodes are the JSON maps the station keeps: the site reads and
// writes them as plain objects so that what it sends is what the stations store.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type Json = any;
export type JsonMap = Record<string, Json>;

export function isMap(v: unknown): v is JsonMap {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

export function mapOf(v: unknown): JsonMap {
  return isMap(v) ? v : {};
}

export function listOf(v: unknown): Json[] {
  return Array.isArray(v) ? v : [];
}

export function deepCopy<T>(v: T): T {
  return v === undefined ? v : (JSON.parse(JSON.stringify(v)) as T);
}

// A line's quantity: numbers by their whole part, texts read as integers, 1 otherwise
// and never below 1.
export function lineQty(line: JsonMap): number {
  const c = line.count;
  let n = 1;
  if (typeof c === "number" && Number.isFinite(c)) n = Math.trunc(c);
  else if (typeof c === "string" && /^\s*[-+]?\d+\s*$/.test(c)) n = parseInt(c, 10);
  return n < 1 ? 1 : n;
}

export function detailsOf(order: JsonMap | null | undefined): JsonMap[] {
  if (!order) return [];
  return listOf(mapOf(order.data).details).filter(isMap);
}
