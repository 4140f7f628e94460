/*
 * Turns a stored state block back into live parameters, settings and curves. screenStateBlock vets
 * the raw bytes and yields the text for the XML parser; upgradeState then brings the parsed tree
 * to the current layout, and the restore functions copy its parts into the running objects. The
 * upgrade has to come before restoreInvisibleTree, because for version 512 it builds the subtree
 * that function reads. Each restore step looks up its own child of the restored root and leaves
 * its target as it was when that child is missing. Trees are passed as handles to shared nodes, so
 * an edit through a local copy of a handle reaches the tree itself.
 */
#include "params/ProcessorStateFormat.h"

#include "params/CurveTree.h"
#include "params/StateValueConversion.h"
#include "params/ValueTreeParameter.h"
#include "params/XmlTextScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
// These names have to match what AudioProcessorValueTreeState writes for its parameters; with a
// different spelling the lookups below would find nothing and report no error.
const juce::Identifier parameterType("PARAM");
const juce::Identifier parameterIdProperty("id");
const juce::Identifier parameterValueProperty("value");

// The old value of the setting as a float, the child removed; empty when no
// child carries the setting's id.
std::optional<float> takeOldValue(juce::ValueTree& old, const std::string& id)
{
    const juce::String wanted(id);
    for (int i = 0; i < old.getNumChildren(); ++i)
    {
        const auto child = old.getChild(i);
        if (child.getProperty(parameterIdProperty).toString() == wanted)
        {
            // The value is read before the child goes. Only the first match is taken, so a second
            // child with the same id stays in the tree, and returning at once keeps the loop from
            // going on over a shifted list.
            const auto value = narrowToFloat(static_cast<double>(child.getProperty(parameterValueProperty)));
            old.removeChild(i, nullptr);
            return value;
        }
    }
    return std::nullopt;
}

// Null means either no such child or a child without the property. The pointer leads into the
// node's own storage, so it must be used before that property is set or removed.
const juce::var* settingValue(const juce::ValueTree& child)
{
    return child.isValid() ? child.getPropertyPointer(param) : nullptr;
}

// The result shares its node with the tree, so callers change the tree by setting properties on
// it.
template <typename T>
juce::ValueTree findOrAddSetting(juce::ValueTree& tree, const TreeParameterSpec<T>& spec)
{
    auto child = tree.getChildWithName(spec.id);
    if (! child.isValid())
    {
        child = defaultSettingChild(spec);
        tree.appendChild(child, nullptr);
    }
    return child;
}

// Makes the node's properties those of the source in the source's order, as
// a fresh copy would have them, without replacing the node.
void copyPropertiesInOrder(juce::ValueTree& node, const juce::ValueTree& source)
{
    // Copying overwrites known properties in place and appends new ones, so the order comes out
    // right only if the node's names are a leading part of the source's. With source a, b, c, a
    // node holding a, b is kept and gains c, while one holding b, a is emptied first.
    bool sameOrder = node.getNumProperties() <= source.getNumProperties();
    for (int i = 0; sameOrder && i < node.getNumProperties(); ++i)
        sameOrder = node.getPropertyName(i) == source.getPropertyName(i);
    if (! sameOrder)
        node.removeAllProperties(nullptr);
    node.copyPropertiesFrom(source, nullptr);
}

// The same with the source's children copied in place of the node's.
void copyIntoNode(juce::ValueTree& node, const juce::ValueTree& source)
{
    // The order is settled first, since the second call copies the properties again but would not
    // reorder them.
    copyPropertiesInOrder(node, source);
    node.copyPropertiesAndChildrenFrom(source, nullptr);
}

// A setting the stored tree lacks gets its default, in the node that held it
// before when there is one.
template <typename T>
void addMissingSetting(juce::ValueTree& tree, const std::vector<juce::ValueTree>& spare, const TreeParameterSpec<T>& spec)
{
    if (tree.getChildWithName(spec.id).isValid())
        return;
    const auto fresh = defaultSettingChild(spec);
    // The loop variable is a copied handle, so filling it changes the very node that others may be
    // bound to. The spare nodes have no parent by now, which appendChild needs.
    for (auto node : spare)
        if (node.hasType(spec.id))
        {
            copyIntoNode(node, fresh);
            tree.appendChild(node, nullptr);
            return;
        }
    tree.appendChild(fresh, nullptr);
}

