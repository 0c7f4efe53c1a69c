#include "Korvane.h"

#include <cstdint>

#include "Layout.h"

using namespace overlay;

namespace {

void setColor(CanvasWrapper& canvas, Rgba8 color) {
    canvas.SetColor(static_cast<char>(color.red), static_cast<char>(color.green),
                    static_cast<char>(color.blue), static_cast<char>(color.opacity));
}

void fillBox(CanvasWrapper& canvas, Vector2 position, Rgba8 color, Vector2 size) {
    canvas.SetPosition(position);
    setColor(canvas, color);
    canvas.FillBox(size);
}

// The first team whose number equals (or differs from) the local player's;
// a null local server in a game falls through to the online game. Each side
// is compiled on its own, its test fixed.
template <bool sameTeamAsPlayer>
TeamWrapper findTeam(const GameWrapper& game) {
    ServerWrapper localServer = game.GetGameEventAsServer();
    ServerWrapper onlineGame = game.GetOnlineGame();
    const ServerWrapper* event = nullptr;
    if (game.IsInGame() && !localServer.IsNull()) {
        event = &localServer;
    } else if (game.IsInOnlineGame() && !onlineGame.IsNull()) {
        event = &onlineGame;
    } else {
        return TeamWrapper(0);
    }
    ArrayWrapper<TeamWrapper> teams = event->GetTeams();
    PlayerControllerWrapper player = event->GetLocalPrimaryPlayer();
    if (teams.IsNull() || player.IsNull()) return TeamWrapper(0);
    const int count = teams.Count();
    for (int i = 0; i < count; ++i) {
        TeamWrapper team = teams.Get(i);
        const unsigned char teamNumber = team.GetTeamNum2();
        const unsigned char playerNumber = player.GetTeamNum2();
        if ((teamNumber == playerNumber) == sameTeamAsPlayer) return team;
    }
    return TeamWrapper(0);
}

// A team's score is looked up once to measure and once more to draw. An
// empty team still gets its box, but no text, and its text fields keep their
// last values. With the lookup as a template argument each box is compiled
// into render with its own lookup called directly.
template <TeamWrapper (Korvane::*lookup)()>
void drawScoreBox(Korvane& plugin, CanvasWrapper& canvas, Vector2 boxPos, Vector2 boxSize,
                  LinearColor fill, Vector2F& textSize, Vector2& textPos) {
    const float scale = static_cast<float>(boxSize.X / 16);
    bool hasText = false;
    {
        TeamWrapper team = (plugin.*lookup)();
        if (!team.IsNull()) {
            textSize = canvas.GetStringSize(decimal(team.GetScore()), scale, scale);
            textPos = centredOn({boxPos.X + boxSize.X / 2, boxSize.Y / 2}, textSize);
            hasText = true;
        }
    }
    fillBox(canvas, boxPos, {colorByte(fill.R), colorByte(fill.G), colorByte(fill.B), scoreOpacity},
            boxSize);
    if (hasText) {
        canvas.SetPosition(textPos);
        setColor(canvas, scoreTextColor);
    }
    TeamWrapper team = (plugin.*lookup)();
    if (!team.IsNull() && hasText) canvas.DrawString(decimal(team.GetScore()), scale, scale);
}

}  // namespace

int Korvane::secondsRemaining() {
    ServerWrapper localServer = gameWrapper->GetGameEventAsServer();
    ServerWrapper onlineGame = gameWrapper->GetOnlineGame();
    // In a game the local server alone decides, even when it is null.
    if (gameWrapper->IsInGame())
        return localServer.IsNull() ? -1 : localServer.GetSecondsRemaining();
    if (gameWrapper->IsInOnlineGame())
        return onlineGame.IsNull() ? -1 : onlineGame.GetSecondsRemaining();
    return -1;
}

TeamWrapper Korvane::ownTeam() { return findTeam<true>(*gameWrapper); }

TeamWrapper Korvane::opposingTeam() { return findTeam<false>(*gameWrapper); }

