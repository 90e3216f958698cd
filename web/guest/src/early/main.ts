// The early script's entry (see early_reads.ts), built into one file of its own with the
// page code's names (build/page_preloads.ts).
import pageCode from "virtual:kestrio-page-code";
import { signedInHere } from "../first_reads";
import { startEarly, type EarlyPage } from "./early_reads";

try {
  startEarly({ location: window.location, document, global: window as EarlyPage["global"], send: (input, init) => fetch(input, init),
               now: () => Date.now(), signedIn: () => signedInHere() }, pageCode);
} catch {
  // Nothing here may stop the page: its own script asks for all it needs.
}
