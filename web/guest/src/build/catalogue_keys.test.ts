/// <reference types="node" />
import { describe, expect, it } from "vitest";
import { builtKeysIn, keepNamed, literalsIn } from "./catalogue_keys";

describe("the keys a source names", () => {
  it("counts whole literals only", () => {
    const source = [
      'const a = "quoted"; const b = \'single\'; const c = `plain`;',
      "// \"in_a_comment\"",
      'const d = `with_${a}_hole`;',
      'const e = <Box title="attr" label={"braced"}>words</Box>;',
      'const f = { "as_property": 1 }; type G = "a_type";',
    ].join("\n");
    expect(literalsIn("x.tsx", source).sort()).toEqual(["a_type", "as_property", "attr", "braced", "plain", "quoted", "single"]);
  });

  it("finds t() calls that build their key, not those that choose a whole key", () => {
    const source = [
      't("whole"); t(on ? "a" : "b"); t(table[k]); t(key ?? "fallback");',
      "t(`step_${n}`);",
      't("kind_" + kind);',
      't(on ? "a" : `b_${n}`);',
      "other(`x_${n}`);",
    ].join("\n");
    expect(builtKeysIn("x.ts", source)).toEqual(["2: `step_${n}`", '3: "kind_" + kind', '4: on ? "a" : `b_${n}`']);
  });

  it("keeps the named keys and those under a built key's prefix", () => {
    const catalogue = { guest_a: "A", guest_b: "B", step_1: "One", step_2: "Two", station_only: "S" };
    expect(keepNamed(catalogue, new Set(["guest_a", "unknown"]), ["step_"])).toEqual({ guest_a: "A", step_1: "One", step_2: "Two" });
  });
});
