// The one-time-code gate: the guest proves an e-mail address or a phone before the first
// order. The code arrives by e-mail or SMS (locally: the backend's outbox).
import { normalisePhone } from "../../util/phone";
import { useEffect, useRef, useState } from "preact/hooks";
import { guestAuth, isOffline } from "../../backend/guest_api";
import { t } from "../../l10n/l10n";
import { Icon } from "./icons";
import { failureText } from "./reason_texts";
import { showSnack } from "./snack";
import { SmsDisclosure } from "./SmsDisclosure";

type Method = "email" | "phone";

export function OtpGate({ storeName, onVerified }: { storeName: string; onVerified: (contact: string, email: string | null) => void }) {
  const [method, setMethod] = useState<Method | null>(null);
  const [codeSent, setCodeSent] = useState(false);
  const [busy, setBusy] = useState(false);
  const [smsConsent, setSmsConsent] = useState(false);
  const [cooldown, setCooldown] = useState(0);
  const [contact, setContact] = useState("");
  const [code, setCode] = useState("");
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const alive = useRef(true);
  const contactRef = useRef<HTMLInputElement>(null);
  const codeRef = useRef<HTMLInputElement>(null);

  useEffect(() => () => {
    alive.current = false;
    if (timer.current) clearInterval(timer.current);
  }, []);
  useEffect(() => {
    if (method && !codeSent) contactRef.current?.focus();
    if (codeSent) codeRef.current?.focus();
  }, [method, codeSent]);

  const startCooldown = () => {
    if (timer.current) clearInterval(timer.current);
    setCooldown(30);
    timer.current = setInterval(() => {
      setCooldown((c) => {
        if (c > 1) return c - 1;
        if (timer.current) clearInterval(timer.current);
        timer.current = null;
        return 0;
      });
    }, 1000);
  };

  const select = (m: Method | null) => {
    setMethod(m);
    setCodeSent(false);
    setSmsConsent(false);
    setContact("");
    setCode("");
  };

  // A phone goes to the backend in the store's country, as the hint shows it.
  const contactValue = () => (method === "phone" ? normalisePhone(contact) : contact.trim());

  const sendOtp = async () => {
    const value = contactValue();
    if (!value) {
      showSnack(t(method === "email" ? "guest_enter_your_email" : "guest_enter_your_phone"));
      return;
    }
    setBusy(true);
    try {
      await guestAuth.sendCode(method!, value);
      if (!alive.current) return;
      setCodeSent(true);
      startCooldown();
      showSnack(t(method === "email" ? "guest_code_sent_email" : "guest_code_sent_sms"));
    } catch (e) {
      showSnack(failureText(e), 3000);
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const verify = async () => {
    const value = code.trim();
    if (!value) {
      showSnack(t("guest_enter_code"));
      return;
    }
    setBusy(true);
    const who = contactValue;
    try {
      await guestAuth.verify(method!, who(), value);
      if (alive.current) onVerified(who(), method === "email" ? who() : null);
    } catch (e) {
      // A reply lost on its way: the backend may have taken the code. The session is asked
      // for first; without one the code counts as spent and a new one may be asked at once.
      const lost = isOffline(e);
      const signedIn = lost ? await guestAuth.phoneOrEmail().catch(() => null) : null;
      if (!alive.current) return;
      if (signedIn && (signedIn.phone || signedIn.email)) {
        onVerified(who(), method === "email" ? who() : null);
        return;
      }
      if (lost) {
        if (timer.current) clearInterval(timer.current);
        setCooldown(0);
      }
      showSnack(failureText(e), 3000);
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const sendDisabled = busy || (method === "phone" && !smsConsent);
  return (
    <div class="card-box" data-testid="otp-gate">
      <div class="center" style={{ padding: 0 }}>
        <Icon name="storefront" size={40} />
      </div>
      <h2 style={{ margin: 0 }}>{storeName}</h2>
      <div class="muted">{t("guest_online_ordering")}</div>
      {!method && (
        <div class="stack">
          <div>{t("guest_verify_identity")}</div>
          <button class="btn-filled btn-wide" onClick={() => select("email")}>
            <Icon name="email" size={20} /> {t("guest_continue_email")}
          </button>
          <button class="btn-outlined btn-wide" onClick={() => select("phone")}>
            <Icon name="phone" size={20} /> {t("guest_continue_phone")}
          </button>
        </div>
      )}
      {method && !codeSent && (
        <form class="stack" onSubmit={(e) => { e.preventDefault(); if (!sendDisabled) void sendOtp(); }}>
          <div id="otp-contact-prompt">{t(method === "email" ? "guest_enter_email_start" : "guest_enter_phone_start")}</div>
          <label class="field">
            <span class="field-label">{t(method === "email" ? "email_label" : "customer_phone_label")}</span>
            <span class="with-icon">
              <Icon name={method === "email" ? "email" : "phone"} size={20} />
              <input
                ref={contactRef} name="contact" value={contact} enterKeyHint="send" aria-describedby="otp-contact-prompt"
                type="text" inputMode={method === "email" ? "email" : "tel"} autoComplete={method === "email" ? "email" : "tel"}
                placeholder={method === "email" ? t("guest_email_hint") : "+1 (555) 123-4567"}
                onInput={(e) => setContact((e.target as HTMLInputElement).value)}
              />
            </span>
          </label>
          {method === "phone" && <SmsDisclosure purpose={t("guest_sms_purpose_otp")} value={smsConsent} onChange={setSmsConsent} />}
          <button type="submit" class="btn-filled btn-wide" disabled={sendDisabled}>
            {busy ? <span class="spinner small" /> : t("guest_send_code")}
          </button>
          <button type="button" class="btn-text" onClick={() => select(null)}>{t("back_arrow")}</button>
        </form>
      )}
      {method && codeSent && (
        <form class="stack" onSubmit={(e) => { e.preventDefault(); if (!busy) void verify(); }}>
          <div id="otp-code-prompt">{t(method === "email" ? "guest_code_sent_to_email" : "guest_code_sent_to_phone")}</div>
          <div class="contact-box">
            <Icon name={method === "email" ? "email" : "phone"} size={18} />
            <span>{contact.trim()}</span>
            <button type="button" class="btn-text" onClick={() => { setCodeSent(false); setCode(""); }}>{t("guest_change")}</button>
          </div>
          <label class="field">
            <span class="field-label">{t("guest_code_label")}</span>
            <span class="with-icon">
              <Icon name="lock" size={20} />
              <input
                ref={codeRef} name="code" value={code} inputMode="numeric" autoComplete="one-time-code" enterKeyHint="done"
                placeholder={t("guest_code_hint")} maxLength={6} aria-describedby="otp-code-prompt"
                onInput={(e) => {
                  const digits = (e.target as HTMLInputElement).value.replace(/\D/g, "").slice(0, 6);
                  (e.target as HTMLInputElement).value = digits;
                  setCode(digits);
                }}
              />
            </span>
          </label>
          <button type="submit" class="btn-filled btn-wide" disabled={busy}>
            {busy ? <span class="spinner small" /> : t("guest_verify")}
          </button>
          <button type="button" class="btn-text" disabled={cooldown > 0 || busy} onClick={() => void sendOtp()}>
            {cooldown > 0 ? t("guest_resend_in", cooldown) : t("guest_resend_code")}
          </button>
        </form>
      )}
    </div>
  );
}
