import { describe, expect, it } from "vitest";
import { tableNameOf } from "./table_name";

describe("a table's name on its page", () => {
  const published = { table_names: { t1: "Patio 1", "table-2": "Window" } };
  const cases: { name: string; settings: Record<string, unknown>; order: Record<string, unknown> | null; table: string; shown: string }[] = [
    { name: "the store's published name", settings: published, order: null, table: "t1", shown: "Patio 1" },
    { name: "the station's name of the table's order first", settings: published,
      order: { table_id: "t1", data: { table_name: "Patio 1 (joined)" } }, table: "t1", shown: "Patio 1 (joined)" },
    { name: "another table's order names nothing here", settings: published,
      order: { table_id: "t9", data: { table_name: "Bar 9" } }, table: "table-2", shown: "Window" },
    { name: "no name published: the id", settings: { table_names: "broken" }, order: null, table: "t7", shown: "t7" },
  ];
  it.each(cases)("$name", (c) => expect(tableNameOf(c.settings, c.order, c.table)).toBe(c.shown));
});
