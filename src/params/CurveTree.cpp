/*
 * Converts a shaping curve to flat value-tree properties and back. On the way out the live curve's
 * points are copied into records under its mutex, and each record becomes ten properties, five for
 * the node and five for its control point. On the way in the tree is streamed once, the property
 * names are taken apart again and the values are filed by record index and half. Writer and parser
 * rely on the same naming scheme, so a suffix or field letter has to change in both together.
 */
#include "params/CurveTree.h"

#include "params/StateValueConversion.h"

#include <cstring>
#include <limits>
#include <mutex>

namespace
{
juce::String markerName(const juce::String& prefix) { return "points_data" + prefix; }
juce::String countName(const juce::String& prefix) { return prefix + "size"; }
juce::String recordKey(const juce::String& prefix, int index) { return prefix + juce::String(index); }

// The leading 0 fills the member of CurvePoint that a record does not carry.
CurvePoint nodeHalf(const CurveNodeData& r) { return { 0, r.d, r.h, r.v, r.x, r.y }; }
CurvePoint controlHalf(const CurveNodeData& r) { return { 0, r.cd, r.ch, r.cv, r.cx, r.cy }; }
} // namespace

void writeFloatProperty(juce::ValueTree& tree, const juce::String& name, float value)
{
    tree.setProperty(juce::Identifier(name), static_cast<double>(value), nullptr);
}

void writeBoolProperty(juce::ValueTree& tree, const juce::String& name, bool value)
{
    tree.setProperty(juce::Identifier(name), value, nullptr);
}

float readFloatProperty(const juce::ValueTree& tree, const juce::String& name)
{
    // A missing property comes back as a void var, which converts to 0.
    return narrowToFloat(static_cast<double>(tree.getProperty(juce::Identifier(name))));
}

bool readBoolProperty(const juce::ValueTree& tree, const juce::String& name)
{
    return static_cast<bool>(tree.getProperty(juce::Identifier(name)));
}

void writeCurveNode(juce::ValueTree& tree, const juce::String& key, const CurvePoint& half)
{
    writeFloatProperty(tree, key + "x", half.x);
    writeFloatProperty(tree, key + "y", half.y);
    writeBoolProperty(tree, key + "d", half.d);
    writeBoolProperty(tree, key + "h", half.h);
    writeBoolProperty(tree, key + "v", half.v);
}

void readCurveNode(const juce::ValueTree& tree, const juce::String& key, CurvePoint& half)
{
    half.x = readFloatProperty(tree, key + "x");
    half.y = readFloatProperty(tree, key + "y");
    half.d = readBoolProperty(tree, key + "d");
    half.h = readBoolProperty(tree, key + "h");
    half.v = readBoolProperty(tree, key + "v");
}

juce::ValueTree writeCurve(const std::vector<CurveNodeData>& records, const juce::String& prefix)
{
    // Two records with prefix P give 22 properties: the marker, the count and 2 * 10 fields, the
    // last of them P1rv.
    juce::ValueTree tree { juce::Identifier(prefix) };
    tree.setProperty(juce::Identifier(markerName(prefix)), true, nullptr);
    tree.setProperty(juce::Identifier(countName(prefix)), static_cast<int>(records.size()), nullptr);
    for (size_t i = 0; i < records.size(); ++i)
    {
        const auto key = recordKey(prefix, static_cast<int>(i));
        writeCurveNode(tree, key, nodeHalf(records[i]));
        writeCurveNode(tree, key + "r", controlHalf(records[i]));
    }
    return tree;
}

namespace
{
// The record index, its half (node or control) and the field of a stored
// property's name, as recordKey and the suffixes build it; -1 for any other name.
int parseRecordName(juce::String::CharPointerType rest, bool& control, char& field)
{
    // One spelling per index: "01x" is refused, so P01x cannot stand in for P1x.
    if (! rest.isDigit() || (*rest == '0' && rest[1] >= '0' && rest[1] <= '9'))
        return -1;
    juce::int64 index = 0;
    while (rest.isDigit())
    {
        // The limit is checked after each digit, so index fits an int before the next
        // multiplication and the 64-bit arithmetic cannot overflow, however long the run of digits
        // is.
        index = index * 10 + (rest.getAndAdvance() - '0');
        if (index > std::numeric_limits<int>::max())
            return -1;
    }
    // "12rx" means index 12, the control half and field x; "12x" is the same field of the node.
    control = *rest == 'r';
    if (control)
        ++rest;
    const auto c = rest.getAndAdvance();
    if (! rest.isEmpty() || (c != 'x' && c != 'y' && c != 'd' && c != 'h' && c != 'v'))
        return -1;
    field = static_cast<char>(c);
    return static_cast<int>(index);
}

void storeField(CurvePoint& half, char field, const juce::var& value)
{
    switch (field)
    {
        case 'x': half.x = narrowToFloat(static_cast<double>(value)); break;
        case 'y': half.y = narrowToFloat(static_cast<double>(value)); break;
        case 'd': half.d = static_cast<bool>(value); break;
        case 'h': half.h = static_cast<bool>(value); break;
        // parseRecordName lets only five letters through, so what remains here is v.
        default: half.v = static_cast<bool>(value); break;
    }
}

int fieldBit(bool control, char field)
{
    // Bits 0 to 4 stand for the node's fields and 5 to 9 for the control's: d is at position 2,
    // which gives 4 for the node and 128 for the control.
    const int position = static_cast<int>(std::strchr("xydhv", field) - "xydhv");
    return 1 << (position + (control ? 5 : 0));
}
} // namespace

