/*
 * Looks up the characters of the program's Japanese messages in the embedded typeface and fails
 * for each one, spaces aside, that has no glyph.
 */
#include "standalone/EmbeddedFont.h"

#include <gtest/gtest.h>

TEST(EmbeddedFont, HoldsTheJapaneseTextsOfTheProgram)
{
    auto typeface = createEmbeddedTypeface();
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(typeface->getName(), "Noto Sans CJK JP");

    const juce::String texts[] = {
        juce::String::fromUTF8(u8"ミュート状態です。解除するには Mute audio input チェックを外してください。"),
        juce::String::fromUTF8(u8"処理が追いついていないためノイズが発生する場合があります。"),
        juce::String::fromUTF8(u8"Option -> SampleRate を下げるか Option -> BufferSize を上げるか "),
        juce::String::fromUTF8(u8"Config -> Quality を下げてみてください。"),
    };
    for (const auto& text : texts)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions(text, glyphs, offsets);
        // One glyph per character is needed for the loop below, which uses the same index for the
        // glyph and for the character it came from.
        ASSERT_EQ(glyphs.size(), text.length());
        for (int i = 0; i < glyphs.size(); ++i)
        {
            if (text[i] != ' ')
            {
                // Glyph 0 is the missing-glyph shape in OpenType fonts, so only a higher index
                // shows that the font has the character.
                EXPECT_GT(glyphs[i], 0) << "no glyph for U+" << juce::String::toHexString((int) text[i]);
            }
        }
    }
}
