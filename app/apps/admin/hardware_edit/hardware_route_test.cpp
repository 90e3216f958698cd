// The CodePay documentation address comes from the deployment's ".env.prod"; a missing
// file or key leaves it empty.
#include "app/apps/admin/hardware_edit/hardware_route.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace kestrio {
namespace {

TEST(CodePayDocsUrlFromEnv, TheDeploymentsValueOrNothing) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    std::optional<QByteArray> file;  // none: no file at all
    QString url;
  } cases[] = {
      {"the key among others",
       QByteArray("SUPABASE_URL=http://x\nSUPABASE_ANON_KEY=k\nCODEPAY_DOCS_URL=https://docs.example.test/wlan\n"),
       "https://docs.example.test/wlan"},
      {"quoted, with a comment after", QByteArray("CODEPAY_DOCS_URL=\"https://d.test/a#b\" # docs\n"), "https://d.test/a#b"},
      {"no such key", QByteArray("SUPABASE_URL=http://x\n"), ""},
      {"empty value", QByteArray("CODEPAY_DOCS_URL=\n"), ""},
      {"no file", std::nullopt, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QStringLiteral("env%1").arg(n++));
    if (c.file) {
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(*c.file);
    }
    EXPECT_EQ(codePayDocsUrlFromEnv(path), c.url);
  }
}

}  // namespace
}  // namespace kestrio
