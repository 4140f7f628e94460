#pragma once

#include <juce_core/juce_core.h>

// Replaces a file's contents without ever leaving it damaged: the bytes go to
// a new file in the same folder, which is flushed to the disk and checked for
// its size before it is renamed over the target. On any failure (a full disk,
// no permission, a path that is not a plain file) the target keeps its old
// contents and the result says why. juce::File::replaceWithData does not
// check the writes, so a full disk leaves an empty or cut file behind.
juce::Result replaceFileContents(const juce::File& target, const void* data, size_t size);
