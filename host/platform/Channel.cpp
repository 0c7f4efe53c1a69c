// The two ends of a child's channel over the ring they share; the
// platform's files start the child, wait and ring the doorbells.

#include "Channel.h"

namespace host {

void ChildProcess::handOn(const std::function<void(std::string_view)>& use) {
    if (lines_.empty()) return;
    use(lines_);
    lines_.clear();
}

void ChildProcess::takeRecords(std::string& out) {
    // UINT64_MAX sets no end position, so this takes what the records lane holds. The doorbell is
    // rung only if the take returned true and the writer waits.
    if (reader_.take(ring::records, UINT64_MAX, out) && reader_.writerWaits()) wakeChild();
}

void ChildProcess::takeLinesBeforeNextRecord(const std::function<void(std::string_view)>& use) {
    if (reader_.takeLinesBeforeNextRecord(lines_) && reader_.writerWaits()) wakeChild();
    handOn(use);
}

void ChildProcess::takeLines(std::uint64_t end, const std::function<void(std::string_view)>& use) {
    if (reader_.take(ring::lines, end, lines_) && reader_.writerWaits()) wakeChild();
    // Lines still gathered are outside the lane, so they are fetched only after the child has
    // ended, and after the lane's own lines to keep their order. The flag stops a second call from
    // handing them on twice.
    if (ended_ && end == UINT64_MAX && !gatheredTaken_) {
        gatheredTaken_ = true;
        reader_.takeGathered(lines_);
    }
    handOn(use);
}

void ParentChannel::writeRecord(std::string_view record) {
    endIfForkedCopy();
    const auto wait = [this] { waitForSpace(); };
    const auto wake = [this] { wakeParent(); };
    // Gathered lines move into the lane first, so a parent that sees the record can already take
    // the lines before it.
    ring::moveGathered(header_, cursors_[ring::lines], wait, wake);
    ring::write(header_, ring::records, cursors_[ring::records], {record}, wait, wake);
}

void ParentChannel::writeLine(std::string_view line) {
    endIfForkedCopy();
    ring::writeLine(
        header_, cursors_[ring::lines], line, [this] { waitForSpace(); }, [this] { wakeParent(); });
}

std::uint64_t ParentChannel::linesWritten() const {
    // With 4096 bytes written and 100 gathered, the position is 4196.
    return cursors_[ring::lines].written + cursors_[ring::lines].gathered;
}

void ParentChannel::raiseAlarm(std::string_view text) {
    if (ring::Header* header = alarmHeader_.load()) ring::raiseAlarm(header, text);
}

}  // namespace host
