#pragma once

#include <juce_graphics/juce_graphics.h>

// The font compiled into the program, with the Latin and Japanese letters of its texts.
juce::Typeface::Ptr createEmbeddedTypeface();

// Makes it the default look-and-feel's sans-serif typeface.
void installEmbeddedFont();
