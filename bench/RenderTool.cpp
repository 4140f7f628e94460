// tessivox-render: runs the first channel of a WAV file through a real
// processor, block by block at the file's rate, and writes the result.
// A development tool for listening to and comparing engine changes.

#include "processor/OrvendaleAudioProcessor.h"
#include "params/ParameterTable.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace
{
struct Options
{
    juce::String input;
    juce::String output;
    float pitch = 0.5f;
    // Empty is not the same as 0: without the option, both the formant parameter and the curve
    // stay as the processor sets them up.
    std::optional<float> formant;
    int quality = 0;
    bool lowLatency = false;
    int block = 512;
};

const char* const usage =
    "usage: tessivox-render IN.wav OUT.wav [--pitch P] [--formant F] [--quality Q] [--low-latency] [--block B]\n"
    "  --pitch P     pitch parameter, 0..1 (0.5 leaves the pitch unchanged)\n"
    "  --formant F   formant slider, 0..1: moves the curve to a flat line at 1 - F\n"
    "  --quality Q   0 (Very Low) .. 5 (Ultimate)\n"
    "  --low-latency low-latency mode\n"
    "  --block B     samples per processing block, 1..65536 (default 512)\n";

// Accepts text only if strtod uses all of it and the result is finite: "1e3" passes, while "",
// "12x", "nan" and "inf" give nullopt.
std::optional<double> parseNumber(const char* text)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Options and file names may come in any order, and a repeated option overrides the earlier one.
// Nullopt stands for a bad command line as well as for a request for help; main answers both with
// the usage text.
std::optional<Options> parseArguments(int argc, char** argv)
{
    Options options;
    int positional = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Takes the value after the current option and moves the loop's own i past it, so the loop
        // does not see the value as an argument. In "--pitch --block 64" the text "--block" is
        // taken as the pitch and refused as not a number.
        auto number = [&](double low, double high) -> std::optional<double> {
            if (i + 1 >= argc)
            {
                std::cerr << arg << " needs a value\n";
                return std::nullopt;
            }
            const auto value = parseNumber(argv[++i]);
            if (!value || *value < low || *value > high)
            {
                std::cerr << arg << " takes a number in " << low << ".." << high << ", not '" << argv[i] << "'\n";
                return std::nullopt;
            }
            return value;
        };
        if (arg == "--pitch" || arg == "--formant")
        {
            // formant.emplace() runs only when its branch is chosen, so --pitch leaves the formant
            // empty.
            const auto value = number(0.0, 1.0);
            if (!value)
                return std::nullopt;
            (arg == "--pitch" ? options.pitch : options.formant.emplace()) = static_cast<float>(*value);
        }
        else if (arg == "--quality" || arg == "--block")
        {
            const bool quality = arg == "--quality";
            const auto value = quality ? number(0, 5) : number(1, 65536);
            if (!value)
                return std::nullopt;
            // Without this check the cast below would quietly turn 2.5 into 2.
            if (*value != std::floor(*value))
            {
                std::cerr << arg << " takes a whole number\n";
                return std::nullopt;
            }
            (quality ? options.quality : options.block) = static_cast<int>(*value);
        }
        else if (arg == "--low-latency")
        {
            options.lowLatency = true;
        }
        else if (arg == "-h" || arg == "--help")
        {
            return std::nullopt;
        }
        else if (arg.rfind("--", 0) == 0)
        {
            // Only a leading double dash marks an option; a name such as "-take.wav" counts as a
            // file.
            std::cerr << "unknown option " << arg << "\n";
            return std::nullopt;
        }
        else if (positional < 2)
        {
            (positional++ == 0 ? options.input : options.output) = juce::String(arg);
        }
        else
        {
            std::cerr << "unexpected argument " << arg << "\n";
            return std::nullopt;
        }
    }
    if (positional != 2)
        return std::nullopt;
    return options;
}

