import { describe, expect, it } from "vitest";
import { tableNameOf, tableTitle } from "./table_name";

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

describe("a table's title", () => {
  it.each([
    { name: "Table 9", pattern: "Table {}", shown: "Table 9" },
    { name: "table 9", pattern: "Table {}", shown: "table 9" },
    { name: "Patio 1", pattern: "Table {}", shown: "Table Patio 1" },
    { name: "9", pattern: "テーブル {}", shown: "テーブル 9" },
    { name: "Table 9", pattern: "テーブル {}", shown: "Table 9" },
    { name: "テーブル9", pattern: "テーブル {}", shown: "テーブル9" },
    { name: "Tablet bar", pattern: "Table {}", shown: "Table Tablet bar" },
  ])("$name in \"$pattern\"", (c) => expect(tableTitle(c.name, c.pattern)).toBe(c.shown));
});
