/*
 * Gives plugins typed views of the host's game objects, each kind of object with its own queries.
 * The null test and the team number come down from the common base, and one handle leads to the
 * next: a game event gives its teams and local player, a team its score and colours, a vehicle its
 * boost.
 */
#pragma once

#include <cstdint>

#include "api.h"
#include "structs.h"

// Game objects are cheap handles onto the host's actors: a handle is an
// address, and address 0 refers to nothing.
class SDK_API ActorWrapper {
public:
    // Explicit keeps a bare integer from turning into a handle unnoticed.
    explicit ActorWrapper(std::uintptr_t address = 0) : memory(address) {}

    bool IsNull() const;
    unsigned char GetTeamNum2() const;

protected:
    std::uintptr_t memory;
};

class SDK_API BoostWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;
    float GetCurrentBoostAmount() const;
};

class SDK_API VehicleWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;
    BoostWrapper GetBoostComponent() const;
};

class SDK_API CarWrapper : public VehicleWrapper {
public:
    using VehicleWrapper::VehicleWrapper;
};

class SDK_API PlayerControllerWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;
};

// Only declared, so an element type without a specialisation fails to compile when used.
template <class T>
class StructArrayWrapper;

template <>
class SDK_API StructArrayWrapper<LinearColor> {
public:
    explicit StructArrayWrapper(std::uintptr_t address = 0) : memory(address) {}
    // This type has no count or null test, so the caller must know that the index exists; the
    // overlay asks for entry 0 of a team it has found not null.
    LinearColor Get(int index) const;

private:
    std::uintptr_t memory;
};

class SDK_API TeamInfoWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;
    int GetScore() const;
};

class SDK_API TeamWrapper : public TeamInfoWrapper {
public:
    using TeamInfoWrapper::TeamInfoWrapper;
    StructArrayWrapper<LinearColor> GetCurrentColorList() const;
};

template <class T>
class ArrayWrapper;

template <>
class SDK_API ArrayWrapper<TeamWrapper> {
public:
    explicit ArrayWrapper(std::uintptr_t address = 0) : memory(address) {}
    bool IsNull() const;
    int Count() const;
    TeamWrapper Get(int index) const;

private:
    std::uintptr_t memory;
};

class SDK_API GameEventWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;
    PlayerControllerWrapper GetLocalPrimaryPlayer() const;
};

class SDK_API TeamGameEventWrapper : public GameEventWrapper {
public:
    using GameEventWrapper::GameEventWrapper;
    ArrayWrapper<TeamWrapper> GetTeams() const;
};

class SDK_API ServerWrapper : public TeamGameEventWrapper {
public:
    using TeamGameEventWrapper::TeamGameEventWrapper;
    int GetSecondsRemaining() const;
};