// A WAV file cut short still has a header announcing its full length, and
// the reader fills the missing part with silence. Returns the number of
// sample frames the file really holds when that is fewer than announced.
std::optional<juce::int64> truncatedWavFrames(const juce::File& file, const juce::AudioFormatReader& reader)
{
    juce::FileInputStream in(file);
    if (in.failedToOpen())
        return std::nullopt;
    char riff[4] = {};
    if (in.read(riff, 4) != 4 || std::string(riff, 4) != "RIFF") // RF64 keeps its sizes elsewhere
        return std::nullopt;
    // The first 12 bytes are "RIFF", a size and the form type; the chunks follow, each with a
    // 4-byte id and a 4-byte size.
    in.setPosition(12);
    const juce::int64 fileSize = in.getTotalLength();
    while (in.getPosition() + 8 <= fileSize)
    {
        char id[4] = {};
        in.read(id, 4);
        // Going through uint32 keeps sizes of 2 GiB and more positive.
        const auto size = static_cast<juce::int64>(static_cast<juce::uint32>(in.readInt()));
        if (std::string(id, 4) == "data")
        {
            const juce::int64 frameBytes = static_cast<juce::int64>(reader.numChannels) * (reader.bitsPerSample / 8);
            if (frameBytes <= 0)
                return std::nullopt;
            // The header's size and the bytes left in the file both limit what is there. A stereo
            // 16-bit file (4 bytes a frame) that announces 400000 data bytes but ends after 100000
            // gives 25000 frames against 100000 announced.
            const juce::int64 present = std::min(size, fileSize - in.getPosition()) / frameBytes;
            if (present < reader.lengthInSamples)
                return present;
            return std::nullopt;
        }
        // Chunks are padded to an even length, so one of 5 bytes takes 6; without the extra byte
        // the next id would be read out of step.
        in.setPosition(in.getPosition() + size + (size & 1));
    }
    return juce::int64 { 0 }; // a header without its data chunk
}

juce::File fileFromArgument(const juce::String& path)
{
    // A relative path is resolved against the working directory, and an absolute one is taken as
    // it is. juce::File itself expects absolute paths.
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

void setSetting(juce::ValueTree& settings, const juce::Identifier& id, const juce::var& value)
{
    settings.getChildWithName(id).setProperty(param, value, nullptr);
}

// What the formant slider does: every vertically movable node moves by one
// amount, so that node 0 ends at 1 - F, limited so that no node leaves 0..1.
void moveCurveLikeTheFormantSlider(auxkit::WaveShaper<float>& curve, float proportion)
{
    {
        // The inner scope releases the mutex before update() is called.
        auto& state = curve.getPImpl();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.nodes.empty())
            return;
        // With nodes at 0.5 and 0.9 and F = 0.2, the wanted shift is 0.3, but the second node has
        // room for only 0.1, so node 0 ends at 0.6. For heights within 0..1 each node's range
        // includes 0, so a later clamp can only shrink the shift and never breaks an earlier
        // node's limit.
        float delta = (1.0f - proportion) - state.nodes.front()->point.y;
        for (const auto& node : state.nodes)
            delta = std::clamp(delta, -node->point.y, 1.0f - node->point.y);
        for (auto& node : state.nodes)
            if (node->point.v)
                node->point.y += delta;
    }
    curve.update();
}
} // namespace

