#pragma once
// The station's journal of acknowledged operations: one JSON record a line, each on
// disk (fdatasync) before the next operation starts. A "begin" record names the
// operation about to run; its "ack" follows once the call returned its outcome. The
// driver adds "resolved" (the box shows the operation took effect) and "dropped"
// records for the one operation a kill left without its acknowledgement.
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::chaos {

class Journal {
 public:
  explicit Journal(std::string path) : path_(std::move(path)) {}
  // Appends one record and waits until it is on disk; false when it could not be written.
  bool append(const Json& record) const;
  // Every complete record; a torn last line (killed mid-write) is skipped.
  std::vector<Json> read() const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kestrio::chaos
