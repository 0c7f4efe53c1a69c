// The two ends of a child's channel over the ring they share; the
// platform's files start the child, wait and ring the doorbells.

#include "Channel.h"

namespace host {

void ChildProcess::takeRecords(std::string& out) {
    ring::take(
        header_, ring::records, UINT64_MAX, [&out](std::string_view bytes) { out += bytes; },
        [this] { wakeChild(); });
}

void ChildProcess::takeLinesBeforeNextRecord(const std::function<void(std::string_view)>& use) {
    ring::takeLinesBeforeNextRecord(header_, use, [this] { wakeChild(); });
}

void ChildProcess::takeLines(std::uint64_t end, const std::function<void(std::string_view)>& use) {
    ring::take(header_, ring::lines, end, use, [this] { wakeChild(); });
    if (ended_ && end == UINT64_MAX && !gatheredTaken_) {
        gatheredTaken_ = true;
        use(ring::gatheredAfter(header_));
    }
}

std::string_view ParentChannel::input() const { return ring::inputOf(header_); }

void ParentChannel::writeRecord(std::string_view record) {
    const auto wait = [this] { waitForSpace(); };
    const auto wake = [this] { wakeParent(); };
    ring::moveGathered(header_, cursors_[ring::lines], wait, wake);
    ring::write(header_, ring::records, cursors_[ring::records], {record}, wait, wake);
}

void ParentChannel::writeLine(std::string_view line) {
    ring::writeLine(
        header_, cursors_[ring::lines], line, [this] { waitForSpace(); }, [this] { wakeParent(); });
}

std::uint64_t ParentChannel::linesWritten() const {
    return cursors_[ring::lines].written + cursors_[ring::lines].gathered;
}

}  // namespace host