// Returns 2 for a bad command line or a help request, 1 when a file cannot be used, and 0 on
// success. The input is checked in full before the output path is touched.
int main(int argc, char** argv)
{
    const auto options = parseArguments(argc, argv);
    if (!options)
    {
        std::cerr << usage;
        return 2;
    }

    // Declared before the other JUCE objects so that it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto inputFile = fileFromArgument(options->input);
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(inputFile));
    if (reader == nullptr)
    {
        std::cerr << "cannot read audio from " << inputFile.getFullPathName() << "\n";
        return 1;
    }
    // The test is whether a count came back, not its value, so a file with 0 frames present is
    // refused too.
    if (const auto frames = truncatedWavFrames(inputFile, *reader))
    {
        std::cerr << inputFile.getFullPathName() << " is truncated: its header announces " << reader->lengthInSamples
                  << " sample frames, the file holds " << *frames << "\n";
        return 1;
    }
    const double sampleRate = reader->sampleRate;
    const auto totalSamples = reader->lengthInSamples;
    // Written as a negation so that a NaN rate is refused as well.
    if (!(sampleRate >= 1.0) || totalSamples < 0 || reader->numChannels < 1)
    {
        std::cerr << "unusable audio format in " << inputFile.getFullPathName() << "\n";
        return 1;
    }

    const auto outputFile = fileFromArgument(options->output);
    // This has to come before the delete below, which would otherwise remove the input.
    if (outputFile == inputFile)
    {
        std::cerr << "the output would overwrite the input\n";
        return 1;
    }
    // FileOutputStream opens an existing file at its end, so an old result would stay in front of
    // the new one.
    outputFile.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream>(outputFile);
    if (static_cast<juce::FileOutputStream*>(stream.get())->failedToOpen())
    {
        std::cerr << "cannot write " << outputFile.getFullPathName() << "\n";
        return 1;
    }
    // Depths of 24 and 32 bits are kept; others, such as 8, are written as 16.
    const int bits = reader->bitsPerSample == 24 || reader->bitsPerSample == 32 ? static_cast<int>(reader->bitsPerSample) : 16;
    juce::WavAudioFormat wav;
    // The writer takes over the stream only on success, so the unique_ptr keeps it until the null
    // check has passed.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), sampleRate, 1, bits, {}, 0));
    if (writer == nullptr)
    {
        std::cerr << "cannot write a WAV file at " << sampleRate << " Hz, " << bits << " bits\n";
        return 1;
    }
    stream.release(); // the writer owns it now

    OrvendaleAudioProcessor processor;
    auto* pitch = processor.parameters.getParameter(juce::String(pitchSpec.id));
    // setValueNotifyingHost expects a normalised value, so the option is converted from the
    // parameter's own range first.
    pitch->setValueNotifyingHost(pitch->convertTo0to1(options->pitch));
    // The settings, the parameters and the curve are all in place before prepareToPlay.
    setSetting(processor.invisibleValueTree, newQualityTreeSpec.id, options->quality);
    setSetting(processor.invisibleValueTree, lowLatencyModeTreeSpec.id, options->lowLatency);
    if (options->formant)
    {
        auto* formant = processor.parameters.getParameter(juce::String(formantSpec.id));
        formant->setValueNotifyingHost(formant->convertTo0to1(*options->formant));
        if (processor.waveShaper != nullptr)
            moveCurveLikeTheFormantSlider(*processor.waveShaper, *options->formant);
    }

    const int block = options->block;
    processor.setPlayConfigDetails(2, 2, sampleRate, block);
    processor.prepareToPlay(sampleRate, block);
    if (processor.engine == nullptr)
        std::cerr << "warning: no voice engine at " << sampleRate << " Hz; the output is the input\n";

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (juce::int64 position = 0; position < totalSamples; position += block)
    {
        // The last block may be short: 1000 samples in blocks of 512 give 512 and then 488.
        const int count = static_cast<int>(std::min<juce::int64>(block, totalSamples - position));
        // processBlock works in place, so the buffer still holds the previous output. Without the
        // clear, a short last block would be processed with old output after its end.
        buffer.clear();
        reader->read(&buffer, 0, count, position, true, false);
        processor.processBlock(buffer, midi);
        // Only count samples of channel 0 are written, so the output is mono and as long as the
        // input.
        if (!writer->writeFromAudioSampleBuffer(buffer, 0, count))
        {
            std::cerr << "writing " << outputFile.getFullPathName() << " failed\n";
            return 1;
        }
    }
    processor.releaseResources();
    // Destroying the writer completes the WAV header and closes the file.
    writer.reset();
    return 0;
}
