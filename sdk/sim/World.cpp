/*
 * Holds the process's single world and runs the callbacks installed in it. The constructor
 * publishes the world through a file-level pointer that current() dereferences, so a World must be
 * alive before and during any use of current(). Console writes end in setCvar(), while fireEvent()
 * and drawFrame() walk their lists by index, because a callback may change the list it is called
 * from.
 */
#include "World.h"

#include <cassert>
#include <climits>
#include <utility>

namespace sim {

namespace {
World* currentWorld = nullptr;
}

// Text without leading digits gives 0, and anything after the digits is ignored: " -12ab" gives
// -12.
int leadingInt(std::string_view text) {
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at each digit keeps the multiplication from overflowing. The cap is one past
        // INT_MAX because that is the magnitude of INT_MIN, so "-2147483648" survives negation.
        if (value > 1LL + INT_MAX) value = 1LL + INT_MAX;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

World::World() {
    assert(currentWorld == nullptr && "one world a process");
    currentWorld = this;
    enterHostThread();
    registerCvar(hudVariable, "0");
}

World::~World() { currentWorld = nullptr; }

World& World::current() {
    assert(currentWorld != nullptr);
    return *currentWorld;
}

CVar* World::findCvar(std::string_view name) {
    return const_cast<CVar*>(std::as_const(*this).findCvar(name));
}

const CVar* World::findCvar(std::string_view name) const {
    auto it = cvars.find(name);
    return it == cvars.end() ? nullptr : &it->second;
}

// A text saved before registration wins over the default, as does the current text when a name is
// registered again.
CVar& World::registerCvar(std::string_view name, std::string_view defaultText) {
    auto [it, created] = cvars.try_emplace(std::string(name));
    CVar& cvar = it->second;
    if (created) {
        cvar.name = name;
        cvar.text = defaultText;
    }
    cvar.registered = true;
    return cvar;
}

void World::setCvar(std::string_view name, std::string text) {
    if (CVar* cvar = findCvar(name)) {
        setCvar(*cvar, std::move(text));
        return;
    }
    CVar& saved = cvars[std::string(name)];
    saved.name = name;
    saved.text = std::move(text);
}

void World::setCvar(CVar& cvar, std::string text) {
    std::string previous = std::exchange(cvar.text, std::move(text));
    // Flags follow the leading integer, so "0.5" and "on" both read as false.
    bool value = leadingInt(cvar.text) != 0;
    for (auto& flag : cvar.boundFlags) *flag = value;
    // By index, on a copy: a callback may add or remove callbacks.
    for (std::size_t i = 0; i < cvar.changeCallbacks.size(); ++i) {
        auto callback = cvar.changeCallbacks[i];
        callback(previous, CVarWrapper(reinterpret_cast<std::uintptr_t>(&cvar)));
    }
}

void World::fireEvent(const std::string& eventName) {
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        if (hooks[i].eventName != eventName) continue;
        auto callback = hooks[i].callback;
        callback(eventName);
    }
}

void World::drawFrame(Drawing* drawing) {
    // One canvas serves the whole frame, so state changed by one drawable carries over to the
    // next. It dies on return, and wrappers of it with it.
    Canvas canvas{canvasSize, {}, {255, 255, 255, 255}, drawing};
    for (std::size_t i = 0; i < drawables.size(); ++i) {
        const auto drawable = drawables[i];
        (*drawable)(CanvasWrapper(reinterpret_cast<std::uintptr_t>(&canvas)));
    }
}

// Entries keep their text and registered mark; only the callbacks and flag bindings go.
void World::removePluginCallbacks() {
    hooks.clear();
    drawables.clear();
    for (auto& [name, cvar] : cvars) {
        cvar.boundFlags.clear();
        cvar.changeCallbacks.clear();
    }
}

}  // namespace sim
