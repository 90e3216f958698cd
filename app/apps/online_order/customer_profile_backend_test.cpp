// The guest profile procedures over the real gateway: a guest whose sign-in proved a
// phone reads and saves that phone's profile and lists that phone's orders of one store;
// another phone, an e-mail-only sign-in and an anonymous caller are refused.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/services/events/test/backend_fixture.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;

// Each call makes a separate client, so signing in one guest leaves the others as they were. Until
// a sign-in it carries just the anonymous key, which is how the refusal test gets its anonymous
// caller.
std::unique_ptr<supabase::SupabaseClient> customerProfileClient() {
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  return std::make_unique<supabase::SupabaseClient>(options);
}

// A guest signed in with the code texted to a fresh number.
struct CustomerProfileGuest {
  std::unique_ptr<supabase::SupabaseClient> client = customerProfileClient();
  // The upper bound of bounded() is exclusive, so the random part is 1000000 to 9999998, always
  // seven digits. The tests rely on that fixed length when they cut the number up with left() and
  // mid().
  QString phone = QStringLiteral("+1555%1").arg(QRandomGenerator::global()->bounded(1000000, 9999999));
  // The code has to be requested before latestCode can look it up for this phone. A failure of
  // either step gives false, which the tests assert on before they use the client.
  bool signIn() {
    if (!awaitTask(client->auth().signInWithOtpPhone(phone)).ok()) return false;
    return awaitTask(client->auth().verifyOtp("sms", phone, harness().latestCode(phone))).ok();
  }
};

// `ok` has to be looked at first: `data` is null both after a failure and after a successful call
// that found nothing.
struct CustomerProfileReply {
  bool ok = false;
  Json data;
  QString error;
};

CustomerProfileReply customerProfileCall(supabase::SupabaseClient& client, const char* function, Json args) {
  auto query = client.rpc(QString::fromLatin1(function), std::move(args));
  // waitFor runs an event loop until the call is finished, so the tests can be written as straight
  // code. The query is a named local because it must outlive that wait.
  auto reply = QCoro::waitFor(query.execute());
  CustomerProfileReply out;
  out.ok = reply.ok();
  if (reply.ok()) {
    out.data = reply->data;
  } else {
    out.error = reply.error().toString();
  }
  return out;
}

// All six fields are sent every time, with "" for those not given. Passing only {"name": "Ben"}
// therefore also sends five empty strings, under names such as p_email and p_zip.
Json customerProfileFields(const QString& storeId, const QString& phone, const Json& fields) {
  Json args{{"p_store_id", storeId.toStdString()}, {"p_phone", phone.toStdString()}};
  for (const char* key : {"name", "email", "street", "city", "state", "zip"})
    args[std::string("p_") + key] = fields.value(key, "");
  return args;
}

// Gives each test two new stores with the same staff member. Guests are never made members of
// either, so what they may do rests on their own sign-in.
class CustomerProfileBackend : public events_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    staff = std::make_unique<Member>(signIn("profile-staff"));
    storeA = createStore({staff.get()});
    storeB = createStore({staff.get()});
  }
  std::unique_ptr<Member> staff;
  QString storeA, storeB;
};

