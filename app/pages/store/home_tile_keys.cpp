/*
 * Picks one tile list among station, store and built-in, converts it to Qt strings and turns the
 * keys into tiles.
 */
#include "app/pages/store/home_tile_keys.h"

#include "app/data/app_utils.h"

namespace kestrio {
namespace {
QStringList toQt(const std::vector<std::string>& keys) {
  QStringList out;
  out.reserve(static_cast<int>(keys.size()));
  for (const std::string& k : keys) out << QString::fromStdString(k);
  return out;
}
}  // namespace

QStringList resolveHomeKeys(const std::optional<std::vector<std::string>>& stationList,
                            const std::vector<std::string>& storeList) {
  // Tests presence, not content: a station list of [] ends here with no tiles, while a store list
  // of [] falls through to homeKeys().
  if (stationList) return toQt(*stationList);
  if (!storeList.empty()) return toQt(storeList);
  return homeKeys();
}

std::vector<StoreTile> resolveHomeTiles(const std::optional<std::vector<std::string>>& stationList,
                                        const std::vector<std::string>& storeList) {
  return generateStoreTiles(resolveHomeKeys(stationList, storeList));
}

}  // namespace kestrio
