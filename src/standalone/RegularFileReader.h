#pragma once

#include <juce_core/juce_core.h>

// State files are read only when they are plain files: opening a FIFO blocks
// until a writer comes, a device reads forever or not at all, and neither
// holds a state.

// Whether the file exists and is a regular file (links followed), checked
// without opening it.
bool isRegularFile(const juce::File& file);

// Whether the file is a folder. juce::File::isDirectory tests a mode bit that
// sockets share, so it takes a socket for a folder.
bool isFolder(const juce::File& file);

// Reads the whole of a regular file of at most maxBytes into data. Fails on
// anything else, and when the file shrinks or grows while it is read.
bool readWholeRegularFile(const juce::File& file, juce::MemoryBlock& data, juce::int64 maxBytes);
