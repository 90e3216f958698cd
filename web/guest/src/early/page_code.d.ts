// Each page's chunks as the build named them (build/page_preloads.ts).
declare module "virtual:kestrio-page-code" {
  const code: import("./early_reads").PageCode;
  export default code;
}
