#pragma once

// A run told through a child's channel: the child's observer writes each
// trace line as a line and each other event as a record, and the parent
// replays them to its own observer, which hears the run as it would from a
// host in its own process.

#include <optional>
#include <string_view>

#include "Channel.h"
#include "Records.h"
#include "RunObserver.h"

namespace host {

// The child's side: every event becomes a record on the channel.
class RecordingObserver final : public RunObserver {
public:
    explicit RecordingObserver(ParentChannel& channel) : channel_(channel) {}

    void traceLine(std::string_view line) override;
    void stepStarted(const Step& step) override;
    void stepEnded(std::string_view failure) override;
    void stepStopped(std::string_view reason) override;
    void ruleBroken(std::string_view rule) override;
    void shutdownStarted() override;
    void pluginLoaded(std::string_view name, std::string_view version) override;
    void frameDrawn(const sim::Drawing& drawing) override;
    // The run's end: its exit status. Nothing is told after it.
    void verdict(int status);

private:
    template <class... Fields>
    void send(RecordKind kind, const Fields&... fields);

    ParentChannel& channel_;
    RecordWriter writer_;
};

// The parent's side: tells the observer what the record says (the lines
// before it are the caller's to hand on first). Returns the exit status when
// the record is the run's verdict. Throws BadRecord for a record no run
// writes, and whatever the observer throws.
std::optional<int> replay(Record& record, RunObserver& observer);

}  // namespace host
