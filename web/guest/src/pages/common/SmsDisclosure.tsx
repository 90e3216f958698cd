// The SMS consent line: a tick box and the consent text with the terms and privacy links.
import { t } from "../../l10n/l10n";

// The product's own terms and privacy pages, as the station program links them.
const productWebsite = "https://kestrio.app";

export function SmsDisclosure({ purpose, value, onChange }: { purpose: string; value: boolean; onChange: (on: boolean) => void }) {
  const base = productWebsite;
  return (
    <label style={{ display: "flex", gap: "8px", textAlign: "left", fontSize: "13px" }} data-testid="sms-consent">
      <input type="checkbox" class="check-input" checked={value} onChange={(e) => onChange((e.target as HTMLInputElement).checked)} />
      <span>
        {`${t("guest_sms_consent", purpose)} `}
        <a href={`${base}/terms-and-conditions.html`} target="_blank" rel="noopener noreferrer">{t("guest_terms")}</a>
        {" & "}
        <a href={`${base}/privacy-policy.html`} target="_blank" rel="noopener noreferrer">{t("guest_privacy")}</a>
      </span>
    </label>
  );
}
