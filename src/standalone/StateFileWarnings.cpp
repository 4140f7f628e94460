/*
 * Turns the outcome of loading or saving a state file into the text shown to the user, each
 * failure text ending with what was kept.
 */
#include "standalone/StateFileWarnings.h"

juce::String loadRefusalText(StateLoadResult result)
{
    const juce::String kept = "\n\nThe current state was kept.";
    switch (result)
    {
        case StateLoadResult::restored: return {};
        case StateLoadResult::notAState: return "The specified file is not a Tessivox state." + kept;
        case StateLoadResult::tooDeep:
            return "The specified file is not a Tessivox state: it is nested more than " + juce::String(maxStateDepth)
                   + " levels deep." + kept;
        case StateLoadResult::tooLarge:
            return "The specified file holds a state larger than Tessivox takes (at most "
                   + juce::String(maxCurveNodes) + " curve nodes)." + kept;
    }
    // Reached only by a value outside the listed cases. Without a default label, compilers can
    // warn when a new enumerator has no text.
    return {};
}

juce::String saveFailureText(const juce::Result& result)
{
    return "Couldn't write to the specified file! (" + result.getErrorMessage()
           + ")\n\nThe file was left as it was.";
}
