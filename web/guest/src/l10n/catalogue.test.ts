// Every text a guest reads comes from the station's catalogue, in all five languages:
/// <reference types="node" />
// this walks the site's sources and fails naming each visible literal and each key
// some language lacks.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";
import { builtKeysIn, keepNamed, siteLiterals } from "../build/catalogue_keys";
import { fill, t, useLanguage } from "./l10n";

const root = join(__dirname, "..");
const catalogueDir = join(__dirname, "../../../../app/l10n/catalogue");
const languages = ["en", "zh", "ja", "ko", "vi"];
const catalogues = Object.fromEntries(
  languages.map((code) => [code, JSON.parse(readFileSync(join(catalogueDir, `${code}.json`), "utf8")) as Record<string, string>]));

// Attributes a guest reads or hears.
const visibleAttributes = new Set(["placeholder", "aria-label", "title", "alt", "label", "aria-description", "value", "purpose"]);
// Text with no letter in any script (a sign, a number, a dot between two parts).
const noWords = /^[^\p{L}]*$/u;

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry): string[] => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sources(path);
    return /\.(tsx?|ts)$/.test(entry.name) && !entry.name.endsWith(".test.ts") ? [path] : [];
  });
}

interface Finding { file: string; line: number; text: string }

function scan(file: string): { literals: Finding[]; keys: Finding[] } {
  const text = readFileSync(file, "utf8");
  const source = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, true, file.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const name = relative(root, file);
  const literals: Finding[] = [];
  const keys: Finding[] = [];
  const at = (node: ts.Node, found: string): Finding =>
    ({ file: name, line: source.getLineAndCharacterOfPosition(node.getStart()).line + 1, text: found });
  const visit = (node: ts.Node): void => {
    if (ts.isJsxText(node)) {
      const found = node.text.trim();
      if (found && !noWords.test(found)) literals.push(at(node, found));
    } else if (ts.isJsxAttribute(node) && node.initializer && visibleAttributes.has(node.name.getText())) {
      const init = node.initializer;
      const literal = ts.isStringLiteral(init) ? init
        : ts.isJsxExpression(init) && init.expression && ts.isStringLiteralLike(init.expression) ? init.expression : null;
      if (literal && !noWords.test(literal.text)) literals.push(at(literal, literal.text));
    } else if (ts.isJsxExpression(node) && node.expression && ts.isStringLiteralLike(node.expression)
               && ts.isJsxElement(node.parent) && !noWords.test(node.expression.text)) {
      literals.push(at(node.expression, node.expression.text));
    } else if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === "t") {
      const first = node.arguments[0];
      if (first && ts.isStringLiteralLike(first)) keys.push(at(first, first.text));
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return { literals, keys };
}

const scanned = sources(root).map((file) => ({ file: relative(root, file), ...scan(file) }));

describe("guest texts", () => {
  it("shows no literal text outside the catalogue", () => {
    const found = scanned.flatMap((s) => s.literals);
    expect(found.map((f) => `${f.file}:${f.line} "${f.text}"`)).toEqual([]);
  });

  it("names only keys every language holds, with the same number of arguments", () => {
    const problems: string[] = [];
    for (const f of scanned.flatMap((s) => s.keys)) {
      const english = catalogues.en[f.text];
      if (english === undefined) { problems.push(`${f.file}:${f.line} unknown key "${f.text}"`); continue; }
      const holes = english.split("{}").length;
      for (const code of languages.slice(1)) {
        const text = catalogues[code][f.text];
        if (text === undefined) problems.push(`${f.file}:${f.line} "${f.text}" has no ${code} text`);
        else if (text.split("{}").length !== holes) problems.push(`${f.file}:${f.line} "${f.text}" in ${code} takes another number of arguments`);
      }
    }
    expect(problems).toEqual([]);
  });

  it("holds every key in all five languages", () => {
    const missing = languages.slice(1).flatMap((code) =>
      Object.keys(catalogues.en).filter((key) => catalogues[code][key] === undefined).map((key) => `${code}: ${key}`));
    expect(missing).toEqual([]);
  });

  it("fills each hole with the next argument and leaves the rest", () => {
    const cases: Array<[string, Array<string | number>, string]> = [
      ["Order #{}", [42], "Order #42"],
      ["{} items · {}", [3, "Burger"], "3 items · Burger"],
      ["Pay {}", [], "Pay {}"],
      ["{} and {}", ["{}", "x"], "{} and x"],
    ];
    for (const [pattern, args, want] of cases) expect(fill(pattern, args)).toBe(want);
  });
});

// The build ships only the keys the sources name (src/build/catalogue_keys.ts); these
// tests import l10n.ts through the same build plugins, so they read the cut catalogues.
describe("the catalogues the build ships", () => {
  const named = scanned.flatMap((s) => s.keys);
  const kept = siteLiterals(root);

  it("keeps every key the site names, in every language", async () => {
    const dropped: string[] = [];
    for (const code of languages) {
      const cut = keepNamed(catalogues[code], kept);
      await useLanguage(code);
      for (const f of named) {
        if (cut[f.text] !== catalogues[code][f.text]) dropped.push(`${code}: ${f.file}:${f.line} "${f.text}" left out by the filter`);
        // No arguments: the text as the catalogue holds it, its holes kept.
        if (t(f.text) !== catalogues[code][f.text]) dropped.push(`${code}: ${f.file}:${f.line} "${f.text}" missing from the shipped catalogue`);
      }
    }
    await useLanguage("en");
    expect(dropped).toEqual([]);
  });

  it("leaves out the station's own keys", async () => {
    const stationOnly = Object.keys(catalogues.en).filter((key) => !kept.has(key));
    expect(stationOnly).not.toEqual([]);
    for (const code of languages) {
      await useLanguage(code);
      expect(stationOnly.filter((key) => t(key) !== key)).toEqual([]);
    }
    await useLanguage("en");
  });

  it("builds no key from parts, so a key the site uses is always written whole", () => {
    const built = sources(root).flatMap((file) => builtKeysIn(file, readFileSync(file, "utf8")).map((at) => `${relative(root, file)}:${at}`));
    expect(built).toEqual([]);
  });
});