std::vector<CurveNodeData> readCurve(const juce::ValueTree& tree, const juce::String& prefix)
{
    std::vector<CurveNodeData> records;
    if (! tree.isValid() || ! tree.hasType(juce::Identifier(prefix)))
        return records;
    // createCurveTree leaves the marker out when there is no curve, so such a tree ends here.
    if (! tree.hasProperty(juce::Identifier(markerName(prefix))))
        return records;

    const int count = toIntSaturating(tree.getProperty(juce::Identifier(countName(prefix))));
    // A record needs one property at least: an edited count may promise far
    // more records than are stored.
    const int slots = juce::jmin(count, tree.getNumProperties());
    // Catches a zero or negative count before it is cast to size_t for the vector sizes.
    if (slots <= 0)
        return records;

    // One pass over the properties: the tree offers its values only by name,
    // and each look-up by name walks all of them. Its stream form lists them
    // in order.
    juce::MemoryOutputStream stream;
    tree.writeToStream(stream);
    // The reader refers to the bytes held by stream without copying them, so stream has to outlive
    // it.
    juce::MemoryInputStream in(stream.getData(), stream.getDataSize(), false);
    in.readString(); // the type
    const int stored = in.readCompressedInt();

    std::vector<CurvePoint> nodes(static_cast<size_t>(slots)), controls(static_cast<size_t>(slots));
    std::vector<int> seen(static_cast<size_t>(slots), 0);
    for (int k = 0; k < stored && ! in.isExhausted(); ++k)
    {
        const auto name = in.readString();
        // The value is read before the name is judged: a skipped property must still be consumed,
        // or the next readString would start in the middle of it.
        const auto value = juce::var::readFromStream(in);
        if (! name.startsWith(prefix))
            continue;
        bool control = false;
        char field = 0;
        const int index = parseRecordName(name.getCharPointer() + prefix.length(), control, field);
        // The index comes from stored text and is used as a subscript below; with slots at 2, P2x
        // is ignored.
        if (index < 0 || index >= slots)
            continue;
        // Of repeated names the first is the one a look-up finds.
        const int bit = fieldBit(control, field);
        auto& flags = seen[static_cast<size_t>(index)];
        if ((flags & bit) != 0)
            continue;
        flags |= bit;
        storeField(control ? controls[static_cast<size_t>(index)] : nodes[static_cast<size_t>(index)], field, value);
    }

    // Reading stops at the first record with none of its ten properties.
    for (size_t i = 0; i < static_cast<size_t>(slots) && seen[i] != 0; ++i)
    {
        const auto& node = nodes[i];
        const auto& c = controls[i];
        records.push_back({ node.d, node.h, node.v, node.x, node.y, c.d, c.h, c.v, c.x, c.y });
    }
    return records;
}

juce::ValueTree createCurveTree(const juce::String& prefix,
                                const std::unique_ptr<auxkit::WaveShaper<float>>& curve)
{
    if (curve == nullptr)
        return juce::ValueTree { juce::Identifier(prefix) };

    std::vector<CurveNodeData> records;
    {
        auto& impl = curve->getPImpl();
        // The lock lasts until the end of this block and covers just the copying; the tree is
        // built from the copies afterwards.
        std::lock_guard<std::mutex> lock(impl.mutex);
        records.reserve(impl.nodes.size());
        for (const auto& node : impl.nodes)
        {
            const auto& p = node->point;
            CurveNodeData r { p.d, p.h, p.v, p.x, p.y };
            // Without a control point the record's c fields stay as CurveNodeData initialises
            // them, and writeCurve stores them all the same.
            if (node->control != nullptr)
            {
                const auto& c = *node->control;
                r.cd = c.d, r.ch = c.h, r.cv = c.v, r.cx = c.x, r.cy = c.y;
            }
            records.push_back(r);
        }
    }
    return writeCurve(records, prefix);
}
