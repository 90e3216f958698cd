// Cost of one keystroke in the item inspector over a menu of 2,000 items shown in one
// grid: the patch into the working copy, its notification, the page's redraw of its
// tiles and the sync mark. A 60 Hz frame is 16.7 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"
#include "app/apps/admin/menu_edit/menu_edit_sub.h"
#include "app/apps/admin/menu_edit/test/menu_edit_fixture.h"
#include "app/apps/admin/menu_edit/widgets/tiles.h"
#include "app/state/menu_session.h"

namespace {

void menuEditBenchKeystroke(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  kestrio::testing::MenuEditFixture m;
  Json data = kestrio::testing::menuEditFixtureData();
  Json subs = Json::array();
  for (int i = 0; i < count; ++i) {
    const std::string id = "itm-" + std::to_string(i);
    data["menu"][id] = Json{{"id", id},
                            {"kind", "ITEM"},
                            {"name", "Item " + std::to_string(i)},
                            {"bg_color", "#ffffff"},
                            {"text_color", "#000000"},
                            {"disc_percent", 0.0},
                            {"tax_percent", 0.0},
                            {"combo_min", 0.0},
                            {"prices", {{"unit_price", {{"price", std::to_string(3 + i % 9) + ".50"}}}}}};
    subs.push_back(id);
  }
  data["menu"]["c1"]["subs"] = subs;
  m.open(data);
  auto* page = new kestrio::MenuEditSub(m.pageContext(), m.menu());
  m.f.host(page, QSize(1280, 800));
  page->tapItem(QStringLiteral("itm-7"));
  QLineEdit* name = page->inspector()->field("name");
  QString text = name->text();
  for (auto _ : state) {
    text += QLatin1Char('x');
    name->setText(text);
    emit name->textEdited(text);
    // The grid repaints what changed before the next frame.
    page->itemGrid()->viewport()->repaint();
  }
  state.SetLabel(std::to_string(count) + " items");
}
BENCHMARK(menuEditBenchKeystroke)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
