#pragma once

// The run at a glance: a strip of pictures chosen across the whole run,
// whatever its length, within a fixed number. It holds the first and the
// last picture, the frames a reader must see (each change of score, each
// named frame, the frame before each failed expect, the last before a
// stop), and pictures spread evenly over the rest, in the order of the run.
//
// The run's length is not known while it goes on, and the strip keeps no
// more than it may show: the frames are cut into stretches of 2^k, each
// showing the first frame in it whose picture differs from the frame
// before; when the stretches fill their share, k grows by one and each two
// neighbours keep the earlier's frame. Frames a reader must see past their
// share are thinned the same way. What the frames a reader must see leave of
// the strip goes to the stretches, every other one left out until they fit.
// Each card shows the HUD where a reader looks: the top band and the boost
// box, cut out of the full picture, beside the frame made small.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Pictures.h"
#include "Shown.h"

namespace host {

class Strip {
public:
    // The most cards it shows; the most of them spread evenly, and the most
    // of a reader must see beside the first, the last and the stop.
    static constexpr std::size_t cards = 24;
    static constexpr std::size_t evenCards = 16;
    static constexpr std::size_t markedCards = cards - 3;

    struct Card {
        std::int64_t line = 0;    // of the frame
        std::int64_t anchor = 0;  // of the entry that shows it
        Pictures::Picture picture;
        Vector2 canvas{0, 0};
        Area topBand;
        Area boostBox;
        ShownValues values;
        std::string name;  // the frame's file name, if it has one
        std::string why;   // why a reader must see it; empty for an even pick
    };

    // Whether frame number FRAME (from 0, counting frames that drew), whose
    // picture differs from the frame before when NEWLOOK, is the first such
    // frame of its stretch: the strip shows it, so its picture must be kept.
    bool wantsEven(std::int64_t frame, bool newLook);
    // Keeps the frame wantsEven wanted.
    void keepEven(std::int64_t frame, Card card);
    void keepFirst(Card card);
    // The next frame a reader must see: its number among them when the
    // strip keeps it, so that its picture must be kept, or none.
    std::optional<std::int64_t> nextMarked();
    // Keeps the frame nextMarked numbered.
    void keepMarked(std::int64_t number, Card card);
    void keepStop(Card card);
    void keepLast(Card card);
    bool hasStop() const { return stop_.has_value(); }

    // The strip's markup, or an empty text when it holds no picture.
    std::string html() const;

private:
    std::vector<std::optional<Card>> even_ = std::vector<std::optional<Card>>(evenCards);
    int evenShift_ = 0;
    std::vector<std::pair<std::int64_t, Card>> marked_;  // by their number among the marked
    std::int64_t markedSeen_ = 0;
    int markedShift_ = 0;
    std::optional<Card> first_;
    std::optional<Card> stop_;
    std::optional<Card> last_;
};

}  // namespace host
