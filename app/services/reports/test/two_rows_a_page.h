#pragma once
// A loopback project that answers at most two rows a request, out of rows already in
// the order asked for, with the total in Content-Range when a count is asked for: a
// read that stops at the first answer shows in what it returns. A request past a last
// row (an "and" or "or" page filter) gets the rows after those already sent, as a
// project answers a read past the last row's keys; the page filters are kept to check.
#include <QUrlQuery>
#include <algorithm>
#include <memory>
#include <optional>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "kestrio/json.h"

namespace kestrio::reports::testing {

struct TwoRowsAPage {
  Json rows;  // in the asked order
  int sent = 0;
  std::optional<QStringList> ownFilters;  // the read's own groups, as the first request sent them
  supabase::testing::FakeHttpServer server{[this](const supabase::testing::RecordedRequest& r) {
    const QUrlQuery q(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
    if (!ownFilters) ownFilters = groups(r);
    const bool past = groups(r).size() > ownFilters->size();
    const int offset = past ? sent : 0;
    const int limit = q.hasQueryItem(QStringLiteral("limit")) ? q.queryItemValue(QStringLiteral("limit")).toInt() : 1 << 30;
    const int total = static_cast<int>(rows.size());
    Json page = Json::array();
    for (int i = offset; i < std::min(total, offset + std::min(limit, 2)); ++i) page.push_back(rows[i]);
    supabase::testing::FakeResponse response;
    response.body = QByteArray::fromStdString(page.dump());
    const QByteArray span = page.empty() ? QByteArray("*")
                                         : QByteArray::number(offset) + "-" +
                                               QByteArray::number(offset + static_cast<int>(page.size()) - 1);
    const bool counted = r.headers.value("prefer").contains("count=exact");
    response.headers.append({"Content-Range", span + "/" + (counted ? QByteArray::number(total) : "*")});
    sent = offset + static_cast<int>(page.size());
    return response;
  }};

  std::unique_ptr<supabase::SupabaseClient> client() const {
    supabase::SupabaseOptions options;
    options.url = server.url();
    options.anonKey = QStringLiteral("anon");
    options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
    return std::make_unique<supabase::SupabaseClient>(options);
  }
  // A request's "and" and "or" groups, decoded.
  static QStringList groups(const supabase::testing::RecordedRequest& r) {
    QStringList out;
    const QUrlQuery q(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
    for (const auto& [key, value] : q.queryItems(QUrl::FullyDecoded))
      if (key == QLatin1String("and") || key == QLatin1String("or")) out << value;
    return out;
  }
  // Each request's page filter (the group the read's own filters lack); empty on a first page.
  QStringList pageFilters() const {
    QStringList out;
    for (const auto& r : server.requests()) {
      QStringList extra = groups(r);
      for (const QString& own : ownFilters.value_or(QStringList())) extra.removeOne(own);
      out << extra.join(QLatin1Char(' '));
    }
    return out;
  }
  // The order every request asked for.
  QStringList orders() const {
    QStringList out;
    for (const auto& r : server.requests())
      out << QUrlQuery(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1))).queryItemValue(QStringLiteral("order"));
    return out;
  }
};

}  // namespace kestrio::reports::testing
