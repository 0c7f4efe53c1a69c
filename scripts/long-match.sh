#!/usr/bin/env bash
# long-match.sh FRAMES: prints a scenario of one long match as a player sees
# it at 60 frames a second: the overlay on, the clock changing once in 60
# frames (from 5:00, or from as long as the match lasts, down to 0:00) and
# the boost once in 150, so that most frames repeat the one before, and five
# goals spread over the match. The browser check and the report's figures
# play it.
set -euo pipefail
frames=${1:?usage: long-match.sh FRAMES}
# Seconds on the clock at the start: enough for the whole match.
start=$(((frames + 59) / 60 > 300 ? (frames + 59) / 60 : 300))
cat <<START
cvar overlayplugin_enabled 1
load
ingame on
server local seconds $start
server local team 0 score 0 color 0.1 0.4 1.0 1
server local team 1 score 2 color 1.0 0.5 0.2 1
server local player 0
car boost 0.33
event "Function GameEvent_Soccar_TA.Active.StartRound"
START
awk -v frames="$frames" -v start="$start" 'BEGIN {
  score[0] = 0; score[1] = 2
  for (goal = 1; goal <= 5; ++goal) goalAt[int(frames * goal / 6)] = goal % 2 == 1 ? 0 : 1
  for (i = 0; i < frames; ++i) {
    if (i > 0 && i % 60 == 0) print "server local seconds " start - i / 60
    if (i > 0 && i % 150 == 0) printf "car boost %.2f\n", (i / 150 * 37 % 100) / 100
    if (i > 0 && i in goalAt) print "server local team " goalAt[i] " score " ++score[goalAt[i]]
    print "frame"
  }
}'
echo unload
