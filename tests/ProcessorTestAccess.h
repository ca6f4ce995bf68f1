#pragma once

#include "plugin/PluginProcessor.h"

/** What tests set on the processor that no caller of it may. */
struct ProcessorTestAccess
{
    /** As while an undo or redo runs: no transaction opens. */
    static void blockTransactions (ZeriZaRirodAudioProcessor& p) { p.undoRedoInProgress = true; }
};