// A number within the range keeps its stored form, text included; only a missing, unreadable or
// out-of-range value is rewritten.
void clampSetting(juce::ValueTree& tree, const TreeParameterSpec<float>& spec)
{
    auto child = findOrAddSetting(tree, spec);
    const auto* stored = settingValue(child);
    const auto number = stored != nullptr ? parseFiniteNumber(*stored) : std::nullopt;
    if (! number)
        child.setProperty(param, static_cast<double>(spec.defaultValue), nullptr);
    else if (*number < spec.minimum || *number > spec.maximum)
        child.setProperty(param, juce::jlimit<double>(spec.minimum, spec.maximum, *number), nullptr);
}

void clampSetting(juce::ValueTree& tree, const TreeParameterSpec<int>& spec)
{
    auto child = findOrAddSetting(tree, spec);
    const auto* stored = settingValue(child);
    const auto number = stored != nullptr ? parseFiniteNumber(*stored) : std::nullopt;
    if (! number)
    {
        child.setProperty(param, spec.defaultValue, nullptr);
        return;
    }
    // Readers convert text to int by its leading digits ("9e-1" reads 9), so
    // keep the stored form only when that agrees with the number.
    const int truncated = truncateToInt(*number);
    // For "9e-1" the number is 0.9 and truncates to 0, while a reader would get 9; the mismatch
    // makes the clamped integer replace the text even when 0 is in range.
    const int clamped = juce::jlimit(spec.minimum, spec.maximum, truncated);
    if (clamped != truncated || toIntSaturating(*stored) != truncated)
        child.setProperty(param, clamped, nullptr);
}

// Any finite number is accepted as it stands, and so are four words in any case with spaces around
// them. Everything else, such as "on", becomes the default.
void clampSetting(juce::ValueTree& tree, const TreeParameterSpec<bool>& spec)
{
    auto child = findOrAddSetting(tree, spec);
    const auto* stored = settingValue(child);
    if (stored != nullptr && parseFiniteNumber(*stored))
        return;
    if (stored != nullptr && stored->isString())
    {
        const auto word = stored->toString().trim();
        for (const char* known : { "true", "false", "yes", "no" })
            if (word.equalsIgnoreCase(known))
                return;
    }
    child.setProperty(param, spec.defaultValue, nullptr);
}
} // namespace

// The lead byte fixes the sequence's length and the smallest value that needs that length. For
// example c3 a9 starts with 3, and (3 << 6) | 0x29 gives 0xe9, which is above the two-byte minimum
// 0x80.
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
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1, value = lead & 0x1fu, minimum = 0x80;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2, value = lead & 0x0fu, minimum = 0x800;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3, value = lead & 0x07u, minimum = 0x10000;
        else
            return false;
        // The lead byte itself counts among the remaining bytes, so a two-byte sequence with one
        // byte left is refused before p[i + k] could read past the end.
        if (count - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = p[i + k];
            if ((next & 0xc0u) != 0x80u)
                return false;
            value = (value << 6) | (next & 0x3fu);
        }
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// The caller must go by the result and not by the text: text stays untouched on the early
// failures, but is already filled when the final isPlainStateXml check fails.
StateLoadResult screenStateBlock(const void* data, int sizeInBytes, juce::String& text)
{
    // The framework's reader checks the same header.
    if (data == nullptr || sizeInBytes <= 8)
        return StateLoadResult::notAState;
    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != 0x21324356)
        return StateLoadResult::notAState;
    // Read as signed, a stored length with the top bit set turns negative and is refused together
    // with zero.
    const auto length = static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0)
        return StateLoadResult::notAState;

    const auto* start = bytes + 8;
    // The stored length may claim more than was delivered: a block of 100 bytes that states 500
    // gives 92 available bytes after the header.
    const auto available = static_cast<size_t>(std::min(sizeInBytes - 8, static_cast<int>(length)));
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
    text = juce::String::fromUTF8(screened.text.data(), static_cast<int>(screened.text.size()));
    return isPlainStateXml(text) ? StateLoadResult::restored : StateLoadResult::notAState;
}

