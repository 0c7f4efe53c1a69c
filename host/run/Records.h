#pragma once

// What a child process tells its parent, as records in the channel between
// them: a kind, the size of what follows, the record's place among the
// lines the child wrote (the lines before it precede it), then fields
// (numbers as 8 bytes, texts as a 4-byte size and their bytes), all
// little-endian. The parent reads only whole records: a child that ends in
// the middle of one leaves nothing half told.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "Ring.h"

namespace host {

// The largest record a run writes: a step holds its command (a scenario is
// at most 16 MiB), a frame what it drew.
inline constexpr std::size_t longestRecord = std::size_t{256} << 20;

enum class RecordKind : std::uint8_t {
    StepStarted = 1,  // line, op, the command as written, frame name
    StepEnded,        // an expect's failure, or empty
    StepStopped,      // why the run cannot go on
    ShutdownStarted,  // the host unloads what is loaded after the last command
    PluginLoaded,     // name, version
    Drawing,          // what a frame drew, as sim::Drawing has it
    Verdict,          // the exit status: the child ran to its end
    CheckScenario,    // a validator check: the scenario it now plays
    CheckVerdict,     // a validator check ran to its end: the broken rule or "", its figures,
                      // its measurements
    ProbeVerdict,     // a plugin library was opened: why it is refused, or ""
    RuleBroken,       // the step broke a rule its judge holds it to: the rule
};
inline constexpr RecordKind lastRecordKind = RecordKind::RuleBroken;

// A record whose fields are not as its kind has them: what the child wrote
// was written over, and nothing it says is to be believed.
class BadRecord : public ring::Damaged {
public:
    using ring::Damaged::Damaged;
};

// Builds one record at a time in a buffer of its own.
class RecordWriter {
public:
    // LINES: how many bytes of lines came before the record.
    template <class... Fields>
    std::string_view record(RecordKind kind, std::uint64_t lines, const Fields&... fields) {
        buffer_.clear();
        buffer_.push_back(static_cast<char>(kind));
        buffer_.append(4, '\0');
        add(lines);
        (add(fields), ...);
        putSize(1, buffer_.size() - 5);
        return buffer_;
    }

private:
    template <class Field>
    void add(const Field& field) {
        if constexpr (std::is_integral_v<Field> || std::is_enum_v<Field>) {
            const auto value = static_cast<std::uint64_t>(field);
            for (int i = 0; i < 8; ++i) buffer_.push_back(static_cast<char>(value >> (8 * i)));
        } else {
            const std::string_view text(field);
            buffer_.append(4, '\0');
            putSize(buffer_.size() - 4, text.size());
            buffer_.append(text);
        }
    }
    void putSize(std::size_t at, std::size_t size);

    std::string buffer_;
};

// The fields of one record, read in the order written.
class RecordFields {
public:
    explicit RecordFields(std::string_view bytes) : bytes_(bytes) {}
    std::int64_t number();
    std::string_view text();
    bool done() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
};

struct Record {
    RecordKind kind{};
    std::uint64_t lines = 0;  // bytes of lines before it
    RecordFields fields{{}};
};

// Takes whole records off the front of the bytes received so far. A record
// is judged as soon as its head has come, not once it is whole: a size,
// kind or place that no record has is said at once, rather than waited on.
class RecordReader {
public:
    // The bytes that came from the child; append to it.
    std::string& received() { return received_; }
    // The next whole record, if it has come; its fields stay valid until the
    // next call. LINES: the bytes of lines the child had written when these
    // records came (a record follows the lines before it). Throws
    // BadRecord.
    bool next(Record& record, std::uint64_t lines);

private:
    std::string received_;
    std::size_t taken_ = 0;
    std::uint64_t lines_ = 0;  // the last record's place among the lines
};

}  // namespace host
