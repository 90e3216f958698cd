/*
 * Keeps a baseline and a draft record and tells where they differ. Patches, reverts and direct
 * writes change only the draft; hydrate replaces both, and commit copies the draft over the
 * baseline.
 */
#include "app/widgets/inspector/inspector_draft.h"

#include "app/utils/json_utils.h"
#include "app/utils/map_path.h"

namespace kestrio {
namespace {
// An entry of another type also becomes an empty map, so both records start as objects.
Json mapEntry(const Json& loaded, const char* key) {
  if (loaded.is_object() && loaded.contains(key) && loaded[key].is_object()) return loaded[key];
  return Json::object();
}
}  // namespace

void InspectorDraft::hydrate(const Json& loaded) {
  original_ = mapEntry(loaded, "original");
  current_ = mapEntry(loaded, "current");
}

bool InspectorDraft::applyPatch(const Json& patch) {
  Json merged = deepMerge(current_, patch);
  if (deepEquals(merged, current_)) return false;
  current_ = std::move(merged);
  return true;
}

Json InspectorDraft::revertPaths(const std::vector<Path>& paths) {
  Json patch = Json::object();
  for (const Path& path : paths) {
    if (path.empty()) continue;
    const Json* base = findIn(original_, path);
    if (!base) continue;  // nothing to go back to
    current_ = setIn(current_, path, *base);
    // The whole top-level entry goes into the patch, along with its other edited children. Two
    // paths under one entry share one key, whose last write holds both reverts.
    patch[path.front()] = current_.contains(path.front()) ? current_[path.front()] : Json();
  }
  return patch;
}

void InspectorDraft::setCurrentEntry(const std::string& key, Json value) { current_[key] = std::move(value); }

void InspectorDraft::eraseCurrentEntry(const std::string& key) { current_.erase(key); }

void InspectorDraft::commit() { original_ = deepClone(current_); }

bool InspectorDraft::dirty() const { return !deepEquals(current_, original_); }

bool InspectorDraft::isPathDirty(const Path& path) const {
  return !deepEquals(getIn(current_, path), getIn(original_, path));
}

}  // namespace kestrio
