/*
 * Exercises a single pass over XML text that runs ahead of the real parser, accepting, refusing or
 * rewriting the text. Anything the pass could read differently from the parser is refused as
 * malformed, because its count of open elements would otherwise be wrong. Accepted text comes back
 * in a normalised form, and that result is what the last test compares.
 */
#include "params/XmlTextScreen.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The deepest nesting, the number of elements and the number of attributes, in that order; the
// cases sit right at or one past each of them.
constexpr XmlScreenLimits limits { 16, 100, 1000 };

XmlScreenResult screen(const std::string& text) { return screenXmlText(text.data(), text.size(), limits); }

std::string nested(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

TEST(XmlTextScreen, RefusesWhatThePassCannotFollowAndBoundsNestingAndSize)
{
    // The 50,000 levels also exceed 100 elements but give tooDeep, since the 17th opening tag is
    // met long before the 101st. The 1001 attributes have different names, so none can drop out as
    // a repeat. In "&#1</a>" the reference has no semicolon, and a parser that reads on to find
    // one could swallow the closing tag.
    const struct
    {
        const char* what;
        std::string text;
        XmlScreenVerdict verdict;
    } cases[] = {
        { "plain state", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <T v=\"1\"><P id='g' value=\"&lt;&#233;&#x41;\"/></T>",
          XmlScreenVerdict::accepted },
        { "pretty printed", "<?xml version=\"1.0\"?>\n\n<T>\n  <V name = \"x\">\n    <D a=\"1\"/>\n  </V>\n</T>\n",
          XmlScreenVerdict::accepted },
        { "text and entities in text", "<T>a &amp; b &GT; c</T>", XmlScreenVerdict::accepted },
        { "16 levels", nested(16), XmlScreenVerdict::accepted },
        { "17 levels", nested(17), XmlScreenVerdict::tooDeep },
        { "50,000 levels", nested(50000), XmlScreenVerdict::tooDeep },
        { "self-closing keeps the level", "<a>" + std::string(200, ' ') + "<b/><b/><b/></a>", XmlScreenVerdict::accepted },
        { "101 elements", "<a>" + [] { std::string s; for (int i = 0; i < 100; ++i) s += "<b/>"; return s; }() + "</a>",
          XmlScreenVerdict::tooLarge },
        { "1001 attributes", "<a" + [] { std::string s; for (int i = 0; i < 1001; ++i) s += " b" + std::to_string(i) + "=\"1\""; return s; }() + "/>",
          XmlScreenVerdict::tooLarge },
        // A closing tag the parser would not see as one must not hide a level.
        { "closer inside a value", "<a x=\"</a>\"><a><a></a></a></a>", XmlScreenVerdict::accepted },
        { "closer eaten by a number reference", "<a>&#1</a><a>&#1</a></a>", XmlScreenVerdict::malformed },
        { "unknown entity", "<a>&<b><b>;</a>", XmlScreenVerdict::malformed },
        { "entity without end", "<a x=\"&amp\"/>", XmlScreenVerdict::malformed },
        { "reference to zero", "<a x=\"&#0;\"/>", XmlScreenVerdict::malformed },
        { "reference beyond unicode", "<a x=\"&#x110000;\"/>", XmlScreenVerdict::malformed },
        { "comment", "<a><!-- x --></a>", XmlScreenVerdict::malformed },
        { "CDATA", "<a><![CDATA[<b>]]></a>", XmlScreenVerdict::malformed },
        { "processing instruction", "<a><?x?></a>", XmlScreenVerdict::malformed },
        { "DOCTYPE", "<!DOCTYPE a><a/>", XmlScreenVerdict::malformed },
        { "unquoted value", "<a x=1/>", XmlScreenVerdict::malformed },
        { "gap after <", "< a/>", XmlScreenVerdict::malformed },
        { "cut in a tag", "<a><b x=\"1\"", XmlScreenVerdict::malformed },
        { "cut in a closing tag", "<a></a", XmlScreenVerdict::malformed },
        { "element left open", "<a><b></b>", XmlScreenVerdict::malformed },
        { "text before the root", "x<a/>", XmlScreenVerdict::malformed },
        { "empty", "", XmlScreenVerdict::malformed },
        { "non-ASCII name", "<\xc3\xa9/>", XmlScreenVerdict::malformed },
    };
    for (const auto& c : cases)
        EXPECT_EQ(screen(c.text).verdict, c.verdict) << c.what;
}

TEST(XmlTextScreen, KeepsTheFirstOfRepeatedAttributesAndSaturatesLongExponents)
{
    const auto result = screen("<?xml version=\"1.0\"?> <a x=\"1\" y=\"2e123456\" x=\"3\"><b x='&#x31;e-0000123456789'/></a> trailing");
    ASSERT_EQ(result.verdict, XmlScreenVerdict::accepted);
    // The second x is dropped and the space before it stays. The exponent 123456 is cut to 9999.
    // The reference &#x31; is decoded to 1, so the exponent after it is recognised too; its
    // leading zeros go and its sign is kept. Text after the root element is left out.
    EXPECT_EQ(result.text, "<?xml version=\"1.0\"?> <a x=\"1\" y=\"2e9999\" ><b x='1e-9999'/></a>");
}
} // namespace
