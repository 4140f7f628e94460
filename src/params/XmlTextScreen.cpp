/*
 * Walks the text once from left to right and copies what it accepts into an output string, so the
 * result is a rewritten text and not a view of the input. scanDocument handles character data and
 * closing tags and passes opening tags to readOpeningTag, which passes each attribute to
 * readAttribute. They share the read index, the output and the counters. A verdict other than
 * accepted goes straight back to the caller and the output is dropped. The scan ends when the
 * nesting depth returns to zero, so whatever follows the root element is neither read nor copied.
 */
#include "params/XmlTextScreen.h"

#include "params/StateValueConversion.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace
{
// The framework's own name characters below 128; it takes any letter or digit
// above, which this scan refuses instead.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':' || c == '.';
}

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
bool isSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Writes one to four bytes depending on the size of the code: 0xe9 gives c3 a9. readEntity has
// already refused surrogates and codes above 0x10ffff.
void appendUtf8(std::string& out, unsigned long code)
{
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
        out += static_cast<char>(0xc0 | (code >> 6)), out += static_cast<char>(0x80 | (code & 0x3f));
    else if (code < 0x10000)
        out += static_cast<char>(0xe0 | (code >> 12)), out += static_cast<char>(0x80 | ((code >> 6) & 0x3f)),
            out += static_cast<char>(0x80 | (code & 0x3f));
    else
        out += static_cast<char>(0xf0 | (code >> 18)), out += static_cast<char>(0x80 | ((code >> 12) & 0x3f)),
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f)), out += static_cast<char>(0x80 | (code & 0x3f));
}

// Both kinds of quote are escaped, so the result fits between whichever one the attribute was
// opened with.
void appendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c; break;
        }
    }
}

// One object serves one scan: run moves the output away, and the index and counters are not reset.
// The input is not copied, so the bytes must outlive the object, and the names returned by
// readName point into them too.
class Scanner
{
public:
    Scanner(const char* bytes, size_t count, const XmlScreenLimits& screenLimits)
        : p(bytes), n(count), limits(screenLimits)
    {
        out.reserve(count);
    }

    XmlScreenResult run()
    {
        XmlScreenResult result;
        result.verdict = scanDocument();
        // A refused scan returns an empty text, not the part copied so far.
        if (result.verdict == XmlScreenVerdict::accepted)
            result.text = std::move(out);
        return result;
    }

private:
    bool at(const char* literal) const
    {
        const auto length = std::strlen(literal);
        // The index never passes n, so the subtraction cannot wrap; the length test has to come
        // before the comparison to keep it inside the input.
        return n - i >= length && std::memcmp(p + i, literal, length) == 0;
    }

    // The literal must be in lower case, since only the input's letters are lowered.
    bool atIgnoringCase(const char* literal) const
    {
        const auto length = std::strlen(literal);
        if (n - i < length)
            return false;
        for (size_t k = 0; k < length; ++k)
        {
            char c = p[i + k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != literal[k])
                return false;
        }
        return true;
    }

    void copySpace()
    {
        const auto start = i;
        while (i < n && isSpace(p[i]))
            ++i;
        out.append(p + start, i - start);
    }

