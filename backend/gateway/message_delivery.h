#pragma once
// Messages beside a hosted project, where no developer outbox exists: e-mail by SMTP
// submission and texts through an SMS HTTP gateway, as the deployment sets them up. The
// credentials come from files (as the JWT secret does) and never reach a log or a reply.
#include <QByteArray>
#include <QString>
#include <string>

namespace kestrio::gateway {

struct MessageDelivery {
  // SMTP submission (KESTRIO_SMTP_*): STARTTLS unless switched off; AUTH PLAIN when a user is named.
  QString smtpHost;
  int smtpPort = 587;
  bool smtpStartTls = true;
  QString smtpUser;
  QByteArray smtpPassword;
  QString smtpFrom;  // the envelope sender and the From header
  // The SMS gateway (KESTRIO_SMS_*): a POST of {"to", "from", "body"} as JSON with the
  // token as a bearer; any 2xx answer is a text taken.
  QString smsUrl;
  QByteArray smsToken;
  QString smsFrom;

  bool email() const { return !smtpHost.isEmpty(); }
  bool sms() const { return !smsUrl.isEmpty(); }
};

struct Delivered {
  bool ok = false;
  std::string reason;  // the provider's own words on a refusal, or why it was not reached
};

// One message to one recipient; blocks until the provider has answered (or timed out).
Delivered deliverEmail(const MessageDelivery& d, const std::string& to, const std::string& subject,
                       const std::string& body);
Delivered deliverSms(const MessageDelivery& d, const std::string& to, const std::string& body);

}  // namespace kestrio::gateway
