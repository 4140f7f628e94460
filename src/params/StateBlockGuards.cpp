/*
 * Decides whether a stored block's text may go to the XML parser, and extracts that text. The
 * checks run from cheap to detailed: header and length, then UTF-8, then the structural limits of
 * screenXmlText, then the ban on markup the program doesn't write. Each stage relies on the one
 * before, so their order matters. No state is kept between calls.
 */
#include "params/StateBlockGuards.h"

#include "params/XmlTextScreen.h"

#include <algorithm>
#include <cstring>

bool isValidUtf8(const char* bytes, size_t count)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < count)
    {
        const unsigned lead = p[i];
        size_t extra = 0;
        unsigned value = 0;
        unsigned minimum = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // Leads c0 and c1 could only start overlong forms, f5 and above would pass U+10FFFF, and
        // 80 to bf are continuation bytes; all of them end in the final else.
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1, value = lead & 0x1fu, minimum = 0x80;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2, value = lead & 0x0fu, minimum = 0x800;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3, value = lead & 0x07u, minimum = 0x10000;
        else
            return false;
        if (count - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = p[i + k];
            if ((next & 0xc0u) != 0x80u)
                return false;
            value = (value << 6) | (next & 0x3fu);
        }
        // This catches what the lead byte alone can't show: e0 80 80 decodes to 0, below 0x800; ed
        // a0 80 gives the surrogate 0xd800; f4 90 80 80 gives 0x110000.
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

StateLoadResult screenStateBlock(const void* data, int sizeInBytes, juce::String& text)
{
    // The framework's reader checks the same header.
    if (data == nullptr || sizeInBytes <= 8)
        return StateLoadResult::notAState;
    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != 0x21324356)
        return StateLoadResult::notAState;
    const auto length = static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0)
        return StateLoadResult::notAState;

    const auto* start = bytes + 8;
    const auto available = static_cast<size_t>(std::min(sizeInBytes - 8, static_cast<int>(length)));
    // Without a zero byte the text runs to the end of the available bytes, so a terminator isn't
    // required.
    const auto* end = static_cast<const char*>(std::memchr(start, 0, available));
    const auto count = end != nullptr ? static_cast<size_t>(end - start) : available;
    if (! isValidUtf8(start, count))
        return StateLoadResult::notAState;

    const auto screened = screenXmlText(start, count, { maxStateDepth, maxStateElements, maxStateAttributes });
    switch (screened.verdict)
    {
        case XmlScreenVerdict::accepted: break;
        case XmlScreenVerdict::tooDeep: return StateLoadResult::tooDeep;
        case XmlScreenVerdict::tooLarge: return StateLoadResult::tooLarge;
        case XmlScreenVerdict::malformed: return StateLoadResult::notAState;
    }
    // The text comes from the screen's result and not from the raw bytes, so the last check sees
    // exactly what the parser would get.
    text = juce::String::fromUTF8(screened.text.data(), static_cast<int>(screened.text.size()));
    return isPlainStateXml(text) ? StateLoadResult::restored : StateLoadResult::notAState;
}

// The screened text is discarded here; a caller that goes on to parse gets it from
// screenStateBlock.
bool isParsableStateBlock(const void* data, int sizeInBytes)
{
    juce::String text;
    return screenStateBlock(data, sizeInBytes, text) == StateLoadResult::restored;
}

bool isPlainStateXml(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (juce::CharacterFunctions::compareUpTo(p, juce::CharPointer_ASCII("<?xml"), 5) == 0)
    {
        const auto headerEnd = juce::CharacterFunctions::find(p, juce::CharPointer_ASCII("?>"));
        if (headerEnd.isEmpty())
            return false;
        p = headerEnd + 2;
    }
    // Looking one character ahead is within bounds even at the last character, where p[1] is the
    // terminating zero.
    for (; ! p.isEmpty(); ++p)
        if (*p == '<' && (p[1] == '?' || p[1] == '!'))
            return false;
    return true;
}
