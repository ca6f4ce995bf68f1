/*
 * Replays scripted sequences of user, editor and host actions against the processor's undo
 * history, then checks the history, the preset display name and parameter values that result. Op
 * records one action and run dispatches it either to the processor or to the harness. The table
 * test replays each case on a fresh harness. The other tests check several things: that a step
 * carries the preset record and the window size, that recording a step leaves the signal path
 * alone, that an action applies its stored after-state, and how the history is capped by step
 * count and by the size of the state.
 */
#include "ProcessorHarness.h"
#include "ProcessorTestAccess.h"
#include "StateDocuments.h"
#include "presets/FullStateUndoAction.h"

#include <gtest/gtest.h>

namespace
{
/** One thing a user, the editor or the host does to the processor. */
struct Op
{
    // blockTransactions is what duringUndoRedo() produces. It puts the processor, through the
    // test-access hook, into the condition its last table case expects to suppress transactions.
    enum Kind
    {
        begin,
        commit,
        set,
        undo,
        redo,
        hostRestore,
        blockTransactions
    } kind;
    juce::String name {};
    Param param = Param::amount;
    float value = 0.0f;
};

// Aggregate initialisation fills kind and name in order, so param and value keep their defaults.
// set below leaves name empty instead.
Op begin (const char* name) { return { Op::begin, name }; }
Op commit() { return { Op::commit }; }
Op set (Param p, float v) { return { Op::set, {}, p, v }; }
Op undo() { return { Op::undo }; }
Op redo() { return { Op::redo }; }
Op hostRestore() { return { Op::hostRestore }; }
Op duringUndoRedo() { return { Op::blockTransactions }; }

void run (ProcessorHarness& h, const Op& op)
{
    auto& p = *h.processor;

    switch (op.kind)
    {
        case Op::begin: p.beginUndoTransaction (op.name); break;
        case Op::commit: p.commitUndoTransactionIfNeeded(); break;
        case Op::set: h.set (op.param, op.value); break;
        case Op::undo: p.performUndo(); break;
        case Op::redo: p.performRedo(); break;
        case Op::blockTransactions: ProcessorTestAccess::blockTransactions (p); break;
        // Simulates a host restoring a session by building a second processor, serialising it, and
        // loading those bytes here. The cases expect the defaults (amount 50, threshold -30) and
        // the display name "From Host" afterwards.
        case Op::hostRestore:
        {
            // Default-constructed, so every parameter it serialises is at its default.
            ZeriZaRirodAudioProcessor source;
            source.setCurrentPresetInfo ("From Host", true, false);
            juce::MemoryBlock mb;
            source.getStateInformation (mb);
            p.setStateInformation (mb.getData(), (int) mb.getSize());
            break;
        }
    }
}
} // namespace

