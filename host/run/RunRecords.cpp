#include "RunRecords.h"

namespace host {

void RecordingObserver::traceLine(std::string_view line) { channel_.writeLine(line); }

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

void RecordingObserver::shutdownStarted() { send(RecordKind::ShutdownStarted); }

void RecordingObserver::pluginLoaded(std::string_view name, std::string_view version) {
    send(RecordKind::PluginLoaded, name, version);
}

void RecordingObserver::framePainted(int width, int height, std::string_view png) {
    send(RecordKind::Picture, width, height, png);
}

void RecordingObserver::verdict(int status) { send(RecordKind::Verdict, status); }

std::optional<int> replay(Record& record, RunObserver& observer) {
    RecordFields& fields = record.fields;
    switch (record.kind) {
    case RecordKind::StepStarted: {
        Step step;
        step.line = fields.number();
        const std::int64_t op = fields.number();
        if (op < 0 || op > static_cast<std::int64_t>(Op::ExpectDrawables)) {
            throw BadRecord("a step of no known command");
        }
        step.op = static_cast<Op>(op);
        step.text = fields.text();
        step.frameName = fields.text();
        observer.stepStarted(step);
        break;
    }
    case RecordKind::StepEnded: observer.stepEnded(fields.text()); break;
    case RecordKind::StepStopped: observer.stepStopped(fields.text()); break;
    case RecordKind::ShutdownStarted: observer.shutdownStarted(); break;
    case RecordKind::PluginLoaded: {
        const std::string_view name = fields.text();
        observer.pluginLoaded(name, fields.text());
        break;
    }
    case RecordKind::Picture: {
        const auto width = static_cast<int>(fields.number());
        const auto height = static_cast<int>(fields.number());
        observer.framePainted(width, height, fields.text());
        break;
    }
    case RecordKind::Verdict: return static_cast<int>(fields.number());
    default: throw BadRecord("a record no run writes");
    }
    return std::nullopt;
}

}  // namespace host
