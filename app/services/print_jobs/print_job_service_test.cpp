#include "app/services/print_jobs/print_job_service.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <QUuid>

#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

TEST(PrintJobService, TheRowCarriesTheJobAndDescribesTheOrder) {
  supabase::SupabaseOptions options;
  options.url = QStringLiteral("http://127.0.0.1:1");
  options.anonKey = QStringLiteral("anon");
  options.autoRefreshToken = false;
  supabase::SupabaseClient client(options);
  PrintJobService service(client, "store-1", [] { return Json{{"day_start", "03:00"}}; });
  const QDateTime at(QDate(2026, 3, 14), QTime(2, 30), Qt::UTC);
  struct Case {
    const char* name;
    Json seq;
    std::int64_t expected;
  };
  for (const Case c : {Case{"text", "12", 12}, Case{"real", 12.9, 12}, Case{"none", nullptr, 0}, Case{"junk", "x", 0}}) {
    Json order = {{"uuid", "o-1"}, {"kind", "togo"}, {"data", {{"table_no", 4}, {"guest_name", "Ana"}}}};
    if (!c.seq.is_null()) order["daily_seq"] = c.seq;
    const Json row = service.row(order, "receipt", "bar", Json{{"overrides", {{"print_void_item", true}}}}, at);
    EXPECT_EQ(row.at("daily_seq"), c.expected) << c.name;
    QStringList columns;
    for (const auto& [key, value] : row.items()) columns << QString::fromStdString(key);
    EXPECT_EQ(columns, (QStringList{"id", "store_id", "order_id", "station_id", "y_m_d", "daily_seq", "job_type", "status",
                                    "items", "order_type", "table_no", "guest_name", "created_at", "updated_at"}));
    EXPECT_EQ(row.at("items"), (Json{{"print_type", "receipt"}, {"order", order}, {"overrides", {{"print_void_item", true}}}}));
    EXPECT_EQ(row.at("table_no"), "4");
    EXPECT_EQ(row.at("status"), "pending");
    EXPECT_EQ(row.at("created_at"), row.at("updated_at"));
    EXPECT_TRUE(QString::fromStdString(row.at("created_at").get<std::string>()).endsWith('Z'));
  }
  const Json bare = service.row(Json::object(), "kitchen", "bar", Json::object(), at);
  // Every row its own id: a sender follows its jobs by them.
  const Json again = service.row(Json::object(), "kitchen", "bar", Json::object(), at);
  EXPECT_FALSE(QUuid::fromString(QString::fromStdString(bare.at("id").get<std::string>())).isNull());
  EXPECT_NE(bare.at("id"), again.at("id"));
  EXPECT_EQ(bare.at("order_id"), "");
  EXPECT_TRUE(bare.at("table_no").is_null());
  EXPECT_TRUE(bare.at("guest_name").is_null());
}

}  // namespace
}  // namespace kestrio
