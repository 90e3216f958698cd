// The early script's entry (see early_reads.ts), built into one file of its own with the
// page code's names (build/page_preloads.ts).
import pageCode from "virtual:kestrio-page-code";
import { startHere } from "./early_reads";

startHere(pageCode);
