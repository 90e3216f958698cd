/*
 * Follows the requests on a connection through a small state machine that counts body bytes
 * without keeping them. feed hands the arrived bytes to next until they are used up or a verdict
 * other than Fine ends the loop, and next strips from their front what the current stage needs.
 * stage_, pending_ and left_ carry over between calls, so a request may be split at any byte.
 */
#include "backend/gateway/request_stream.h"

namespace kestrio::gateway {

namespace {

// Tested while a chunk line has no line feed yet, which bounds what pending_ gathers for it.
constexpr qsizetype kChunkLineLimit = 4096;

}  // namespace

RequestStream::Verdict RequestStream::feed(const QByteArray& bytes) {
  QByteArray rest = bytes;
  // Ends because each turn shortens rest: in the two body stages left_ is above zero, and the
  // others take a line or a head.
  while (!rest.isEmpty()) {
    const Verdict v = next(rest);
    if (v != Verdict::Fine) return v;
  }
  return Verdict::Fine;
}

// Takes what the current stage needs off the front of bytes.
RequestStream::Verdict RequestStream::next(QByteArray& bytes) {
  switch (stage_) {
    case Stage::Head: {
      pending_ += bytes;
      bytes.clear();
      RequestHead head;
      const HeadRead h = readRequestHead(pending_, &head);
      if (h == HeadRead::Incomplete) return Verdict::Fine;
      if (h == HeadRead::TooLong) return Verdict::HeadTooLong;
      // Whatever followed the head goes back to feed, as body or as the next request.
      bytes = pending_.mid(head.size);
      pending_.clear();
      head_ = std::move(head);
      bodySeen_ = 0;
      if (head_.malformed) return Verdict::Malformed;
      if (head_.chunked) {
        stage_ = Stage::ChunkSize;
        return Verdict::Fine;
      }
      // A stated length is judged before any of its body is counted.
      if (head_.length > bound_(head_.request.path)) return Verdict::TooLarge;
      left_ = head_.length;
      stage_ = left_ > 0 ? Stage::Body : Stage::Head;
      return Verdict::Fine;
    }
    case Stage::Body:
    case Stage::ChunkData: {
      const qsizetype n = static_cast<qsizetype>(std::min<long long>(left_, bytes.size()));
      bytes.remove(0, n);
      left_ -= n;
      bodySeen_ += n;
      if (left_ == 0) stage_ = stage_ == Stage::Body ? Stage::Head : Stage::ChunkEnd;
      return Verdict::Fine;
    }
    case Stage::ChunkSize:
    case Stage::ChunkEnd:
    case Stage::Trailer: {
      const qsizetype nl = bytes.indexOf('\n');
      pending_ += nl < 0 ? bytes : bytes.left(nl);
      bytes = nl < 0 ? QByteArray() : bytes.mid(nl + 1);
      if (nl < 0) return pending_.size() > kChunkLineLimit ? Verdict::Malformed : Verdict::Fine;
      QByteArray line = pending_.endsWith('\r') ? pending_.chopped(1) : pending_;
      pending_.clear();
      if (stage_ == Stage::ChunkEnd) {
        if (!line.isEmpty()) return Verdict::Malformed;
        stage_ = Stage::ChunkSize;
        return Verdict::Fine;
      }
      // trailer_ adds up the lengths of all trailer lines, so many short lines meet the same limit
      // as one long line.
      if (stage_ == Stage::Trailer) {
        if (line.isEmpty()) {
          stage_ = Stage::Head;
          trailer_ = 0;
        } else if ((trailer_ += line.size()) > kPlainHeadLimit) {
          return Verdict::HeadTooLong;
        }
        return Verdict::Fine;
      }
      const qsizetype semi = line.indexOf(';');
      const QByteArray digits = (semi < 0 ? line : line.left(semi)).trimmed();
      // Fifteen hex digits are 60 bits, which long long holds. "1A;x=y" is cut at the semicolon
      // and gives 26.
      bool ok = !digits.isEmpty() && digits.size() <= 15;
      const long long size = ok ? digits.toLongLong(&ok, 16) : 0;
      if (!ok || size < 0) return Verdict::Malformed;
      // Cut at the bound: the chunk that would carry the body past it is not let through.
      if (bodySeen_ + size > bound_(head_.request.path)) return Verdict::TooLarge;
      left_ = size;
      stage_ = size == 0 ? Stage::Trailer : Stage::ChunkData;
      return Verdict::Fine;
    }
  }
  return Verdict::Fine;
}

}  // namespace kestrio::gateway
