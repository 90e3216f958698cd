/*
 * Runs the pipeline with small lambda stages that note their calls, over several kinds of action
 * result and once with a stage that throws. The stages capture test locals by reference, so each
 * test waits for the run to finish before those locals go away.
 */
#include "app/state/store/event_pipeline.h"

#include <gtest/gtest.h>

#include "app/platform/await_task_for_test.h"

namespace kestrio {
namespace {

TEST(EventPipeline, PostRunsUnlessTheActionWasRefused) {
  struct Case {
    const char* name;
    Json implResult;
    bool postRuns;
  };
  // Only the boolean false under "ok" stops the follow-up; the text "false" does not.
  const Case cases[] = {
      {"refused", Json{{"ok", false}, {"status", "auth error"}}, false},
      {"ok true", Json{{"ok", true}}, true},
      {"empty map", Json::object(), true},
      {"ok as text", Json{{"ok", "false"}}, true},
      {"not a map", Json::array({1, 2}), true},
      {"null", Json(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList stages;
    EventPipeline<Json> pipeline(
        [&](Json e) -> QCoro::Task<Json> {
          stages << "pre";
          e["prepared"] = true;
          co_return e;
        },
        [&](Json e) -> QCoro::Task<Json> {
          stages << "impl";
          // The marker set by the first stage must arrive here.
          EXPECT_EQ(e["prepared"], true);
          co_return Json(c.implResult);
        },
        [&](Json) -> QCoro::Task<Json> {
          stages << "post";
          co_return Json{{"followed_up", true}};
        });
    const Json out = awaitTask(pipeline.execute(Json{{"op", "send"}, {"order_id", "o1"}}));
    EXPECT_EQ(stages.contains("post"), c.postRuns);
    // A refused result comes back unchanged, status included; otherwise the last stage's value
    // replaces it.
    const Json expected = c.postRuns ? Json{{"followed_up", true}} : c.implResult;
    EXPECT_EQ(out, expected);
  }
}

TEST(EventPipeline, AThrowingStageStopsTheRest) {
  bool postRan = false;
  EventPipeline<Json> pipeline([](Json e) -> QCoro::Task<Json> { co_return e; },
                               [](Json) -> QCoro::Task<Json> {
                                 // The unreachable co_return below makes this lambda a coroutine,
                                 // so the exception travels through the task and surfaces at the
                                 // co_await.
                                 throw std::runtime_error("Order o1 not found");
                                 co_return Json();
                               },
                               [&](Json r) -> QCoro::Task<Json> {
                                 postRan = true;
                                 co_return r;
                               });
  bool threw = false;
  QCoro::waitFor([&]() -> QCoro::Task<> {
    try {
      co_await pipeline.execute(Json::object());
    } catch (const std::runtime_error&) {
      threw = true;
    }
  }());
  EXPECT_TRUE(threw);
  EXPECT_FALSE(postRan);
}

}  // namespace
}  // namespace kestrio
