#pragma once
// The store's hardware administration section over the open store's objects.
#include <QString>

class QWidget;

namespace kestrio {

struct AdminPageContext;

// The CodePay documentation address of the help dialog: CODEPAY_DOCS_URL of the
// deployment's ".env.prod" at `envFile`; empty when the file or the key is missing.
QString codePayDocsUrlFromEnv(const QString& envFile);

// Null outside an open store.
QWidget* createHardwareRoute(const AdminPageContext& context);

}  // namespace kestrio
