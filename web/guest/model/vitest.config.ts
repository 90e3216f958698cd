import { defineConfig } from "vitest/config";

// Node 20 (Debian's) lacks Map.groupBy, which vitest's reporter needs to print a failure.
const mapWithGroupBy = Map as unknown as { groupBy?: unknown };
if (!mapWithGroupBy.groupBy) {
  mapWithGroupBy.groupBy = <T, K>(items: Iterable<T>, keyOf: (item: T, index: number) => K) => {
    const groups = new Map<K, T[]>();
    let index = 0;
    for (const item of items) {
      const key = keyOf(item, index++);
      const group = groups.get(key);
      if (group) group.push(item); else groups.set(key, [item]);
    }
    return groups;
  };
}

// The model of several guests: it needs a running gateway (KESTRIO_MODEL_FIXTURE, written
// by guest_model_test), so it is kept apart from the site's own unit tests.
export default defineConfig({
  test: {
    include: ["model/**/*.model.ts"],
    environment: "node",
    testTimeout: 240_000,
    fileParallelism: false,
  },
});
