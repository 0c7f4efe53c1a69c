// The reader's side of the ring: every count the writer left is checked
// before it is used, every byte copied out before it is looked at.

#include "Ring.h"

namespace host::ring {

std::uint64_t Reader::written(Lane lane) {
    const std::uint64_t bytes = header_->written.bytes[lane].load(std::memory_order_acquire);
    // A count only grows, and never runs a lane's size ahead of the reader.
    if (bytes < written_[lane]) throw Damaged("a count of bytes written went back");
    if (bytes - taken_[lane] > capacity) throw Damaged("a count of bytes beyond its lane");
    written_[lane] = bytes;
    return bytes;
}

bool Reader::take(Lane lane, std::uint64_t end, std::string& out) {
    end = std::min(end, written(lane));
    std::uint64_t& taken = taken_[lane];
    if (end <= taken) return false;
    const char* const bytes = laneOf(header_, lane);
    const std::size_t at = taken % capacity;
    const std::size_t size = end - taken;
    const std::size_t first = std::min(size, capacity - at);
    out.append(bytes + at, first);
    if (size > first) out.append(bytes, size - first);
    taken = end;
    header_->taken.bytes[lane].store(end, std::memory_order_release);
    return true;
}

bool Reader::takeLinesBeforeNextRecord(std::string& out) {
    const std::uint64_t lineBytes = written(lines);
    if (written(records) != taken_[records]) return false;
    return take(lines, lineBytes, out);
}

void Reader::takeGathered(std::string& out) {
    const std::uint64_t lineBytes = written(lines);
    const std::uint64_t at = header_->gathered.at.load(std::memory_order_acquire);
    const std::uint64_t bytes = header_->gathered.bytes.load(std::memory_order_acquire);
    if (bytes > gatheredCapacity || at > lineBytes) throw Damaged("gathered lines out of place");
    // What reached the lane after the gathered lines began is there already.
    const std::uint64_t skipped = std::min(lineBytes - at, bytes);
    out.append(gatheredOf(header_) + skipped, bytes - skipped);
}

bool Reader::writerWaits() {
    std::atomic<std::uint32_t>& asleep = header_->written.writerAsleep;
    return asleep.load() != 0 && asleep.exchange(0) != 0;
}

std::uint64_t Reader::unread(Lane lane) const {
    return header_->written.bytes[lane].load(std::memory_order_acquire) - taken_[lane];
}

bool Reader::maySleep() {
    header_->taken.readerAsleep.store(1);
    // Against the writer's wake: either it sees that the reader sleeps, or
    // the reader sees what it wrote.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (unread(records) < wakeAt && unread(lines) < wakeAt) return true;
    header_->taken.readerAsleep.store(0);
    return false;
}

std::string Reader::alarm() const {
    if (header_->alarm.state.load(std::memory_order_acquire) != alarmRaised) return {};
    // The writer ends its text within the room; what runs past is not its.
    std::string text(header_->alarm.text, alarmCapacity - 1);
    return text.substr(0, text.find('\0'));
}

}  // namespace host::ring