    // At '&': one entity the parser reads exactly as far as this does. Its
    // text is copied; decoded, when asked for, receives its character.
    bool readEntity(std::string* decoded)
    {
        const auto start = i;
        ++i;
        static const struct
        {
            const char* name;
            char character;
        } named[] = { { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' } };
        // The names include the semicolon, so "&ampx;" does not match, while "&AMP;" does. On
        // failure the index may already have moved, which is why callers give up at once.
        for (const auto& entity : named)
            if (atIgnoringCase(entity.name))
            {
                i += std::strlen(entity.name);
                if (decoded != nullptr)
                    *decoded += entity.character;
                out.append(p + start, i - start);
                return true;
            }

        if (i >= n || p[i] != '#')
            return false;
        ++i;
        unsigned long code = 0;
        int digits = 0;
        if (i < n && (p[i] == 'x' || p[i] == 'X'))
        {
            ++i;
            for (; i < n && p[i] != ';'; ++i, ++digits)
            {
                const char c = p[i];
                const int value = c >= '0' && c <= '9'   ? c - '0'
                                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
                // Eight hex digits fill 32 bits, the least an unsigned long has, so the code
                // cannot wrap; a ninth digit is refused even when the leading ones are zeros.
                if (value < 0 || digits == 8)
                    return false;
                code = code * 16 + static_cast<unsigned long>(value);
            }
        }
        else
        {
            for (; i < n && p[i] != ';'; ++i, ++digits)
            {
                if (p[i] < '0' || p[i] > '9' || digits == 12)
                    return false;
                code = code * 10 + static_cast<unsigned long>(p[i] - '0');
            }
        }
        // Refuses a reference with no semicolon or no digits, the null character, the surrogate
        // range and codes beyond Unicode.
        if (i >= n || digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        ++i;
        if (decoded != nullptr)
            appendUtf8(*decoded, code);
        // The original spelling is copied, not the character: writing "&#60;" out as a bare '<'
        // would start a tag in the output.
        out.append(p + start, i - start);
        return true;
    }

    // May return an empty name; readOpeningTag checks for that, and calls readAttribute only at a
    // name character.
    std::string_view readName()
    {
        const auto start = i;
        while (i < n && isNameChar(p[i]))
            ++i;
        return { p + start, i - start };
    }

    // At the first character of an attribute's name.
    XmlScreenVerdict readAttribute(std::unordered_set<std::string_view>& seen)
    {
        // Two positions in the output are remembered: this one to take back the whole attribute,
        // valueStart to replace only its value.
        const auto outStart = out.size();
        const auto name = readName();
        out.append(name.data(), name.size());
        copySpace();
        if (i >= n || p[i] != '=')
            return XmlScreenVerdict::malformed;
        out += p[i++];
        copySpace();
        if (i >= n || (p[i] != '"' && p[i] != '\''))
            return XmlScreenVerdict::malformed;
        const char quote = p[i++];
        out += quote;
        const auto valueStart = out.size();
        std::string decoded;
        while (true)
        {
            if (i >= n)
                return XmlScreenVerdict::malformed;
            const char c = p[i];
            // The other kind of quote is ordinary text here, so a value in double quotes may hold
            // an apostrophe.
            if (c == quote)
                break;
            if (c == '&')
            {
                if (! readEntity(&decoded))
                    return XmlScreenVerdict::malformed;
                continue;
            }
            decoded += c;
            out += c;
            ++i;
        }
        ++i;

        // Repeated attributes count towards the limit too, because this comes before the check for
        // repeats.
        if (++attributes > limits.maxAttributes)
            return XmlScreenVerdict::tooLarge;
        // The value has been read to its end by now, so the scan goes on after it even when the
        // attribute is dropped.
        if (! seen.insert(name).second)
        {
            out.resize(outStart); // a repeat: the first one is what readers see
            return XmlScreenVerdict::accepted;
        }
        // The decoded value is searched, so an exponent spelled with references is found as well:
        // "1&#101;99999" decodes to "1e99999" and is written as "1e9999". A value without an e
        // cannot change and skips the conversion.
        if (decoded.find_first_of("eE") != std::string::npos)
        {
            const auto value = juce::String::fromUTF8(decoded.data(), static_cast<int>(decoded.size()));
            const auto saturated = withSaturatedExponent(value);
            if (saturated != value)
            {
                // Only a changed value is written anew, and must be escaped again because it was
                // decoded; others keep their spelling.
                out.resize(valueStart);
                appendEscaped(out, saturated.toStdString());
            }
        }
        // The closing quote was skipped in the input earlier but is written only now, after the
        // value has its final form.
        out += quote;
        return XmlScreenVerdict::accepted;
    }

    // At '<' of an opening tag; returns with i after its '>' or "/>".
    XmlScreenVerdict readOpeningTag(bool& selfClosing)
    {
        out += p[i++];
        const auto name = readName();
        if (name.empty())
            return XmlScreenVerdict::malformed;
        out.append(name.data(), name.size());
        // The depth rises before it is known whether the element closes itself, so "<a/>" also
        // needs a free level; scanDocument lowers it again.
        if (++depth > limits.maxDepth)
            return XmlScreenVerdict::tooDeep;
        if (++elements > limits.maxElements)
            return XmlScreenVerdict::tooLarge;

        // Made anew for each element: the same attribute name may occur in different elements.
        std::unordered_set<std::string_view> seen;
        while (true)
        {
            copySpace();
            if (at("/>"))
            {
                out += "/>";
                i += 2;
                selfClosing = true;
                return XmlScreenVerdict::accepted;
            }
            if (i < n && p[i] == '>')
            {
                out += p[i++];
                selfClosing = false;
                return XmlScreenVerdict::accepted;
            }
            if (i >= n || ! isNameChar(p[i]))
                return XmlScreenVerdict::malformed;
            const auto verdict = readAttribute(seen);
            if (verdict != XmlScreenVerdict::accepted)
                return verdict;
        }
    }

    XmlScreenVerdict scanDocument()
    {
        copySpace();
        if (at("<?xml"))
        {
            // The declaration is copied as it stands up to its "?>"; its content is not checked.
            const auto end = std::string_view(p + i, n - i).find("?>");
            if (end == std::string_view::npos)
                return XmlScreenVerdict::malformed;
            const auto next = i + end + 2;
            out.append(p + i, next - i);
            i = next;
            copySpace();
        }
        if (i >= n || p[i] != '<')
            return XmlScreenVerdict::malformed;

        // Iterative on purpose: the nesting of the text decides nothing here
        // but a counter.
        while (true)
        {
            if (i >= n)
                return XmlScreenVerdict::malformed; // an element left open
            const char c = p[i];
            if (c == '<')
            {
                const char next = i + 1 < n ? p[i + 1] : '\0';
                if (next == '/')
                {
                    // The parser takes any closing tag for the current one and skips to its '>'.
                    const auto* end = static_cast<const char*>(std::memchr(p + i, '>', n - i));
                    if (end == nullptr)
                        return XmlScreenVerdict::malformed;
                    const auto after = static_cast<size_t>(end - p) + 1;
                    out.append(p + i, after - i);
                    i = after;
                    if (--depth == 0)
                        return XmlScreenVerdict::accepted;
                    continue;
                }
                if (next == '!' || next == '?')
                    return XmlScreenVerdict::malformed;
                bool selfClosing = false;
                const auto verdict = readOpeningTag(selfClosing);
                if (verdict != XmlScreenVerdict::accepted)
                    return verdict;
                // The order of the two tests matters: the depth falls only for a self-closing
                // element. A root of "<a/>" goes from 1 to 0 and ends the scan here.
                if (selfClosing && --depth == 0)
                    return XmlScreenVerdict::accepted;
                continue;
            }
            if (depth == 0)
                return XmlScreenVerdict::malformed;
            if (c == '&')
            {
                // Character data needs no decoded form, so the reference is only checked and
                // copied.
                if (! readEntity(nullptr))
                    return XmlScreenVerdict::malformed;
                continue;
            }
            out += c;
            ++i;
        }
    }

    const char* p;
    size_t n;
    // The next byte to read; equal to n at the end of the input.
    size_t i = 0;
    XmlScreenLimits limits;
    int depth = 0;
    // Totals over the whole scan, which unlike depth do not fall when an element closes.
    int elements = 0;
    int attributes = 0;
    std::string out;
};
} // namespace

XmlScreenResult screenXmlText(const char* bytes, size_t count, const XmlScreenLimits& limits)
{
    // The default result has the verdict malformed and an empty text.
    if (bytes == nullptr)
        return {};
    return Scanner(bytes, count, limits).run();
}
