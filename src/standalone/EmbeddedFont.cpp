/*
 * Builds a typeface from the font data compiled into the program and makes it the default
 * sans-serif, so text drawn with that default needs no installed font.
 */
#include "standalone/EmbeddedFont.h"

#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::Typeface::Ptr createEmbeddedTypeface()
{
    return juce::Typeface::createSystemTypefaceFor(TessivoxBinary::NotoSansCJKjpTessivox_otf,
                                                   static_cast<size_t>(TessivoxBinary::NotoSansCJKjpTessivox_otfSize));
}

void installEmbeddedFont()
{
    // The framework clears its typeface cache when the default changes.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface(createEmbeddedTypeface());
}
