#pragma once

#include <cstdint>

namespace vyr {

// Decides when a yield inside a long piece of work looks at the message queue. A look costs a
// round trip to the window system, and the ball finder yields after every probe: hundreds of looks
// for a search that takes microseconds. The queue is looked at only once `interval` has passed
// since the last look; the message loop's own fetch of the message that started the work counts
// as a look. So a short search never stops to look, and a long one still serves the queue
// (timers, hot keys, the window's own messages) every interval.
class YieldGate {
 public:
  explicit YieldGate(std::int64_t intervalMicros) : interval_(intervalMicros) {}

  bool Due(std::int64_t nowMicros) const { return interval_ <= 0 || nowMicros - last_ >= interval_; }
  void Looked(std::int64_t nowMicros) { last_ = nowMicros; }

 private:
  std::int64_t interval_;
  std::int64_t last_ = 0;
};

}  // namespace vyr
