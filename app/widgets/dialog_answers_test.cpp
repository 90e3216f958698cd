// The shared asking dialogs answered with a tap as a finger makes it, inside the running
// event loop: the answer reaches the caller. A dialog that deleted itself as it closed
// took the caller's queued resumption along, and the answer was never heard.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>
#include <functional>

#include "app/widgets/inspector/inspector_footer.h"
#include "app/widgets/pickers/color_row.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

QPushButton* dialogAnswersButton(QWidget& host, const char* text) {
  QPushButton* found = nullptr;
  testing::waitUntil([&] {
    for (auto* b : host.findChildren<QPushButton*>())
      if (b->text() == QLatin1String(text) && b->isVisible()) found = b;
    return found != nullptr;
  });
  return found;
}

TEST(DialogAnswers, ATappedAnswerReachesTheCaller) {
  const QColor teal(0x00, 0x96, 0x88);
  // The delete question, its answer as "yes" or "no".
  const auto askDelete = [](QWidget& host) {
    auto answer = std::make_shared<testing::Answer<bool>>(confirmDeleteDialog(&host, "Delete Item", "Sure?"));
    return [answer]() -> std::optional<QString> {
      if (!answer->given()) return std::nullopt;
      return answer->value() ? QStringLiteral("yes") : QStringLiteral("no");
    };
  };
  struct Case {
    const char* name;
    const char* button;
    // Opens the dialog over the host; the answer as text once it has come.
    std::function<std::function<std::optional<QString>()>(QWidget&)> open;
    const char* expected;
  } cases[] = {
      {"delete confirmed", "Delete", askDelete, "yes"},
      {"delete cancelled", "Cancel", askDelete, "no"},
      {"system colour used", "Use color",
       [teal](QWidget& host) {
         auto answer = std::make_shared<testing::Answer<std::optional<QColor>>>(pickSystemColor(&host, teal, {}));
         return [answer]() -> std::optional<QString> {
           if (!answer->given()) return std::nullopt;
           return answer->value() ? answer->value()->name() : QStringLiteral("none");
         };
       },
       "#009688"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget host;
    host.show();
    auto answer = c.open(host);
    QPushButton* button = dialogAnswersButton(host, c.button);
    ASSERT_NE(button, nullptr);
    testing::tapInLoop(button);
    EXPECT_EQ(answer(), std::optional<QString>(QString::fromLatin1(c.expected)));
  }
}

}  // namespace
}  // namespace kestrio