TEST (Undo, TransactionStateMachine)
{
    struct Case
    {
        const char* name;
        std::vector<Op> ops;
        // Expected number of recorded steps. canUndo is checked against steps > 0 rather than
        // stored separately.
        int steps;
        bool canRedo;
        const char* undoName;
        // Expected preset display name. A trailing " *" is the mark the cases expect after any
        // change, whether it was recorded or not.
        const char* display;
        // Where nothing survives, these read 50 and -30, the defaults.
        float amount, threshold;
    };
    // Worked case "undo drops an open transaction": the second begin and the set to 80 are still
    // pending when undo runs. Undo therefore returns amount to 50 and leaves one redo step, and
    // the final commit finds no open transaction, so 0 steps remain.
    const Case cases[] = {
        { "begin, no change, commit", { begin ("Edit Vell"), commit() }, 0, false, "", "Presets", 50, -30 },
        { "commit without begin", { set (Param::amount, 60), commit() }, 0, false, "", "Presets *", 60, -30 },
        { "one drag", { begin ("Edit Vell"), set (Param::amount, 60), commit() },
          1, false, "Edit Vell", "Presets *", 60, -30 },
        { "nested begin keeps the first name",
          { begin ("Edit Vell"), begin ("Toggle Power"), set (Param::amount, 60), commit(), commit() },
          1, false, "Edit Vell", "Presets *", 60, -30 },
        { "undo restores values and the mark",
          { begin ("Edit Vell"), set (Param::amount, 60), commit(), undo() }, 0, true, "", "Presets", 50, -30 },
        { "redo brings the edit and its mark back",
          { begin ("Edit Vell"), set (Param::amount, 60), commit(), undo(), redo() },
          1, false, "Edit Vell", "Presets *", 60, -30 },
        { "a new step discards redo",
          { begin ("Edit Vell"), set (Param::amount, 60), commit(), undo(), begin ("Edit Vell Value"),
            set (Param::amount, 70), commit() },
          1, false, "Edit Vell Value", "Presets *", 70, -30 },
        { "undo drops an open transaction",
          { begin ("Edit Vell"), set (Param::amount, 60), commit(), begin ("Edit Vell"), set (Param::amount, 80),
            undo(), commit() },
          0, true, "", "Presets", 50, -30 },
        { "automation marks but records nothing", { set (Param::threshold, -40) }, 0, false, "", "Presets *", 50, -40 },
        { "undo also reverts later automation",
          { begin ("Edit Vell"), set (Param::amount, 60), commit(), set (Param::threshold, -40), undo() },
          0, true, "", "Presets", 50, -30 },
        { "undo and redo with nothing to do", { undo(), redo() }, 0, false, "", "Presets", 50, -30 },
        { "host restore clears history and the open transaction",
          { begin ("Edit Vell"), set (Param::amount, 60), commit(), begin ("Edit Vell"), set (Param::amount, 70),
            hostRestore(), commit() },
          0, false, "", "From Host", 50, -30 },
        { "no transaction while an undo or redo runs",
          { duringUndoRedo(), begin ("Edit Vell"), set (Param::amount, 60), commit() },
          0, false, "", "Presets *", 60, -30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new harness per case, so no history, mark or open transaction leaks from one case into
        // the next.
        ProcessorHarness h;

        for (const auto& op : c.ops)
            run (h, op);

        const auto& p = *h.processor;
        EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), c.steps);
        EXPECT_EQ (p.canUndo(), c.steps > 0);
        EXPECT_EQ (p.canRedo(), c.canRedo);
        // The name of the step undo would revert next. It is empty when there is none.
        EXPECT_EQ (p.undoManager.getUndoDescription(), c.undoName);
        EXPECT_EQ (p.getCurrentPresetDisplayName(), c.display);
        EXPECT_FLOAT_EQ (h.get (Param::amount), c.amount);
        EXPECT_FLOAT_EQ (h.get (Param::threshold), c.threshold);
    }
}

TEST (Undo, StepsCarryThePresetRecordAndWindowSize)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    p.setCurrentPresetInfo ("Mine", true, false);

    p.beginUndoTransaction ("Edit Vell");
    h.set (Param::focus, 80);
    p.savedWindowWidth = 1200;
    p.savedWindowSizeSet = true;
    p.setCurrentPresetInfo ("Other", false, true);
    p.commitUndoTransactionIfNeeded();

    p.performUndo();
    EXPECT_EQ (p.getCurrentPresetDisplayName(), "Mine");
    EXPECT_TRUE (p.isCurrentPresetUser());
    EXPECT_FALSE (p.savedWindowSizeSet);
    // 50 is focus's default, captured when the step began.
    EXPECT_FLOAT_EQ (h.get (Param::focus), 50);

    p.performRedo();
    EXPECT_EQ (p.getCurrentPresetDisplayName(), "Other *");
    EXPECT_FALSE (p.isCurrentPresetUser());
    EXPECT_TRUE (p.savedWindowSizeSet);
    EXPECT_FLOAT_EQ (p.savedWindowWidth, 1200);
    EXPECT_FLOAT_EQ (h.get (Param::focus), 80);
}

