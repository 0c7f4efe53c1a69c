#pragma once

// The memory both ends of a child's channel share: a header of counters,
// the bytes of two lanes (records, and lines of text), the lines the child
// made since it last moved lines into their lane, then the input the parent
// hands the child. The child alone writes the lanes and the parent alone
// reads them; each end waits on the platform's doorbell only when the other
// has said it sleeps, so a busy channel makes no system call.
//
// The child's process runs the plugin, which may write anything anywhere in
// it, this memory included: the parent reads it as it would read a file
// from a stranger (Reader, below).
//
// Lines are gathered before they go into their lane, in memory that stays
// in the child's cache: a line at a time into the lane would move a cache
// line between the cores for every few lines. Gathered lines are moved on
// before each record, so that a record follows the lines before it in the
// lane, and when the gathering is full. A child that ends leaves what it
// gathered where the parent can read it.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host::ring {

inline constexpr std::size_t capacity = std::size_t{1} << 20;  // of each lane
inline constexpr std::size_t gatheredCapacity = std::size_t{256} << 10;
// The child rings the parent's doorbell once this much waits unread in a
// lane; less is picked up when the parent's wait runs out.
inline constexpr std::size_t wakeAt = capacity / 4;

enum Lane { records = 0, lines = 1 };
inline constexpr int laneCount = 2;

// The longest text an alarm holds.
inline constexpr std::size_t alarmCapacity = 112;

// Each counter on a cache line of its own, next to what its writer alone
// writes: the two ends never write the same line.
struct Header {
    struct alignas(64) Written {
        std::atomic<std::uint64_t> bytes[laneCount] = {};  // put in, in all
        // 1 while the writer waits for room: the word it waits on.
        std::atomic<std::uint32_t> writerAsleep{0};
    } written;
    // The whole lines gathered and not yet in their lane: they follow the
    // lane's byte `at`. The parent reads them only once the child ended.
    struct alignas(64) Gathered {
        std::atomic<std::uint64_t> at{0};
        std::atomic<std::uint64_t> bytes{0};
    } gathered;
    struct alignas(64) Taken {
        std::atomic<std::uint64_t> bytes[laneCount] = {};  // read, in all
        // 1 while the reader waits for something to read: the word it waits on.
        std::atomic<std::uint32_t> readerAsleep{0};
    } taken;
    // A text the writer's process raises once, from any thread: the reader
    // sees it even when the writer's own thread never writes again.
    struct alignas(64) Alarm {
        std::atomic<std::uint32_t> state{0};  // alarmRaised once the text is whole
        char text[alarmCapacity];
    } alarm;
    alignas(64) std::uint64_t inputSize = 0;
};
inline constexpr std::uint32_t alarmBeingRaised = 1;
inline constexpr std::uint32_t alarmRaised = 2;
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

constexpr std::size_t sizeFor(std::size_t inputSize) {
    return sizeof(Header) + laneCount * capacity + gatheredCapacity + inputSize;
}
inline char* laneOf(Header* header, Lane lane) {
    return reinterpret_cast<char*>(header + 1) + lane * capacity;
}
inline char* gatheredOf(Header* header) {
    return reinterpret_cast<char*>(header + 1) + laneCount * capacity;
}
inline char* inputBytesOf(Header* header) { return gatheredOf(header) + gatheredCapacity; }
inline std::string_view inputOf(Header* header) {
    return {inputBytesOf(header), static_cast<std::size_t>(header->inputSize)};
}

// What the writer knows of a lane without looking at the shared counters:
// looking at what the reader writes costs a cache line that moves between
// the cores.
struct WriterCursor {
    std::uint64_t written = 0;
    std::uint64_t taken = 0;   // as last seen
    std::size_t gathered = 0;  // the lines lane's gathered bytes
};

// The writer's side: puts the pieces in the lane one after the other and
// makes them readable together. `waitForSpace` blocks until the reader may
// have taken something; `wakeReader` rings the reader's doorbell.
template <class WaitForSpace, class WakeReader>
void write(Header* header, Lane lane, WriterCursor& cursor,
           std::initializer_list<std::string_view> pieces, WaitForSpace waitForSpace,
           WakeReader wakeReader) {
    char* const bytes = laneOf(header, lane);
    std::atomic<std::uint64_t>& takenCounter = header->taken.bytes[lane];
    const std::uint64_t before = cursor.written;
    std::size_t total = 0;
    for (std::string_view piece : pieces) total += piece.size();
    // Most writes fit before the lane's end in the room last seen.
    const std::size_t at = cursor.written % capacity;
    const bool fits = total <= capacity - at && total <= capacity - (cursor.written - cursor.taken);
    for (std::string_view piece : pieces) {
        if (fits) {
            if (!piece.empty()) {
                std::memcpy(bytes + (cursor.written % capacity), piece.data(), piece.size());
            }
            cursor.written += piece.size();
            continue;
        }
        while (!piece.empty()) {
            if (cursor.written - cursor.taken == capacity) {
                cursor.taken = takenCounter.load(std::memory_order_acquire);
            }
            if (cursor.written - cursor.taken == capacity) {
                // Full: what is in it is made readable, the reader woken,
                // and the writer waits until it takes some.
                header->written.bytes[lane].store(cursor.written, std::memory_order_release);
                header->taken.readerAsleep.store(0);
                wakeReader();
                header->written.writerAsleep.store(1);
                if (cursor.written - takenCounter.load() == capacity) waitForSpace();
                header->written.writerAsleep.store(0);
                continue;
            }
            const std::size_t at = cursor.written % capacity;
            const std::size_t size = std::min<std::size_t>(
                {piece.size(), capacity - (cursor.written - cursor.taken), capacity - at});
            std::memcpy(bytes + at, piece.data(), size);
            piece.remove_prefix(size);
            cursor.written += size;
        }
    }
    header->written.bytes[lane].store(cursor.written, std::memory_order_release);
    // A sleeping reader is woken each time another wakeAt bytes have come.
    if (before / wakeAt != cursor.written / wakeAt) {
        // Against readerMaySleep: either the reader sees what was written,
        // or this sees that it sleeps.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (header->taken.readerAsleep.exchange(0)) wakeReader();
    }
}

