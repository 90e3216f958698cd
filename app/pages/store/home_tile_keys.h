#pragma once
// Which tiles the store home shows, in which order: the station's own list, else the
// store-wide list, else the built-in one.
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "app/models/store_tile.h"

namespace kestrio {

// stationList: the chosen station's `store_init_page` when it is a list (none without a
// station or entry); an empty station list is kept, so that station shows no tiles.
// storeList: the store document's `store_init_page`; used only when it is not empty.
QStringList resolveHomeKeys(const std::optional<std::vector<std::string>>& stationList,
                            const std::vector<std::string>& storeList);

// generateStoreTiles over resolveHomeKeys: order and duplicates kept, keys lower-cased,
// unknown keys with the default icon and colour.
std::vector<StoreTile> resolveHomeTiles(const std::optional<std::vector<std::string>>& stationList,
                                        const std::vector<std::string>& storeList);

}  // namespace kestrio
