// The demo's build plays scenarios and has no validator, and only a failed
// check's replay asks for the rules: a run that asks all the same is traced
// as one without a judge.

#include "RuleChecker.h"

namespace host {

std::unique_ptr<Judge> judgeByRules(Host& host, sim::Trace::Sink forward) {
    host.world.trace.setSink(std::move(forward));
    return nullptr;
}

}  // namespace host
