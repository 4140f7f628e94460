#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A left click on a window that the X library has already read off the
// display connection, as drawing a frame leaves such input: sent through the
// server, then pulled into the library's queue by a round trip, so the socket
// holds nothing more. Returns whether the click now waits in the queue.
bool queueClickAt(juce::Component& window, juce::Point<int> where);
