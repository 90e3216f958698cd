// Writes the floor-plan editor's screenshots in the modern and dark themes: the house
// with three rooms, one selected; a room with tables, walls and a turned round table
// with the element inspector; two tables selected in batch mode.
// layout_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include "app/apps/admin/layout/house_layout_inspector.h"
#include "app/apps/admin/layout/test/house_layout_page_fixture.h"
#include "app/shell/store_shell.h"

namespace kestrio {
namespace {

// Runs an event loop for the given time, so that queued redraws, timers and layout passes are
// carried out. A plain sleep would hold them back.
void layoutShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Only the main room is furnished; the other two stay empty because they appear just as boxes in
// the view of the house.
Json layoutShotsHouse() {
  Json data = Json::object();
  data["POS"] = Json{{"name", "House"}, {"kind", "HOUSE"}, {"subs", {"r1", "r2", "r3"}}};
  data["r1"] = Json{{"name", "Main Dining"}, {"kind", "ROOM"}, {"subs", Json::array()}, {"walls", Json::array()},
                    {"x", 0.05}, {"y", 0.05}, {"w", 0.55}, {"h", 0.5}, {"rotation", 0}};
  data["r2"] = Json{{"name", "Patio"}, {"kind", "ROOM"}, {"subs", Json::array()}, {"walls", Json::array()},
                    {"x", 0.65}, {"y", 0.05}, {"w", 0.3}, {"h", 0.5}, {"rotation", 0}};
  data["r3"] = Json{{"name", "Bar"}, {"kind", "ROOM"}, {"subs", Json::array()}, {"walls", Json::array()},
                    {"x", 0.05}, {"y", 0.62}, {"w", 0.9}, {"h", 0.3}, {"rotation", 0}};
  Json subs = Json::array();
  // Lists the id and stores its node in one step, so no element is listed without a node or stored
  // without being listed.
  auto add = [&](const std::string& id, Json node) {
    subs.push_back(id);
    data[id] = std::move(node);
  };
  add("w1", {{"name", "Wall 1"}, {"kind", "WALL"}, {"x", 0.05}, {"y", 0.05}, {"w", 0.9}, {"h", 0.03}, {"rotation", 0}});
  add("w2", {{"name", "Wall 2"}, {"kind", "WALL"}, {"x", 0.05}, {"y", 0.08}, {"w", 0.03}, {"h", 0.6}, {"rotation", 0}});
  // The tables start at 0.18, 0.36, 0.54 and 0.72. With a width of 0.12 that leaves gaps of 0.06,
  // and the last one ends at 0.84.
  for (int i = 0; i < 4; ++i) {
    add("t" + std::to_string(i + 1), {{"name", "Table " + std::to_string(i + 1)},
                                      {"kind", "TABLE"},
                                      {"code", std::to_string(i + 1)},
                                      {"capacity", 4},
                                      {"x", 0.18 + 0.18 * i},
                                      {"y", 0.2},
                                      {"w", 0.12},
                                      {"h", 0.1},
                                      {"rotation", 0}});
  }
  add("t5", {{"name", "Round 5"}, {"kind", "TABLE"}, {"shape", "round"}, {"radius", 0.45}, {"color", "#FF4CAF50"},
             {"x", 0.3}, {"y", 0.5}, {"w", 0.18}, {"h", 0.1}, {"rotation", 30}});
  add("t6", {{"name", "Booth 6"}, {"kind", "TABLE"}, {"shape", "circle"}, {"x", 0.62}, {"y", 0.5}, {"w", 0.12},
             {"h", 0.12}, {"rotation", 0}});
  // The room was stored with an empty list, and assigning copies, so this has to follow the last
  // add.
  data["r1"]["subs"] = subs;
  return data;
}

// Grabs the whole shell and not just the editor. False means that the picture could not be
// written.
bool layoutShotsSave(HouseLayoutPageFixture& p, const QString& path) {
  layoutShotsWait(300);
  return p.f.shell->grab().save(path);
}

// Returns the number of pictures that failed, from 0 to 6: three views in each of two themes. A
// failure does not stop the rest.
int layoutShots(const QString& out) {
  int failed = 0;
  const QSize size(1200, 760);
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    {
      // The braces end the fixture's life before the next one is built, so selection and theme
      // start afresh for each picture.
      HouseLayoutPageFixture p(layoutShotsHouse(), theme, size);
      p.state()._on_room_tap("r1");
      failed += !layoutShotsSave(p, QDir(out).filePath(QStringLiteral("layout_house_%1.png").arg(theme)));
    }
    {
      HouseLayoutPageFixture p(layoutShotsHouse(), theme, size);
      p.state()._select_room("r1");
      p.state()._on_element_tap("t5");
      failed += !layoutShotsSave(p, QDir(out).filePath(QStringLiteral("layout_room_element_%1.png").arg(theme)));
    }
    {
      HouseLayoutPageFixture p(layoutShotsHouse(), theme, size);
      p.state()._select_room("r1");
      // Comes after the room is opened, because opening a room turns table batch mode off.
      p.state()._set_table_batch_mode(true);
      p.state()._on_element_tap("t2");
      p.state()._on_element_tap("t3");
      failed += !layoutShotsSave(p, QDir(out).filePath(QStringLiteral("layout_room_batch_%1.png").arg(theme)));
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // The platform is chosen when the application object is built, so the variable must be set
  // before that. A value already in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  // The count of failures becomes the exit code, so 0 means that every picture was saved.
  return kestrio::layoutShots(out);
}
