#pragma once

// Helpers for building and inspecting processor state blocks in tests and in
// the fuzz seed generator.

#include "auxkit/WaveShaper.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace statefixtures
{
// "VC2!", the length field, the UTF-8 text and a zero byte; the length field
// can be overridden to fake a damaged header.
inline juce::MemoryBlock makeBlock(const juce::String& xmlText, int64_t lengthField = -1)
{
    const auto utf8 = xmlText.toUTF8();
    const auto textSize = static_cast<uint32_t>(utf8.sizeInBytes() - 1);
    const auto length = lengthField < 0 ? textSize : static_cast<uint32_t>(lengthField);
    juce::MemoryOutputStream out;
    out.write("VC2!", 4);
    out.writeInt(static_cast<int>(length)); // little-endian
    out.write(utf8.getAddress(), textSize);
    out.writeByte(0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock stateOf(OrvendaleAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

inline void load(OrvendaleAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

inline juce::String xmlTextOf(const juce::MemoryBlock& block)
{
    if (block.getSize() <= 9)
        return {};
    return juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8,
                                  static_cast<int>(block.getSize() - 9));
}

// The nodes of a live curve as records.
inline std::vector<CurveNodeData> curveRecords(const auxkit::WaveShaper<float>& curve)
{
    auto& impl = curve.getPImpl();
    std::lock_guard<std::mutex> lock(impl.mutex);
    std::vector<CurveNodeData> records;
    for (const auto& node : impl.nodes)
    {
        const auto& p = node->point;
        const auto& c = *node->control;
        records.push_back({ p.d, p.h, p.v, p.x, p.y, c.d, c.h, c.v, c.x, c.y });
    }
    return records;
}

inline bool sameRecord(const CurveNodeData& a, const CurveNodeData& b)
{
    return a.d == b.d && a.h == b.h && a.v == b.v && a.x == b.x && a.y == b.y && a.cd == b.cd && a.ch == b.ch
           && a.cv == b.cv && a.cx == b.cx && a.cy == b.cy;
}

inline bool sameRecords(const std::vector<CurveNodeData>& a, const std::vector<CurveNodeData>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (! sameRecord(a[i], b[i]))
            return false;
    return true;
}

// A new processor's state with a curve of `count` nodes (zig-zag, x spread
// evenly over 0..1), written as text: the processor's own writer sets one
// property at a time, which takes long for thousands of nodes.
inline juce::MemoryBlock stateWithCurveNodes(int count)
{
    OrvendaleAudioProcessor fresh;
    const auto text = xmlTextOf(stateOf(fresh));
    const int start = text.indexOf("<wave_shaper ");
    const int end = text.indexOf(start, "/>") + 2;
    // Built as std::string: appending to a juce::String measures it first.
    std::string curve = "<wave_shaper points_datawave_shaper=\"1\" wave_shapersize=\"" + std::to_string(count) + "\"";
    for (int i = 0; i < count; ++i)
    {
        const auto key = " wave_shaper" + std::to_string(i);
        const auto x = juce::String(static_cast<double>(i) / (count - 1)).toStdString();
        curve += key + "x=\"" + x + "\"" + key + "y=\"" + (i % 2 == 0 ? "0.25" : "0.75") + "\"" + key + "d=\"0\"" + key
                 + "h=\"1\"" + key + "v=\"1\"" + key + "rx=\"0.3\"" + key + "ry=\"0.7\"" + key + "rd=\"0\"" + key
                 + "rh=\"1\"" + key + "rv=\"1\"";
    }
    curve += "/>";
    return makeBlock(text.substring(0, start) + curve + text.substring(end));
}

// A state as version 512 wrote it: the six settings among the host
// parameters, no settings subtree. Values differ from the defaults.
inline juce::String version512Xml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Tessivox TessivoxVersion=\"512\">"
           "<TessivoxValueTreeID>"
           "<PARAM id=\"gain\" value=\"6.0\"/>"
           "<PARAM id=\"low_latency_mode\" value=\"1.0\"/>"
           "<PARAM id=\"new_quality\" value=\"3.0\"/>"
           "<PARAM id=\"detection_hz_low\" value=\"80.0\"/>"
           "<PARAM id=\"detection_hz_high\" value=\"1200.0\"/>"
           "<PARAM id=\"noisegate_threshold\" value=\"-42.5\"/>"
           "<PARAM id=\"zerocross_threshold\" value=\"25.0\"/>"
           "<PARAM id=\"formant\" value=\"0.25\"/>"
           "<PARAM id=\"pitch\" value=\"0.75\"/>"
           "</TessivoxValueTreeID>"
           "<wave_shaper points_datawave_shaper=\"1\" wave_shapersize=\"2\""
           " wave_shaper0x=\"0.0\" wave_shaper0y=\"0.25\" wave_shaper0d=\"1\" wave_shaper0h=\"0\" wave_shaper0v=\"1\""
           " wave_shaper0rx=\"0.5\" wave_shaper0ry=\"0.5\" wave_shaper0rd=\"0\" wave_shaper0rh=\"1\" wave_shaper0rv=\"1\""
           " wave_shaper1x=\"1.0\" wave_shaper1y=\"0.25\" wave_shaper1d=\"1\" wave_shaper1h=\"0\" wave_shaper1v=\"1\""
           " wave_shaper1rx=\"0.5\" wave_shaper1ry=\"0.5\" wave_shaper1rd=\"0\" wave_shaper1rh=\"1\" wave_shaper1rv=\"1\"/>"
           "</Tessivox>";
}
} // namespace statefixtures
