// The one-time code's sheet, loaded when a guest first has to prove a phone or e-mail.
import { t } from "../../l10n/l10n";
import { loadOnce } from "../../util/load_once";
import { showSnack } from "./snack";

type OtpGateView = typeof import("./OtpGate").OtpGate;
const load = loadOnce(() => import("./OtpGate"));

// Starts the load; the answer gives the sheet's component when it is needed, or null
// (said to the guest) when its code could not be loaded.
export function startOtpGate(): () => Promise<OtpGateView | null> {
  const started = load().then((m) => m.OtpGate, (e: unknown) => (e instanceof Error ? e : new Error(String(e))));
  return async () => {
    const found = await started;
    if (!(found instanceof Error)) return found;
    showSnack(t("guest_error", found.message), 3000, "red");
    return null;
  };
}
