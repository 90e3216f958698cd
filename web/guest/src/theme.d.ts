// The colours made at build time from the station's theme data (vite.config.ts).
declare module "virtual:kestrio-theme.css";
