#pragma once
// The draft-against-baseline state of an admin editor: the baseline record, the draft
// the screen edits, and which paths differ. Pure; the editor frame adds hooks.
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

class InspectorDraft {
 public:
  using Path = std::vector<std::string>;

  const Json& original() const { return original_; }
  const Json& current() const { return current_; }
  // Both from a hydration (missing entries: empty maps).
  void hydrate(const Json& loaded);
  // Merges the patch into the draft; false (nothing changed) when the draft stays equal.
  // A null in the patch keeps the draft's value; a list replaces the whole list.
  bool applyPatch(const Json& patch);
  // Puts the baseline's values back at each path; returns the patch of the top-level
  // entries touched, for the owner.
  Json revertPaths(const std::vector<Path>& paths);
  // Writes or removes one top-level entry of the draft directly, without a patch.
  void setCurrentEntry(const std::string& key, Json value);
  void eraseCurrentEntry(const std::string& key);
  // After a save: the draft becomes the baseline.
  void commit();

  bool dirty() const;
  bool isPathDirty(const Path& path) const;

 private:
  Json original_ = Json::object();
  Json current_ = Json::object();
};

}  // namespace kestrio
