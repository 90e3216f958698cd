// The sign-in codes scripts/run.sh prints, read with its own query the way it runs it
// (psql over the local database): a code sent by e-mail and one sent by SMS both show,
// each with its recipient, and rows from before are left out.
#include <gtest/gtest.h>

#include <QProcess>
#include <QUuid>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

// The lines psql gives for the outbox rows after `last`: recipient and code.
QStringList signInCodesAfter(BackendHarness& h, const QString& last) {
  QProcess psql;
  psql.start(QStringLiteral("psql"), {h.dbUrl(), QStringLiteral("-At"), QStringLiteral("-F"), QStringLiteral("\t"),
                                      QStringLiteral("-v"), QStringLiteral("last=") + last, QStringLiteral("-f"),
                                      QStringLiteral(KESTRIO_RUN_SCRIPTS_DIR "/sign_in_codes.sql")});
  EXPECT_TRUE(psql.waitForFinished(30000));
  EXPECT_EQ(psql.exitCode(), 0) << psql.readAllStandardError().toStdString();
  QStringList out;
  for (const QString& line : QString::fromUtf8(psql.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
    const QStringList fields = line.split(u'\t');
    EXPECT_EQ(fields.size(), 3) << line.toStdString();
    if (fields.size() == 3) out << fields[1] + QStringLiteral(": ") + fields[2];
  }
  return out;
}

TEST(SignInCodes, EmailAndSmsCodesBothShowWithTheirRecipients) {
  BackendHarness& h = BackendHarness::shared();
  ASSERT_TRUE(h.ok()) << h.error().toStdString();
  const Json before = h.query("SELECT coalesce(max(id), 0)::text AS id FROM dev.outbox");
  const QString last = QString::fromStdString(before[0]["id"].get<std::string>());

  supabase::SupabaseOptions options;
  options.url = h.url();
  options.anonKey = h.anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  supabase::SupabaseClient client(options);
  const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
  const QString email = QStringLiteral("codes-%1@example.com").arg(tag);
  // A number of its own for this run: digits from the tag.
  QString digits;
  for (const QChar c : tag) digits += QString::number(c.unicode() % 10);
  const QString phone = QStringLiteral("+1555") + digits.left(7);
  ASSERT_TRUE(QCoro::waitFor(client.auth().signInWithOtpEmail(email)).ok());
  ASSERT_TRUE(QCoro::waitFor(client.auth().signInWithOtpPhone(phone)).ok());
  const QString emailCode = h.latestCode(email);
  const QString smsCode = h.latestCode(phone);
  ASSERT_EQ(emailCode.size(), 6);
  ASSERT_EQ(smsCode.size(), 6);

  const QStringList shown = signInCodesAfter(h, last);
  EXPECT_EQ(shown, (QStringList{email + ": " + emailCode, phone + ": " + smsCode}));
  // Rows before the given one are not shown again.
  const Json newest = h.query("SELECT max(id)::text AS id FROM dev.outbox");
  EXPECT_TRUE(signInCodesAfter(h, QString::fromStdString(newest[0]["id"].get<std::string>())).isEmpty());
}

}  // namespace
}  // namespace kestrio
