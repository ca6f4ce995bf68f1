#pragma once

#include <juce_graphics/juce_graphics.h>

/** A sheet of the top bar's IconButtons: one row per kind (the preset and Save
    text buttons, Undo, Redo, the built-in gear, a gear drawable from SVG, no
    icon), one column per state (normal, hovered, pressed, disabled), labelled,
    on the bar's background. */
juce::Image renderButtonSheet();
