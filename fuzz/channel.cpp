// Fuzz target "channel": the parent's side of a child's channel, fed what a
// plugin's process may leave in the memory it shares with the host. The
// input is a list of steps: the child's own writes (records and lines, as
// its side writes them), any bytes written anywhere in the memory, and the
// parent's reads (records, each judged and told to an observer; lines up to
// a place; the lines before the next record; the lines gathered once the
// child ended; the alarm), so that anything may change between two reads.
// The memory is allocated at its exact size: a read outside it is the
// sanitizer's report. A read hands out only bytes of the lanes, never more
// than it has said were written; garbage is ring::Damaged, where the
// parent stops the run.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "ChildRun.h"
#include "Records.h"
#include "Ring.h"
#include "RunRecords.h"

namespace {

namespace ring = host::ring;

[[noreturn]] void abortWith(const char* what) {
    std::fprintf(stderr, "channel: %s\n", what);
    std::abort();
}

// The input, read as it goes; what has run out reads as zeros.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return size_ == 0; }
    std::uint64_t number(int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t{next()} << (8 * i);
        return value;
    }
    std::string_view bytes(std::size_t count) {
        count = std::min(count, size_);
        const std::string_view taken(reinterpret_cast<const char*>(data_), count);
        data_ += count;
        size_ -= count;
        return taken;
    }

private:
    std::uint8_t next() { return size_ == 0 ? 0 : (--size_, *data_++); }
    const std::uint8_t* data_;
    std::size_t size_;
};

// The child's wait for room: the parent of this target never makes room
// while the child writes, so a full lane ends the write.
struct Full {};

// The memory both ends share, at its exact size and alignment: made once,
// emptied for each input.
struct Memory {
    static constexpr std::size_t size = ring::sizeFor(0);

    Memory() {
        static char* const allocated =
            static_cast<char*>(::operator new (size, std::align_val_t{64}));
        bytes = allocated;
        std::memset(bytes, 0, size);
        header = new (bytes) ring::Header{};
    }

    char* bytes;
    ring::Header* header;
};

// What the parent reads, and checks of it: a lane's bytes come out once,
// in order, never beyond what the counts said.
class Parent {
public:
    explicit Parent(ring::Header* header) : reader_(header) {}

    void takeRecords() {
        const std::size_t before = records_.received().size();
        reader_.take(ring::records, UINT64_MAX, records_.received());
        account(ring::records, records_.received().size() - before);
        const std::uint64_t lines = reader_.written(ring::lines);
        host::Record record;
        while (records_.next(record, lines)) host::replay(record, observer_);
    }

    void takeLines(std::uint64_t end) {
        std::string text;
        reader_.take(ring::lines, end, text);
        account(ring::lines, text.size());
        wholeLines_.take(text, [](std::string_view) {});
    }

    void takeLinesBeforeNextRecord() {
        std::string text;
        reader_.takeLinesBeforeNextRecord(text);
        account(ring::lines, text.size());
    }

    void takeGathered() {
        std::string text;
        reader_.takeGathered(text);
        if (text.size() > ring::gatheredCapacity) abortWith("more gathered than there is room for");
    }

    void look() {
        (void)reader_.maySleep();
        (void)reader_.writerWaits();
        if (reader_.alarm().size() >= ring::alarmCapacity) abortWith("an alarm beyond its room");
    }

private:
    void account(ring::Lane lane, std::size_t size) {
        if (size > ring::capacity) abortWith("more taken at once than a lane holds");
        taken_[lane] += size;
        if (taken_[lane] > reader_.written(lane)) abortWith("more taken than was written");
    }

    ring::Reader reader_;
    host::RecordReader records_;
    host::RunObserver observer_;
    host::WholeLines wholeLines_;
    std::uint64_t taken_[ring::laneCount] = {};
};

// The child's side, writing as it does.
class Child {
public:
    explicit Child(ring::Header* header) : header_(header) {}

    // A record as a run writes it, of any kind, its fields from the input.
    void writeRecord(Input& input) {
        // 0 is no kind; 1 to 7 a run's kinds up to its verdict; 8 a broken rule.
        const std::uint64_t number = input.number(1) % 9;
        const auto kind =
            number == 8 ? host::RecordKind::RuleBroken : static_cast<host::RecordKind>(number);
        const std::uint64_t lines = cursors_[ring::lines].written + cursors_[ring::lines].gathered;
        const std::string_view text = input.bytes(input.number(1));
        using enum host::RecordKind;
        std::string_view record;
        switch (kind) {
        case StepStarted:
            record = writer_.record(kind, lines, input.number(4), input.number(1) % 24, text, text);
            break;
        case StepEnded:
        case StepStopped:
        case RuleBroken:
        case Drawing: record = writer_.record(kind, lines, text); break;
        case PluginLoaded: record = writer_.record(kind, lines, text, text); break;
        case Verdict: record = writer_.record(kind, lines, input.number(1) % 3); break;
        default: record = writer_.record(kind, lines); break;
        }
        try {
            ring::moveGathered(header_, cursors_[ring::lines], wait, [] {});
            ring::write(header_, ring::records, cursors_[ring::records], {record}, wait, [] {});
        } catch (const Full&) {
        }
    }

    void writeLine(Input& input) {
        try {
            ring::writeLine(header_, cursors_[ring::lines], input.bytes(input.number(2)), wait,
                            [] {});
        } catch (const Full&) {
        }
    }

private:
    static void wait() { throw Full{}; }

    ring::Header* header_;
    ring::WriterCursor cursors_[ring::laneCount];
    host::RecordWriter writer_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Memory memory;
    Parent parent(memory.header);
    Child child(memory.header);
    Input input(data, size);
    try {
        while (!input.done()) {
            switch (input.number(1) % 9) {
            case 0: child.writeRecord(input); break;
            case 1: child.writeLine(input); break;
            case 2: {  // anything, anywhere in the memory
                const std::size_t at = input.number(4) % Memory::size;
                const std::string_view bytes = input.bytes(input.number(1));
                std::memcpy(memory.bytes + at, bytes.data(),
                            std::min(bytes.size(), Memory::size - at));
                break;
            }
            case 3: parent.takeRecords(); break;
            case 4: parent.takeLines(input.number(8)); break;
            case 5: parent.takeLines(UINT64_MAX); break;
            case 6: parent.takeLinesBeforeNextRecord(); break;
            case 7: parent.takeGathered(); break;
            default: parent.look(); break;
            }
        }
    } catch (const ring::Damaged&) {
        // Where the parent stops the run.
    }
    return 0;
}
