// The name a table's page goes by: the one the station gave the table's order, else the
// one the store published for the table, else the table's id.
import { asText } from "../../util/money";
import { isMap, JsonMap, mapOf } from "../../order/types";

export function tableNameOf(settings: JsonMap, order: JsonMap | null, tableId: string): string {
  const given = asText(mapOf(order?.data).table_name).trim() || asText(order?.table_name).trim();
  if (given && asText(order?.table_id) === tableId) return given;
  const names = settings.table_names;
  const published = isMap(names) ? asText(names[tableId]).trim() : "";
  return published || tableId;
}

// The table as its title names it, once: a name that already says "Table" (or the page
// language's word for it) stands alone, any other goes into `pattern` ("Table {}").
export function tableTitle(name: string, pattern: string): string {
  const word = pattern.replace("{}", "").trim();
  const says = (w: string) => {
    if (!w) return false;
    const head = name.slice(0, w.length);
    const next = name.charAt(w.length);
    return head.toLocaleLowerCase() === w.toLocaleLowerCase() && (next === "" || /[\s\d#:-]/.test(next));
  };
  return says("table") || says(word) ? name : pattern.includes("{}") ? pattern.replace("{}", name) : `${pattern} ${name}`;
}