TEST_F(CustomerProfileBackend, AGuestReadsAndSavesTheProvenPhonesProfile) {
  CustomerProfileGuest ann;
  ASSERT_TRUE(ann.signIn());
  // Reads always use the phone in its plain form, so a save made under another spelling must reach
  // the same row to be seen.
  const Json readArgs{{"p_store_id", storeA.toStdString()}, {"p_phone", ann.phone.toStdString()}};
  CustomerProfileReply first = customerProfileCall(*ann.client, "customer_profile_read", readArgs);
  ASSERT_TRUE(first.ok) << first.error.toStdString();
  // A guest without a profile gets a successful null, not an error.
  EXPECT_TRUE(first.data.is_null()) << first.data.dump();

  const Json saved{{"name", "Ann"},         {"email", "ann@example.com"},
                   {"street", "1 Main St"}, {"city", "Springfield"},
                   {"state", "IL"},         {"zip", "62701"}};
  const Json empty{{"name", ""}, {"email", ""}, {"street", ""}, {"city", ""}, {"state", ""}, {"zip", ""}};
  // Written under the number as typed with other blanks: the digits are what count.
  const QString typed = ann.phone.left(2) + " (" + ann.phone.mid(2, 3) + ") " + ann.phone.mid(5);
  // The saves run in this order on one profile. The empty one in the middle shows that "" replaces
  // a stored value, and the last shows that the fields can be filled again. For +15551234567 the
  // typed form is "+1 (555) 1234567".
  struct Save {
    const char* name;
    QString phone;
    Json fields;
  } saves[] = {{"the whole profile", ann.phone, saved}, {"six empty fields", typed, empty}, {"again", typed, saved}};
  for (const Save& s : saves) {
    CustomerProfileReply write =
        customerProfileCall(*ann.client, "customer_profile_upsert", customerProfileFields(storeA, s.phone, s.fields));
    ASSERT_TRUE(write.ok) << s.name << ": " << write.error.toStdString();
    CustomerProfileReply read = customerProfileCall(*ann.client, "customer_profile_read", readArgs);
    ASSERT_TRUE(read.ok) << s.name;
    for (const char* key : {"name", "email", "street", "city", "state", "zip"})
      EXPECT_EQ(read.data.value(key, Json()), s.fields[key]) << s.name << ": " << key;
    // Exactly six keys: the reply carries no other column of the customer row.
    EXPECT_EQ(read.data.size(), 6u) << s.name;
  }
  // Counted directly in the database, since a read through the procedure would not reveal a second
  // row made for the other spelling.
  const Json rows =
      harness().query("SELECT count(*)::int AS n FROM app_public.customer_tb WHERE store_id = $1::uuid", {storeA});
  EXPECT_EQ(rows[0]["n"], 1) << "one customer row for the one phone";
  CustomerProfileReply other =
      customerProfileCall(*ann.client, "customer_profile_read",
                          Json{{"p_store_id", storeB.toStdString()}, {"p_phone", ann.phone.toStdString()}});
  ASSERT_TRUE(other.ok);
  EXPECT_TRUE(other.data.is_null()) << "another store's profile is its own";
}

TEST_F(CustomerProfileBackend, AnotherPhoneAnEmailOnlySignInAndAnonymousCallersAreRefused) {
  CustomerProfileGuest ann, ben;
  ASSERT_TRUE(ann.signIn());
  ASSERT_TRUE(ben.signIn());
  // Ben's profile must exist before the refused calls, so that there is a real row to protect and
  // to compare with at the end.
  ASSERT_TRUE(customerProfileCall(*ben.client, "customer_profile_upsert",
                                  customerProfileFields(storeA, ben.phone, Json{{"name", "Ben"}}))
                  .ok);
  Member emailOnly = signIn("profile-email-guest");
  auto anonymous = customerProfileClient();
  struct Caller {
    const char* name;
    supabase::SupabaseClient* client;
  } callers[] = {{"a guest with another phone", ann.client.get()},
                 {"an e-mail sign-in", emailOnly.client.get()},
                 {"anonymous", anonymous.get()}};
  for (const Caller& c : callers) {
    SCOPED_TRACE(c.name);
    const Json key{{"p_store_id", storeA.toStdString()}, {"p_phone", ben.phone.toStdString()}};
    // The same store and phone are used for all three procedures, so the caller is the only thing
    // that differs from Ben's own successful save.
    EXPECT_FALSE(customerProfileCall(*c.client, "customer_profile_read", key).ok);
    EXPECT_FALSE(
        customerProfileCall(*c.client, "get_customer_orders",
                            Json{{"p_store_id", storeA.toStdString()}, {"p_customer_phone", ben.phone.toStdString()}})
            .ok);
    EXPECT_FALSE(customerProfileCall(*c.client, "customer_profile_upsert",
                                     customerProfileFields(storeA, ben.phone, Json{{"name", "Mallory"}}))
                     .ok);
  }
  const Json rows = harness().query("SELECT name FROM app_public.customer_tb WHERE store_id = $1::uuid", {storeA});
  // Asserted before the row is indexed; it also shows that no refused save left a second row
  // behind.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["name"], "Ben") << "nobody else overwrote Ben's profile";
}