bool isParsableStateBlock(const void* data, int sizeInBytes)
{
    juce::String text;
    return screenStateBlock(data, sizeInBytes, text) == StateLoadResult::restored;
}

// Empty text passes. The scan doesn't track quotes, so a forbidden pair inside an attribute value
// is refused too.
bool isPlainStateXml(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    // The leading declaration is stepped over first, because its own "<?" would fail the scan
    // below. An unterminated one is refused.
    if (juce::CharacterFunctions::compareUpTo(p, juce::CharPointer_ASCII("<?xml"), 5) == 0)
    {
        const auto headerEnd = juce::CharacterFunctions::find(p, juce::CharPointer_ASCII("?>"));
        if (headerEnd.isEmpty())
            return false;
        p = headerEnd + 2;
    }
    for (; ! p.isEmpty(); ++p)
        if (*p == '<' && (p[1] == '?' || p[1] == '!'))
            return false;
    return true;
}

// The first argument is ignored. Versions other than 512 come back as an unchanged copy, and the
// caller's tree is never edited, although the upgrade removes children from the copy.
juce::ValueTree upgradeState(int, int loadedVersion, const juce::ValueTree& loaded)
{
    if (! loaded.isValid())
        return {};
    // A plain copy: copying property by property would look each one up
    // among those already copied.
    auto copy = loaded.createCopy();
    if (loadedVersion == 512)
        upgradeFrom512(copy);
    return copy;
}

void upgradeFrom512(juce::ValueTree& root)
{
    auto old = root.getChildWithName(TessivoxValueTreeID);
    if (! old.isValid())
        return;

    juce::ValueTree settings { TessivoxInvisibleValueTreeID };
    // Each value moves from the old subtree to the new one. A setting the old subtree lacks
    // arrives as zero or false, not as its default; clampSettings later raises such a zero if it
    // lies below the range.
    forEachEngineSetting([&](const auto& spec, const auto& treeSpec) {
        addSettingChild(settings, treeSpec, takeOldSetting(old, spec));
    });
    root.appendChild(settings, nullptr);
}

bool takeOldSetting(juce::ValueTree& old, const ParameterSpec<bool>& spec)
{
    const auto value = takeOldValue(old, spec.id);
    return value.has_value() && *value != 0.0f;
}

int takeOldSetting(juce::ValueTree& old, const ParameterSpec<int>& spec)
{
    const auto value = takeOldValue(old, spec.id);
    return value ? truncateToInt(*value) : 0;
}

float takeOldSetting(juce::ValueTree& old, const ParameterSpec<float>& spec)
{
    return takeOldValue(old, spec.id).value_or(0.0f);
}

void addSettingChild(juce::ValueTree& settings, const TreeParameterSpec<bool>& spec, bool value)
{
    settings.appendChild(juce::ValueTree(spec.id, { { param, value } }), nullptr);
}

void addSettingChild(juce::ValueTree& settings, const TreeParameterSpec<int>& spec, int value)
{
    settings.appendChild(juce::ValueTree(spec.id, { { param, value } }), nullptr);
}

// A juce::var has no float type, so the value is widened to double explicitly.
void addSettingChild(juce::ValueTree& settings, const TreeParameterSpec<float>& spec, float value)
{
    settings.appendChild(juce::ValueTree(spec.id, { { param, static_cast<double>(value) } }), nullptr);
}

// The removals below also change the caller's restored tree, despite the const reference, because
// stored is a handle to its child.
void restoreParameters(const juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters)
{
    auto stored = restored.getChildWithName(parameters.state.getType());
    if (! stored.isValid())
        return;
    // The framework clamps a stored value into its range but lets NaN through
    // to the parameter; without a usable value it takes the default instead.
    for (auto child : stored)
        if (child.hasType(parameterType))
            if (const auto* value = child.getPropertyPointer(parameterValueProperty))
                if (! parseFiniteNumber(*value))
                    child.removeProperty(parameterValueProperty, nullptr);
    parameters.replaceState(stored);
}