void Korvane::sampleGameState() {
    if (!*enabled) return;

    CarWrapper car = gameWrapper->GetLocalCar();
    if (car.IsNull()) {
        boostPercent = -1;
    } else {
        BoostWrapper boost = car.GetBoostComponent();
        boostPercent = boost.IsNull() ? -1 : truncToInt(boost.GetCurrentBoostAmount() * 100.0f);
    }

    formatClock(secondsRemaining(), clockText);

    TeamWrapper own = ownTeam();
    ownTeamColor = own.IsNull() ? noTeamColor : own.GetCurrentColorList().Get(0);
    TeamWrapper opposing = opposingTeam();
    opposingTeamColor = opposing.IsNull() ? noTeamColor : opposing.GetCurrentColorList().Get(0);
}

void Korvane::render(CanvasWrapper canvas) {
    if (!*enabled) return;
    if (!gameWrapper->IsInOnlineGame() && !gameWrapper->IsInGame()) return;

    sampleGameState();
    canvasSize = canvas.GetSize();
    const int width = canvasSize.X;
    const int height = canvasSize.Y;

    // Boost box, bottom right; every length comes from the width. Its text is
    // centred from the canvas edges with a 3% inset, not from the box.
    const int side = percentOf(width, 11.97f);
    const int margin = percentOf(width, 2.6f);
    boostBoxSize = {side, side};
    boostBoxPos = {width - margin - side, wrapToInt(std::int64_t{height} - margin - side)};
    // Whole text scales, from the integer quotient: side / 24.0f would be 9.54 at 1920 wide.
    const float boostScale = static_cast<float>(side / 24);
    // Texts are made for each call, as each call takes its own copy anyway.
    boostTextSize = canvas.GetStringSize(decimal(boostPercent), boostScale, boostScale);
    const int inset = boostTextInset(width);
    boostTextPos =
        centredOn({width - side / 2 - inset, wrapToInt(std::int64_t{height} - side / 2 - inset)},
                  boostTextSize);
    const BoostBand band = boostBand(boostPercent);
    fillBox(canvas, boostBoxPos, band.fill, boostBoxSize);
    canvas.SetPosition(boostTextPos);
    setColor(canvas, band.text);
    canvas.DrawString(decimal(boostPercent), boostScale, boostScale);

    // Clock box, top centre; the only size taken from the height. Halves are
    // taken separately: (width - clock width) / 2 is a pixel further left when
    // an odd clock width sits on an even canvas (199 of 1366).
    clockBoxSize = {percentOf(width, 14.58f), percentOf(height, 8.33f)};
    clockBoxPos = {width / 2 - clockBoxSize.X / 2, 0};
    const float clockScale = static_cast<float>(clockBoxSize.X / 40);
    clockTextSize = canvas.GetStringSize(clockText, clockScale, clockScale);
    clockTextPos = centredOn({width / 2, clockBoxSize.Y / 2}, clockTextSize);
    fillBox(canvas, clockBoxPos, clockFill, clockBoxSize);
    canvas.SetPosition(clockTextPos);
    setColor(canvas, clockTextColor);
    canvas.DrawString(clockText, clockScale, clockScale);

    // Score boxes either side of the clock, one unbroken band.
    scoreBoxSize = {scoreBoxWidth(width), clockBoxSize.Y};
    ownScoreBoxPos = {clockBoxPos.X - scoreBoxSize.X, 0};
    drawScoreBox<&Korvane::ownTeam>(*this, canvas, ownScoreBoxPos, scoreBoxSize, ownTeamColor,
                                    ownScoreTextSize, ownScoreTextPos);
    opposingScoreBoxPos = {clockBoxPos.X + clockBoxSize.X, 0};
    drawScoreBox<&Korvane::opposingTeam>(*this, canvas, opposingScoreBoxPos, scoreBoxSize,
                                         opposingTeamColor, opposingScoreTextSize,
                                         opposingScoreTextPos);
}
