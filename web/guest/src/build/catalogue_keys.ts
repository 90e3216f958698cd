/// <reference types="node" />
// The station's catalogues hold the station's own texts beside the guest's; the site ships
// only the keys its sources name. A key counts as named when it stands whole as a string
// literal anywhere in the site's sources (tests included): a safe superset, because the
// site writes every key whole. A key ever built from parts (a template or a "+") must have
// its prefix in `builtKeyPrefixes`.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import ts from "typescript";
import type { Plugin } from "vite";

// None today: every key the site passes to t() is written whole somewhere in its sources.
export const builtKeyPrefixes: readonly string[] = [];

export type Catalogue = Record<string, string>;

function parse(file: string, text: string): ts.SourceFile {
  return ts.createSourceFile(file, text, ts.ScriptTarget.Latest, true, file.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
}

// Every whole string literal of one source: quoted, in a JSX attribute, or a template
// without a hole. The parts of a template with holes and comments do not count.
export function literalsIn(file: string, text: string): string[] {
  const found: string[] = [];
  const visit = (node: ts.Node): void => {
    if (ts.isStringLiteralLike(node)) found.push(node.text);
    ts.forEachChild(node, visit);
  };
  visit(parse(file, text));
  return found;
}

export function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry): string[] => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

export function siteLiterals(srcDir: string): Set<string> {
  return new Set(sourceFiles(srcDir).flatMap((file) => literalsIn(file, readFileSync(file, "utf8"))));
}

// The catalogue with only the named keys (and those under a built key's prefix), in the
// catalogue's own order.
export function keepNamed(catalogue: Catalogue, named: ReadonlySet<string>, prefixes: readonly string[] = builtKeyPrefixes): Catalogue {
  return Object.fromEntries(Object.entries(catalogue).filter(([key]) => named.has(key) || prefixes.some((p) => key.startsWith(p))));
}

// The t() calls of one source whose key is built from parts rather than written whole or
// chosen among whole keys: each needs its prefix in `builtKeyPrefixes`.
export function builtKeysIn(file: string, text: string): string[] {
  const source = parse(file, text);
  const found: string[] = [];
  const built = (e: ts.Expression): boolean => {
    if (ts.isParenthesizedExpression(e)) return built(e.expression);
    if (ts.isConditionalExpression(e)) return built(e.whenTrue) || built(e.whenFalse);
    if (ts.isBinaryExpression(e) && (e.operatorToken.kind === ts.SyntaxKind.BarBarToken || e.operatorToken.kind === ts.SyntaxKind.QuestionQuestionToken)) {
      return built(e.left) || built(e.right);
    }
    return ts.isTemplateExpression(e) || (ts.isBinaryExpression(e) && e.operatorToken.kind === ts.SyntaxKind.PlusToken);
  };
  const visit = (node: ts.Node): void => {
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === "t") {
      const first = node.arguments[0];
      if (first && built(first)) found.push(`${source.getLineAndCharacterOfPosition(first.getStart()).line + 1}: ${first.getText()}`);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

const bare = (id: string) => resolve(id.split("?")[0]!);

// For the catalogues l10n.ts imports (English at once, the other languages when chosen):
// only the keys the site names go into the build.
export function guestCatalogueKeys({ srcDir, catalogueDir, importer }: { srcDir: string; catalogueDir: string; importer: string }): Plugin {
  const fromL10n = new Set<string>();
  let named: Set<string> | null = null;
  return {
    name: "kestrio-guest-catalogue-keys",
    // Before the JSON becomes a module.
    enforce: "pre",
    async resolveId(source, from, options) {
      if (!from || bare(from) !== resolve(importer) || !source.endsWith(".json")) return null;
      const found = await this.resolve(source, from, { ...options, skipSelf: true });
      if (found && dirname(bare(found.id)) === resolve(catalogueDir)) fromL10n.add(bare(found.id));
      return found;
    },
    transform(code, id) {
      if (!fromL10n.has(bare(id))) return null;
      named ??= siteLiterals(srcDir);
      return { code: JSON.stringify(keepNamed(JSON.parse(code) as Catalogue, named)), map: null };
    },
  };
}