// The writer moves the lines it gathered into their lane.
template <class WaitForSpace, class WakeReader>
void moveGathered(Header* header, WriterCursor& cursor, WaitForSpace waitForSpace,
                  WakeReader wakeReader) {
    if (cursor.gathered == 0) return;
    write(header, lines, cursor, {std::string_view(gatheredOf(header), cursor.gathered)},
          waitForSpace, wakeReader);
    // Emptied before it is moved on: a child that ends in between leaves
    // nothing twice.
    cursor.gathered = 0;
    header->gathered.bytes.store(0, std::memory_order_release);
    header->gathered.at.store(cursor.written, std::memory_order_release);
}

// The writer's side of a line: gathered, its newline added.
template <class WaitForSpace, class WakeReader>
void writeLine(Header* header, WriterCursor& cursor, std::string_view line,
               WaitForSpace waitForSpace, WakeReader wakeReader) {
    if (cursor.gathered + line.size() + 1 > gatheredCapacity) {
        moveGathered(header, cursor, waitForSpace, wakeReader);
        if (line.size() + 1 > gatheredCapacity) {
            write(header, lines, cursor, {line, "\n"}, waitForSpace, wakeReader);
            header->gathered.at.store(cursor.written, std::memory_order_release);
            return;
        }
    }
    char* const gathered = gatheredOf(header) + cursor.gathered;
    if (!line.empty()) std::memcpy(gathered, line.data(), line.size());
    gathered[line.size()] = '\n';
    cursor.gathered += line.size() + 1;
    header->gathered.bytes.store(cursor.gathered, std::memory_order_release);
}

// The writer's side of the alarm: the first text raised stays, cut to the
// alarm's size. Safe from any thread: it touches nothing but the alarm.
inline void raiseAlarm(Header* header, std::string_view text) {
    std::uint32_t none = 0;
    if (!header->alarm.state.compare_exchange_strong(none, alarmBeingRaised)) return;
    const std::size_t size = std::min(text.size(), alarmCapacity - 1);
    std::memcpy(header->alarm.text, text.data(), size);
    header->alarm.text[size] = '\0';
    header->alarm.state.store(alarmRaised, std::memory_order_release);
}

// What the reader found in the shared memory that the writer cannot have
// left there: someone in the writer's process wrote over it.
class Damaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reader's side. Nothing in the shared memory is trusted: the reader
// keeps its own cursors, checks every count found there against them and
// the lane's size before it reads a byte, and copies the bytes out before
// anyone looks at them. Whatever the memory holds, it reads only inside it.
class Reader {
public:
    Reader() = default;
    explicit Reader(Header* header) : header_(header) {}

    // Appends what was written to the lane, up to `end` and at most all of
    // it, to `out`. Returns whether it took anything. Throws Damaged.
    bool take(Lane lane, std::uint64_t end, std::string& out);
    // Appends the lines no record still to come can stand before: the lines
    // written, if no record waits unread after them (a record is written
    // after the lines before it). Throws Damaged.
    bool takeLinesBeforeNextRecord(std::string& out);
    // Once the writer ended: appends the lines it gathered beyond what
    // reached their lane. Throws Damaged.
    void takeGathered(std::string& out);
    // Whether the writer waits for room, which the reader has just made:
    // then it must be woken.
    bool writerWaits();

    // The lane's count of bytes written so far, checked. Throws Damaged.
    std::uint64_t written(Lane lane);
    // The bytes of a lane not yet taken, as the counters say (which may be
    // anything: take() judges them).
    std::uint64_t unread(Lane lane) const;
    // The reader says it is about to sleep, until the writer wakes it;
    // false when enough came meanwhile to be worth taking at once. What is
    // less waits for the reader's sleep to run out: the reader takes the
    // lanes in large pieces, not a record or line at a time.
    bool maySleep();
    // The alarm's text, once raised; bytes the writer never wrote there are
    // never shown (the text stops at the alarm's end).
    std::string alarm() const;

private:
    Header* header_ = nullptr;
    std::uint64_t taken_[laneCount] = {};
    std::uint64_t written_[laneCount] = {};  // as last seen
};

}  // namespace host::ring
