/*
 * Carries a run's events across a channel: RecordingObserver turns each call into a line or a
 * record, and replay turns a record back into the same observer call. The fields passed to send
 * and the reads in replay must agree in number, order and type, as nothing in a record names its
 * fields.
 */
#include "RunRecords.h"

namespace host {

namespace {

bool isCanvasSize(Vector2 size) {
    return size.X >= 0 && size.X <= longestCanvasSide && size.Y >= 0 && size.Y <= longestCanvasSide;
}

}  // namespace

void RecordingObserver::traceLine(std::string_view line) { channel_.writeLine(line); }

// The view that record returns points into writer_'s buffer, which the next record overwrites, so
// it is written to the channel at once. linesWritten places the record behind the lines sent so
// far.
template <class... Fields>
void RecordingObserver::send(RecordKind kind, const Fields&... fields) {
    channel_.writeRecord(writer_.record(kind, channel_.linesWritten(), fields...));
}

void RecordingObserver::stepStarted(const Step& step) {
    send(RecordKind::StepStarted, step.line, step.op, step.text, step.frameName);
}

void RecordingObserver::stepEnded(std::string_view failure) {
    send(RecordKind::StepEnded, failure);
}

void RecordingObserver::stepStopped(std::string_view reason) {
    send(RecordKind::StepStopped, reason);
}

void RecordingObserver::ruleBroken(std::string_view rule) { send(RecordKind::RuleBroken, rule); }

void RecordingObserver::shutdownStarted() { send(RecordKind::ShutdownStarted); }

void RecordingObserver::pluginLoaded(std::string_view name, std::string_view version) {
    send(RecordKind::PluginLoaded, name, version);
}

void RecordingObserver::frameDrawn(const sim::Drawing& drawing) {
    send(RecordKind::Drawing, drawing.bytes());
}

void RecordingObserver::verdict(int status) { send(RecordKind::Verdict, status); }

std::optional<int> replay(Record& record, RunObserver& observer) {
    RecordFields& fields = record.fields;
    switch (record.kind) {
    case RecordKind::StepStarted: {
        Step step;
        step.line = fields.number();
        const std::int64_t op = fields.number();
        // Checked as a 64-bit number before the cast, so that a large value cannot be narrowed
        // into a valid Op.
        if (op < 0 || op > static_cast<std::int64_t>(Op::ExpectDrawables)) {
            throw BadRecord("a step of no known command");
        }
        step.op = static_cast<Op>(op);
        // The texts are views into the record's bytes; an observer that keeps them past the
        // reader's next call must copy them.
        step.text = fields.text();
        step.frameName = fields.text();
        observer.stepStarted(step);
        break;
    }
    case RecordKind::StepEnded: observer.stepEnded(fields.text()); break;
    case RecordKind::StepStopped: observer.stepStopped(fields.text()); break;
    case RecordKind::RuleBroken: observer.ruleBroken(fields.text()); break;
    case RecordKind::ShutdownStarted: observer.shutdownStarted(); break;
    case RecordKind::PluginLoaded: {
        // Read into a variable first, because C++ does not fix the order in which call arguments
        // are evaluated and the two texts could swap.
        const std::string_view name = fields.text();
        observer.pluginLoaded(name, fields.text());
        break;
    }
    case RecordKind::Drawing: {
        const std::optional<sim::Drawing> drawing = sim::Drawing::read(fields.text());
        if (!drawing || !isCanvasSize(drawing->canvasSize())) {
            throw BadRecord("a frame no canvas could hold");
        }
        observer.frameDrawn(*drawing);
        break;
    }
    case RecordKind::Verdict: {
        const std::int64_t status = fields.number();
        // The statuses are those Host::run returns, 0 to 2.
        if (status < 0 || status > 2) throw BadRecord("a verdict no run gives");
        return static_cast<int>(status);
    }
    // RecordReader lets CheckScenario, CheckVerdict and ProbeVerdict through as known kinds; a run
    // does not write them, so they end here.
    default: throw BadRecord("a record no run writes");
    }
    return std::nullopt;
}

}  // namespace host
