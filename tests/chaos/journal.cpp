/*
 * Keeps records as lines of a file opened afresh on each call, so separate Journal objects on one
 * path share them.
 */
#include "tests/chaos/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

namespace kestrio::chaos {

bool Journal::append(const Json& record) const {
  const std::string line = record.dump() + "\n";
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // The sync stands first so that it runs even after a failed write.
  ok = ::fdatasync(fd) == 0 && ok;
  ::close(fd);
  return ok;
}

std::vector<Json> Journal::read() const {
  std::vector<Json> out;
  std::ifstream in(path_);
  std::string line;
  while (std::getline(in, line)) {
    // With exceptions off, a torn line gives a discarded value, which is_object() rejects.
    Json record = Json::parse(line, nullptr, false);
    if (record.is_object()) out.push_back(std::move(record));
  }
  return out;
}

}  // namespace kestrio::chaos
