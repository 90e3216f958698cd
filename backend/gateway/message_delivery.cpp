/*
 * Delivers one e-mail over SMTP or one text through an HTTP gateway, blocking the caller until
 * there is an outcome. The mail path opens a new socket per message and walks the conversation in
 * protocol order, carrying one string: while it is empty the next step runs, and the first refusal
 * or timeout fills it and skips the rest up to QUIT. The text path makes a single JSON POST
 * through callOutside and judges it by HTTP status. Both report through Delivered, whose reason is
 * set on failure.
 */
#include "backend/gateway/message_delivery.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QUrl>
#include <QUuid>

#include "backend/gateway/outbound_call.h"
#include "kestrio/json.h"

namespace kestrio::gateway {

namespace {

// Bounds each single wait, not a whole delivery: a slow mail server can use it up again at every
// step. The text gateway's request takes it as its transfer timeout too.
constexpr int kSmtpWaitMs = 15000;

Delivered failed(std::string reason) { return Delivered{false, std::move(reason)}; }

// One SMTP conversation, a command and its reply at a time.
class SmtpSession {
 public:
  explicit SmtpSession(QSslSocket& s) : s_(s) {}
  // The next whole reply (its lines joined); its code, or -1 when none came.
  int reply(std::string* text) {
    text->clear();
    for (;;) {
      while (!s_.canReadLine())
        if (!s_.waitForReadyRead(kSmtpWaitMs)) return -1;
      const QByteArray line = s_.readLine();
      if (!text->empty()) *text += " ";
      *text += line.trimmed().toStdString();
      // A dash after the code means more lines follow: "250-SIZE" goes on, "250 OK" ends the reply
      // and gives 250. Stopping at the first line would leave the rest to be read as the next
      // command's answer.
      if (line.size() >= 4 && line[3] == '-') continue;
      bool ok = false;
      const int code = line.left(3).toInt(&ok);
      return ok ? code : -1;
    }
  }
  // Sends a command; empty when the reply's code is the one wanted, else the server's words.
  std::string command(const QByteArray& line, int wanted) {
    s_.write(line + "\r\n");
    if (!s_.waitForBytesWritten(kSmtpWaitMs)) return "the mail server stopped answering";
    return expect(wanted);
  }
  // Compares the first digit only, so 251 passes where 250 is wanted, while 334 or 550 does not.
  // The text returned on a mismatch holds the code itself, so it cannot be empty and pass for
  // success.
  std::string expect(int wanted) {
    std::string text;
    const int code = reply(&text);
    if (code < 0) return "the mail server stopped answering";
    return code / 100 == wanted / 100 ? std::string() : text;
  }

 private:
  QSslSocket& s_;
};

// The recipient goes unencoded into RCPT TO and the To header, where a line break would start a
// new line and an angle bracket would end the address.
bool headerSafe(const std::string& v) { return v.find_first_of("\r\n<>") == std::string::npos; }

// MIME allows at most 76 characters a line: 100 bytes become 136 characters, sent as lines of 76
// and 60. Each line ends in CRLF; empty input gives no line.
QByteArray base64Lines(const QByteArray& bytes) {
  const QByteArray b = bytes.toBase64();
  QByteArray out;
  for (qsizetype at = 0; at < b.size(); at += 76) out += b.mid(at, 76) + "\r\n";
  return out;
}

}  // namespace

Delivered deliverEmail(const MessageDelivery& d, const std::string& to, const std::string& subject,
                       const std::string& body) {
  if (!headerSafe(to) || to.find('@') == std::string::npos) return failed("not an e-mail address: " + to);
  QSslSocket socket;
  socket.connectToHost(d.smtpHost, static_cast<quint16>(d.smtpPort));
  if (!socket.waitForConnected(kSmtpWaitMs))
    return failed("the mail server cannot be reached: " + socket.errorString().toStdString());
  SmtpSession smtp(socket);
  std::string why = smtp.expect(220);
  if (why.empty()) why = smtp.command("EHLO kestrio-backend", 250);
  if (why.empty() && d.smtpStartTls) {
    why = smtp.command("STARTTLS", 220);
    if (why.empty()) {
      // The session starts afresh once encrypted, so EHLO has to be sent again before anything
      // else.
      socket.startClientEncryption();
      if (!socket.waitForEncrypted(kSmtpWaitMs))
        why = "the mail server's encryption failed: " + socket.errorString().toStdString();
      else
        why = smtp.command("EHLO kestrio-backend", 250);
    }
  }
  if (why.empty() && !d.smtpUser.isEmpty()) {
    // The credentials go in this command only; a refusal is told by the server's reply.
    const QByteArray plain = QByteArray(1, '\0') + d.smtpUser.toUtf8() + QByteArray(1, '\0') + d.smtpPassword;
    why = smtp.command("AUTH PLAIN " + plain.toBase64(), 235);
  }
  const QByteArray from = d.smtpFrom.toUtf8();
  if (why.empty()) why = smtp.command("MAIL FROM:<" + from + ">", 250);
  if (why.empty()) why = smtp.command("RCPT TO:<" + QByteArray::fromStdString(to) + ">", 250);
  if (why.empty()) why = smtp.command("DATA", 354);
  if (why.empty()) {
    const bool html = body.find('<') != std::string::npos;
    QByteArray message = "From: <" + from + ">\r\nTo: <" + QByteArray::fromStdString(to) + ">\r\n";
    message += "Subject: =?UTF-8?B?" + QByteArray::fromStdString(subject).toBase64() + "?=\r\n";
    message += "Date: " + QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date).toUtf8() + "\r\n";
    message += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "@kestrio>\r\n";
    message += "MIME-Version: 1.0\r\nContent-Type: text/" + QByteArray(html ? "html" : "plain") +
               "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    message += base64Lines(QByteArray::fromStdString(body));
    // The body ends in CRLF, or the blank line after the headers does when it is empty, so this
    // dot and the CRLF added by command() stand alone on a line and end the message. Base64 has no
    // dots, so no body line can end it early.
    why = smtp.command(message + ".", 250);
  }
  // Sent after a failure as well; its own result is ignored, since the outcome is settled by now.
  smtp.command("QUIT", 221);
  return why.empty() ? Delivered{true, {}} : failed(why);
}

Delivered deliverSms(const MessageDelivery& d, const std::string& to, const std::string& body) {
  QNetworkRequest request{QUrl(d.smsUrl)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  if (!d.smsToken.isEmpty()) request.setRawHeader("Authorization", "Bearer " + d.smsToken);
  request.setTransferTimeout(kSmtpWaitMs);
  Json payload{{"to", to}, {"body", body}};
  if (!d.smsFrom.isEmpty()) payload["from"] = d.smsFrom.toStdString();
  const OutboundReply got = callOutside("POST", request, QByteArray::fromStdString(payload.dump()));
  if (got.status >= 200 && got.status < 300) return Delivered{true, {}};
  if (got.status == 0) return failed("the text gateway cannot be reached: " + got.errorText.toStdString());
  // Parsing without exceptions turns a non-JSON answer into a value that is no object, which falls
  // through to the raw text below. A key whose value is no string is passed over: {"error": {},
  // "message": "no credit"} gives "no credit".
  const Json answer = Json::parse(got.body.constBegin(), got.body.constEnd(), nullptr, false);
  for (const char* key : {"error", "message"})
    if (answer.is_object() && answer.contains(key) && answer[key].is_string())
      return failed(answer[key].get<std::string>());
  return failed("the text gateway answered " + std::to_string(got.status) + ": " +
                got.body.left(200).trimmed().toStdString());
}

}  // namespace kestrio::gateway