TEST (Undo, RecordingAStepLeavesTheSignalPathAlone)
{
    // The change has already happened when a step is recorded; restoring it again
    // would reset the signal path and fade the effect in at every knob release.
    ProcessorHarness h;
    auto& p = *h.processor;
    // A nonzero value that resetting the signal path would clear. Reading 4 after the commit shows
    // that recording did not restore state.
    p.gainReductionDb = 4.0f;

    p.beginUndoTransaction ("Edit Vell");
    h.set (Param::range, 20);
    p.commitUndoTransactionIfNeeded();

    ASSERT_TRUE (p.canUndo());
    EXPECT_EQ (p.gainReductionDb.load(), 4.0f);
}

// The action is built with mix at its default (before) and 30 (after), while the live value has
// moved on to 90. Performing it applies after, giving 30 rather than keeping 90. Undo then applies
// before, where mix reads 100.
TEST (Undo, ActionRestoresAfterWhenTheStateHasMovedOn)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    const auto before = p.createFullState();
    h.set (Param::mix, 30);
    const auto after = p.createFullState();
    h.set (Param::mix, 90);

    p.undoManager.perform (new FullStateUndoAction (p, before, after), "Edit Vell");
    EXPECT_FLOAT_EQ (h.get (Param::mix), 30);

    p.performUndo();
    EXPECT_FLOAT_EQ (h.get (Param::mix), 100);
}

// With a cap of 30000 steps, the 30001st commit pushes out "Edit Vell 0". Descriptions run newest
// first, so index 0 is step 30000 and the last is step 1. Alternating 10 and 20, both unlike the
// default 50, makes every commit a real change.
TEST (Undo, OldestStepIsDroppedBeyondTheLimit)
{
    ProcessorHarness h;
    auto& p = *h.processor;

    for (int i = 0; i < 30001; ++i)
    {
        p.beginUndoTransaction ("Edit Vell " + juce::String (i));
        h.set (Param::amount, (float) (i % 2 == 0 ? 10 : 20));
        p.commitUndoTransactionIfNeeded();
    }

    const auto names = p.undoManager.getUndoDescriptions();
    EXPECT_EQ (names.size(), 30000);
    EXPECT_EQ (names[0], "Edit Vell 30000");
    EXPECT_EQ (names[names.size() - 1], "Edit Vell 1");
    EXPECT_TRUE (p.canUndo());
}

TEST (Undo, HistoryOfALargeStateHoldsFewerSteps)
{
    // Every step holds two copies of a state that another version filled to
    // the bounds: a full history of them would take gigabytes.
    using statedocs::Form;
    ProcessorHarness h;
    auto& p = *h.processor;
    // Builds the largest state document the blob form accepts and loads it. The assertion below
    // confirms that the load took effect.
    const auto blob = statedocs::blobOf (statedocs::textOf (*statedocs::largestAccepted (Form::blob), Form::blob));
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_GT (p.createFullState().getNumChildren(), 1000);

    constexpr int edits = 120; // about 110 of these steps fill the history
    for (int i = 0; i < edits; ++i)
    {
        p.beginUndoTransaction ("Edit Vell " + juce::String (i));
        h.set (Param::amount, (float) (i % 2 == 0 ? 10 : 20));
        p.commitUndoTransactionIfNeeded();
    }

    const auto names = p.undoManager.getUndoDescriptions();
    EXPECT_LT (names.size(), edits);
    EXPECT_GE (names.size(), 30); // the framework never keeps fewer
    EXPECT_EQ (names[0], "Edit Vell " + juce::String (edits - 1));

    // The newest step, i = 119 (odd), set amount to 20. Undo returns it to 10, the value step 118
    // left.
    p.performUndo();
    EXPECT_FLOAT_EQ (h.get (Param::amount), 10);
}
