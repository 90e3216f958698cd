// The SMS consent line: a tick box and the consent text with the terms and privacy links.
// The product's own terms and privacy pages, as the station program links them.
const productWebsite = "https://kestrio.app";

export function SmsDisclosure({ purpose, value, onChange }: { purpose: string; value: boolean; onChange: (on: boolean) => void }) {
  const base = productWebsite;
  return (
    <label style={{ display: "flex", gap: "8px", textAlign: "left", fontSize: "13px" }} data-testid="sms-consent">
      <input type="checkbox" style={{ width: "auto" }} checked={value} onChange={(e) => onChange((e.target as HTMLInputElement).checked)} />
      <span>
        {`I consent to receive ${purpose} from Kestrio via SMS. Message and data rates may apply. Message frequency varies. Reply STOP to opt out. Reply HELP for help. `}
        <a href={`${base}/terms-and-conditions.html`} target="_blank" rel="noopener noreferrer">Terms of Service</a>
        {" & "}
        <a href={`${base}/privacy-policy.html`} target="_blank" rel="noopener noreferrer">Privacy Policy</a>
      </span>
    </label>
  );
}
