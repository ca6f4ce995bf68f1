// When a control port's value is the host's word on a parameter, block by
// block, around the edits the editor sends the host.

#include "lv2/ControlPortFollower.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
/** One block: what the editor did before it, the port's value, the block's length. */
struct Step
{
    // Names the step in failure messages through SCOPED_TRACE.
    const char* what;
    float port;
    bool applied;
    // NaN means the editor wrote nothing before this block.
    float wrote = std::numeric_limits<float>::quiet_NaN(); // the editor's write before the block
    int gesture = -1;                                      // 1 grabbed, 0 released, -1 no change
    uint32_t samples = 100;
};

// Applies each step's gesture change, then its editor write, then checks shouldApply for the
// block, always in that order.
void play (const std::vector<Step>& steps)
{
    ControlPortFollower follower;
    // The hold of 1000 samples is what the hold test's block lengths are measured against.
    follower.setHoldSamples (1000);

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        if (s.gesture >= 0)
            follower.setGesture (s.gesture == 1);
        if (! std::isnan (s.wrote))
            follower.editorWrote (s.wrote);
        EXPECT_EQ (follower.shouldApply (s.port, s.samples), s.applied);
    }
}
} // namespace

// NaN and infinity are never applied, and a return to 61 after them is not a change from the last
// applied value, so it is not applied either.
TEST (ControlPortFollower, HostValuesApplyOnceEachWhenTheyChange)
{
    play ({
        { "the first block takes whatever the port holds", 50.0f, true },
        { "unchanged", 50.0f, false },
        { "automation moves it", 60.0f, true },
        { "and again", 61.0f, true },
        { "a value no host means", std::numeric_limits<float>::quiet_NaN(), false },
        { "infinity", std::numeric_limits<float>::infinity(), false },
        { "back to a number it had", 61.0f, false },
    });
}

// Once the editor has written 70, port values are ignored, the older 60 included, until the port
// shows 70; only the change after that applies.
TEST (ControlPortFollower, AnEditIsNotUndoneByTheHostCatchingUp)
{
    play ({
        { "start", 50.0f, true },
        { "the editor writes 70; the port still shows 50", 50.0f, false, 70.0f },
        { "an older value on its way", 60.0f, false },
        { "the host has caught up", 70.0f, false },
        { "from then on the port is the host's word", 30.0f, true },
    });
}

// The blocks since the write add up to 600, then 900, then 1100 samples against the 1000-sample
// hold, so only the third block applies the port's 50.
TEST (ControlPortFollower, AnEditTheHostDoesNotTakeGivesWayAfterTheHold)
{
    play ({
        { "start", 50.0f, true },
        { "the editor writes 70; automation keeps the port at 50", 50.0f, false, 70.0f, -1, 600 },
        { "still within the hold", 50.0f, false, std::numeric_limits<float>::quiet_NaN(), -1, 300 },
        { "the hold is over: the port's 50 applies again", 50.0f, true, std::numeric_limits<float>::quiet_NaN(), -1, 200 },
        { "and only once", 50.0f, false },
    });
}

// While the control is held, no port value applies, even after 10000 samples. After the release
// the last write, 60, waits for the port to show it, and only the host's later 20 applies.
TEST (ControlPortFollower, NothingAppliesWhileTheUserHoldsTheControl)
{
    play ({
        { "start", 50.0f, true },
        { "grabbed", 40.0f, false, 55.0f, 1, 5000 },
        { "long past any hold, still held", 41.0f, false, 60.0f, -1, 5000 },
        { "released: the last write is held for the host", 41.0f, false, std::numeric_limits<float>::quiet_NaN(), 0 },
        { "the host shows it", 60.0f, false },
        { "the host's own change", 20.0f, true },
    });
}
