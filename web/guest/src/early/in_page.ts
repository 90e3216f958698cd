// The first reads sent as the page's script starts, when the early script has not run
// before it (both came at once, from the cache or on a fast network, and the browser ran
// this one first): they go out before this script's own work, not after it. The page's
// code the preload helper asks for itself.
import { startHere } from "./early_reads";

startHere({});
