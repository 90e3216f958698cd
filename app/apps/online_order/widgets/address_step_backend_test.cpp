// The delivery address step over the real gateway and its places fixture, as a guest
// without a sign-in: suggestions, a place taken over and its driving distance, and the
// lookups refused for a store that takes no guest orders.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/apps/kestrio_online/utils/guest_card_payments.h"
#include "app/apps/online_order/widgets/address_step.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;

// Prepares two stores with the same staff member, of which only storeId gets online settings here,
// and a client set up with just the anonymous key. Members are destroyed in reverse order, so
// `backend` goes before the client it was made from.
class AddressStepBackend : public events_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    staff = std::make_unique<Member>(signIn("places-staff"));
    storeId = createStore({staff.get()});
    closedStore = createStore({staff.get()});
    // This row is what sets the two stores apart: closedStore gets none, and its lookups are
    // expected to fail.
    const Json written = harness().query(
        "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template) "
        "VALUES ($1, '{\"store_name\": \"Noodle Bar\"}'::jsonb, '{}'::jsonb, '{}'::jsonb) RETURNING store_id",
        {storeId});
    ASSERT_TRUE(written.is_array() && written.size() == 1) << written.dump();
    supabase::SupabaseOptions options;
    options.url = harness().url();
    options.anonKey = harness().anonKey();
    anonymous = std::make_unique<supabase::SupabaseClient>(options);
    backend = makeSupabaseGuestPaymentBackend(*anonymous);
  }
  // The radius of 1.5 miles lies below the expected distance of about 2.0, so the exceeded case is
  // reached. No timer factory is passed, so Qt timers are used, and no initial address, so the
  // fields start empty.
  std::unique_ptr<OnlineOrderAddressStep> make(const QString& store) {
    OnlineOrderAddressStep::Inputs in;
    in.storeAddr1 = "100 Main St";
    in.storeCity = "Springfield";
    in.storeState = "IL";
    in.storeZip = "62701";
    in.storeRadiusMiles = 1.5;
    in.storeId = store;
    in.onDistanceCalculated = [this](double m) { miles.push_back(m); };
    return std::make_unique<OnlineOrderAddressStep>(std::move(in),
                                                    OnlineOrderAddressStep::Deps{backend.get(), nullptr});
  }
  std::unique_ptr<Member> staff;
  QString storeId, closedStore;
  std::unique_ptr<supabase::SupabaseClient> anonymous;
  std::unique_ptr<GuestPaymentBackend> backend;
  std::vector<double> miles;
};

TEST_F(AddressStepBackend, AGuestFindsAPlaceAndItsDistance) {
  auto step = make(storeId);
  // Called directly, past the focus check and the debounce timer.
  QCoro::waitFor(step->_searchAddresses("14 Oak"));
  ASSERT_EQ(step->suggestions().size(), 1u);
  EXPECT_EQ(step->suggestions()[0].placeId, QString("fx-14-oak"));
  QCoro::waitFor(step->_onPlaceSelected(step->suggestions()[0]));
  EXPECT_EQ(step->streetField()->text(), "14 Oak Ave");
  EXPECT_EQ(step->stateField()->text(), "IL");
  EXPECT_EQ(step->zipField()->text(), "62702");
  // _onPlaceSelected() starts the distance lookup detached, so its own end says nothing about the
  // distance; the callback that fills `miles` does, and it runs after the text and the exceeds
  // flag are set.
  ASSERT_TRUE(testing::waitUntil([&] { return !miles.empty(); }, 10000));
  // 3219 metres at 1609.344 metres to the mile is about 2.0002, shown as 2.0 in the text.
  EXPECT_DOUBLE_EQ(miles[0], 3219 / 1609.344);
  EXPECT_EQ(step->distanceText(), QString::fromUtf8("2.0 mi • 13 mins"));
  EXPECT_TRUE(step->exceeds()) << "beyond a radius of 1.5 miles";
}

TEST_F(AddressStepBackend, AStoreWithoutGuestOrdersAnswersNoLookups) {
  auto step = make(closedStore);
  QCoro::waitFor(step->_searchAddresses("14 Oak"));
  EXPECT_TRUE(step->suggestions().empty());
  EXPECT_FALSE(step->searching());
  // The search gave no suggestions, so one is made by hand to try the details lookup on its own.
  QCoro::waitFor(step->_onPlaceSelected(online_checkout::Suggestion{"14 Oak", QString("fx-14-oak")}));
  EXPECT_EQ(step->streetField()->text(), "") << "a refused lookup changes nothing";
}

}  // namespace
}  // namespace kestrio