// The type of each spec picks the clampSetting overload. Settings that are absent get added with
// their defaults.
void clampSettings(juce::ValueTree& invisibleValueTree)
{
    forEachEngineSetting([&](const auto&, const auto& spec) { clampSetting(invisibleValueTree, spec); });
}

void restoreInvisibleTree(const juce::ValueTree& restored, juce::ValueTree& invisibleValueTree)
{
    const auto stored = restored.getChildWithName(TessivoxInvisibleValueTreeID);
    if (! stored.isValid())
        return;
    // The tree a plain copy of the stored one would give, except that each
    // stored setting goes into the node that already holds that setting: what
    // is bound to a setting node (an open Config window) keeps following and
    // reaching the settings the engine is built from.
    std::vector<juce::ValueTree> children;
    for (const auto& child : stored)
    {
        auto existing = invisibleValueTree.getChildWithName(child.getType());
        // Tree comparison is by node identity, not content. If the stored tree holds A, B, A and
        // the live one A, the first A fills the live node, while B and the second A become new
        // copies.
        const bool firstOfItsType = stored.getChildWithName(child.getType()) == child;
        const bool alreadyTaken = std::find(children.begin(), children.end(), existing) != children.end();
        if (existing.isValid() && firstOfItsType && ! alreadyTaken)
        {
            copyIntoNode(existing, child);
            children.push_back(existing);
        }
        else
        {
            children.push_back(child.createCopy());
        }
    }
    // These handles keep the unmatched live nodes alive through removeAllChildren, so that
    // addMissingSetting can reuse them.
    std::vector<juce::ValueTree> spare;
    for (const auto& child : invisibleValueTree)
        if (std::find(children.begin(), children.end(), child) == children.end())
            spare.push_back(child);

    invisibleValueTree.removeAllChildren(nullptr);
    copyPropertiesInOrder(invisibleValueTree, stored);
    for (auto& child : children)
        invisibleValueTree.appendChild(child, nullptr);
    // This must precede clampSettings, which would create new nodes for missing settings and leave
    // the bound ones detached.
    forEachEngineSetting([&](const auto&, const auto& spec) { addMissingSetting(invisibleValueTree, spare, spec); });
    clampSettings(invisibleValueTree);
}

// On false the records are unchanged, since the finiteness pass finishes before any clamping. It
// also keeps NaN out of the sort, whose comparison needs a consistent order.
bool validateCurveRecords(std::vector<CurveNodeData>& records)
{
    if (records.size() < 2)
        return false;
    for (const auto& r : records)
        if (! std::isfinite(r.x) || ! std::isfinite(r.y) || ! std::isfinite(r.cx) || ! std::isfinite(r.cy))
            return false;
    for (auto& r : records)
    {
        r.x = juce::jlimit(0.0f, 1.0f, r.x);
        r.y = juce::jlimit(0.0f, 1.0f, r.y);
        r.cx = juce::jlimit(0.0f, 1.0f, r.cx);
        r.cy = juce::jlimit(0.0f, 1.0f, r.cy);
    }
    // Sorting after clamping keeps stored order among points pushed to the same edge: x values 1.3
    // and 1.1 both become 1 and stay in that sequence, where sorting first would swap them.
    std::stable_sort(records.begin(), records.end(),
                     [](const CurveNodeData& a, const CurveNodeData& b) { return a.x < b.x; });
    return true;
}

// The prefix names both the child to look up and the records read from it. A curve that fails
// validation is dropped whole, and the current points stay.
void restoreCurve(const juce::ValueTree& restored,
                  const std::unique_ptr<auxkit::WaveShaper<float>>& curve,
                  const juce::Identifier& curvePrefix)
{
    if (curve == nullptr)
        return;
    const auto stored = restored.getChildWithName(curvePrefix);
    if (! stored.isValid())
        return;
    auto records = readCurve(stored, curvePrefix.toString());
    if (validateCurveRecords(records))
        curve->setPoints(records);
}
