#include "params/CurveTree.h"

#include "params/StateValueConversion.h"

#include <mutex>

namespace
{
const char* const halfSuffixes[] = { "x", "y", "d", "h", "v" };

juce::String markerName(const juce::String& prefix) { return "points_data" + prefix; }
juce::String countName(const juce::String& prefix) { return prefix + "size"; }
juce::String recordKey(const juce::String& prefix, int index) { return prefix + juce::String(index); }

CurvePoint nodeHalf(const CurveNodeData& r) { return { 0, r.d, r.h, r.v, r.x, r.y }; }
CurvePoint controlHalf(const CurveNodeData& r) { return { 0, r.cd, r.ch, r.cv, r.cx, r.cy }; }

bool hasAnyHalfProperty(const juce::ValueTree& tree, const juce::String& key)
{
    for (const auto* suffix : halfSuffixes)
        if (tree.hasProperty(juce::Identifier(key + suffix)))
            return true;
    return false;
}

bool isRecordPresent(const juce::ValueTree& tree, const juce::String& key)
{
    return hasAnyHalfProperty(tree, key) || hasAnyHalfProperty(tree, key + "r");
}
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

std::vector<CurveNodeData> readCurve(const juce::ValueTree& tree, const juce::String& prefix)
{
    std::vector<CurveNodeData> records;
    if (! tree.isValid() || ! tree.hasType(juce::Identifier(prefix)))
        return records;
    if (! tree.hasProperty(juce::Identifier(markerName(prefix))))
        return records;

    const int count = toIntSaturating(tree.getProperty(juce::Identifier(countName(prefix))));
    for (int i = 0; i < count; ++i)
    {
        const auto key = recordKey(prefix, i);
        // An edited count may promise far more records than are stored.
        if (! isRecordPresent(tree, key))
            break;
        CurvePoint node, control;
        readCurveNode(tree, key, node);
        readCurveNode(tree, key + "r", control);
        records.push_back({ node.d, node.h, node.v, node.x, node.y,
                            control.d, control.h, control.v, control.x, control.y });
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
        std::lock_guard<std::mutex> lock(impl.mutex);
        records.reserve(impl.nodes.size());
        for (const auto& node : impl.nodes)
        {
            const auto& p = node->point;
            CurveNodeData r { p.d, p.h, p.v, p.x, p.y };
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