// Four orders differ from one another by age, store or phone. The first listing must hold "old"
// alone; after the phone of "new" is corrected, the second must put it ahead of "old".
TEST_F(CustomerProfileBackend, OrdersOfTheProvenPhoneAtOneStoreNewestFirst) {
  CustomerProfileGuest ann;
  ASSERT_TRUE(ann.signIn());
  // For +15551234567 this is 15551234567, and the "new" row below gets "(555) 1234567", which
  // lacks the leading 1.
  const QString digits = QString(ann.phone).remove(QRegularExpression("\\D"));
  struct Row {
    const char* uuid;
    QString store;
    QString phone;
    int hoursAgo;
  } rows[] = {{"old", storeA, ann.phone, 5},
              {"new", storeA, "(" + digits.mid(1, 3) + ") " + digits.mid(4), 1},
              {"other-store", storeB, ann.phone, 2},
              {"other-phone", storeA, "+15550000000", 0}};
  // Eight characters of a random id keep the order ids of separate runs apart, while the readable
  // ending still tells which row a failure is about.
  const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
  for (const Row& r : rows) {
    // The age is taken off the database's own clock, so the order of the rows does not depend on
    // the clock of the test machine. RETURNING lets the next line see that a row was really
    // written.
    const Json written = harness().query(
        "INSERT INTO app_public.online_order_tb (uuid, store_id, status, data, customer_phone, submitted_at) "
        "VALUES ($1::text, $2::uuid, 'submitted', jsonb_build_object('uuid', $1::text), $3::text, "
        "now() - make_interval(hours => $4::int)) RETURNING uuid",
        {tag + r.uuid, r.store, r.phone, QString::number(r.hoursAgo)});
    ASSERT_EQ(written.size(), 1u) << written.dump();
  }
  // The leading country code is part of the proven digits, so "(555) ..." without it is
  // another phone.
  CustomerProfileReply listed =
      customerProfileCall(*ann.client, "get_customer_orders",
                          Json{{"p_store_id", storeA.toStdString()}, {"p_customer_phone", ann.phone.toStdString()}});
  ASSERT_TRUE(listed.ok) << listed.error.toStdString();
  ASSERT_TRUE(listed.data.is_array()) << listed.data.dump();
  std::vector<std::string> uuids;
  for (const Json& o : listed.data) {
    EXPECT_EQ(o["status"], "submitted");
    EXPECT_TRUE(o.contains("submitted_at"));
    // The id is read from the order's data, where the insert placed it with jsonb_build_object.
    uuids.push_back(o["data"]["uuid"]);
  }
  EXPECT_EQ(uuids, (std::vector<std::string>{(tag + "old").toStdString()}));

  // Now "new" has the full number. It is 1 hour old against 5 for "old", so it must come first
  // although it was inserted second.
  harness().query("UPDATE app_public.online_order_tb SET customer_phone = $1 WHERE uuid = $2",
                  {ann.phone, tag + "new"});
  listed =
      customerProfileCall(*ann.client, "get_customer_orders",
                          Json{{"p_store_id", storeA.toStdString()}, {"p_customer_phone", ann.phone.toStdString()}});
  ASSERT_TRUE(listed.ok);
  uuids.clear();
  for (const Json& o : listed.data) uuids.push_back(o["data"]["uuid"]);
  EXPECT_EQ(uuids, (std::vector<std::string>{(tag + "new").toStdString(), (tag + "old").toStdString()}));
}

}  // namespace
}  // namespace kestrio
