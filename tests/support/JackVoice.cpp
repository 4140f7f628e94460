// A JACK client for the end-to-end tests: it plays a voice into the ports it
// is given (a synthetic harmonic series, or a mono WAV file, looped) and can
// record another port and print the median f0 of what it heard.
//
//   tessivox-jackvoice [--f0 HZ] [--top HZ] [--wav FILE] [--level A]
//                      [--to PORT]... [--from PORT] [--record FILE]
//                      [--seconds S] [--report-f0] [--wait-ports]
//
// It runs for S seconds (forever without --seconds, until SIGTERM/SIGINT).
// With --wait-ports it starts before the ports it is given exist and
// connects them as they appear; it prints "started T" (the wall clock, in
// seconds, of its first recorded sample) so that a recording can be set
// against other clocks.

#include "SyntheticVoice.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// The signal handler only sets this flag; main polls it and does the shutdown itself, where calls
// not allowed in a handler are possible.
std::atomic<bool> stopRequested {false};

void onSignal(int) { stopRequested.store(true); }

// Shared between main and JACK's process thread. main fills the vectors and ports before
// activating the client; from then on the callback alone moves the position and writes the
// recording. Neither vector may be resized while the client is active, because the callback reads
// and writes their storage.
struct Player
{
    std::vector<float> voice;
    size_t position = 0;
    std::vector<float> recording;
    // Samples below this index are complete and may be read by another thread.
    std::atomic<size_t> recorded {0};
    jack_port_t* out = nullptr;
    jack_port_t* in = nullptr;
};

// Runs on JACK's real-time thread, so it must not allocate, lock or touch files; it only copies
// between port buffers and memory prepared by main.
int process(jack_nframes_t frames, void* arg)
{
    auto& p = *static_cast<Player*>(arg);
    auto* out = static_cast<float*>(jack_port_get_buffer(p.out, frames));
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        // Silence is written out explicitly, because an output port's buffer must be filled in
        // every cycle.
        out[i] = p.voice.empty() ? 0.0f : p.voice[p.position];
        if (!p.voice.empty() && ++p.position == p.voice.size())
            p.position = 0;
    }
    if (p.in != nullptr)
    {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(p.in, frames));
        // Relaxed is enough here, since no other thread changes the count.
        size_t at = p.recorded.load(std::memory_order_relaxed);
        // Limited to the room left: with 480000 samples of room and 479900 taken, a block of 256
        // stores 100 and later blocks store 0.
        const size_t n = std::min<size_t>(frames, p.recording.size() - at);
        std::memcpy(p.recording.data() + at, in, n * sizeof(float));
        // The release comes after the copy, so a reader that acquires this count also sees the
        // samples below it.
        p.recorded.store(at + n, std::memory_order_release);
    }
    return 0;
}

// WAV numbers are little-endian; building them from bytes works at any alignment. 80 BB 00 00
// becomes 0xBB80 = 48000. The top byte is widened first, as shifting 128 or more by 24 would
// overflow an int.
uint32_t readU32(const unsigned char* b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24; }
uint16_t readU16(const unsigned char* b) { return uint16_t(b[0] | b[1] << 8); }

// First channel of a 16-bit or float PCM WAV; empty on anything else.
std::vector<float> readWav(const std::string& path, double& rate)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), {});
    std::vector<float> samples;
    // A file that cannot be opened yields no bytes and is turned away here too.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return samples;
    int channels = 0, bits = 0, format = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = readU32(bytes.data() + at + 4);
        const unsigned char* body = bytes.data() + at + 8;
        // The size field may claim more than the file holds, so reading is limited to the bytes
        // present. The loop condition keeps the subtraction from wrapping.
        const size_t available = std::min<size_t>(size, bytes.size() - at - 8);
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && available >= 16)
        {
            format = readU16(body);
            channels = readU16(body + 2);
            rate = readU32(body + 4);
            bits = readU16(body + 14);
        }
        else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && channels > 0)
        {
            // Stepping by whole frames picks out the first channel: 16-bit stereo has 2 * 2 = 4
            // bytes a frame. An incomplete last frame is dropped, and a frame size of 0 skips the
            // loop.
            const size_t frameBytes = size_t(channels) * size_t(bits / 8);
            for (size_t i = 0; frameBytes > 0 && (i + 1) * frameBytes <= available; ++i)
            {
                const unsigned char* s = body + i * frameBytes;
                // The cast to int16_t brings the sign back: 0x8000 is -32768 and becomes -1.0.
                if (format == 1 && bits == 16)
                    samples.push_back(int16_t(readU16(s)) / 32768.0f);
                else if (format == 3 && bits == 32)
                {
                    float v;
                    std::memcpy(&v, s, 4);
                    samples.push_back(v);
                }
            }
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

// Writes mono 32-bit float (format 3) after a 44-byte header. The RIFF size leaves out its own
// first 8 bytes, hence 36 + data: 48000 samples give 192000 and 192036.
void writeWav(const std::string& path, const float* x, size_t n, uint32_t rate)
{
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4); u32(uint32_t(36 + n * 4)); f.write("WAVE", 4);
    f.write("fmt ", 4); u32(16); u16(3); u16(1); u32(rate); u32(rate * 4); u16(4); u16(32);
    f.write("data", 4); u32(uint32_t(n * 4));
    f.write(reinterpret_cast<const char*>(x), std::streamsize(n * 4));
}

} // namespace

int main(int argc, char** argv)
{
    double f0 = 200.0, top = 1500.0, level = 0.3, seconds = -1.0;
    std::string wav, from, record;
    std::vector<std::string> to;
    bool reportF0 = false, waitPorts = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        // Takes the argument after the option and moves i past it, so the main loop does not read
        // the value as an option.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) { std::fprintf(stderr, "jackvoice: %s needs a value\n", a.c_str()); std::exit(2); }
            return argv[++i];
        };
        if (a == "--f0") f0 = std::atof(next().c_str());
        else if (a == "--top") top = std::atof(next().c_str());
        else if (a == "--level") level = std::atof(next().c_str());
        else if (a == "--wav") wav = next();
        else if (a == "--to") to.push_back(next());
        else if (a == "--from") from = next();
        else if (a == "--record") record = next();
        else if (a == "--seconds") seconds = std::atof(next().c_str());
        else if (a == "--report-f0") reportF0 = true;
        else if (a == "--wait-ports") waitPorts = true;
        else { std::fprintf(stderr, "jackvoice: unknown option %s\n", a.c_str()); return 2; }
    }

    jack_status_t status;
    // With JackNoStartServer the call fails when no server is running instead of launching one.
    jack_client_t* client = jack_client_open("jackvoice", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf(stderr, "jackvoice: no JACK server\n");
        return 1;
    }
    const double rate = jack_get_sample_rate(client);

    Player player;
    if (!wav.empty())
    {
        double fileRate = rate;
        player.voice = readWav(wav, fileRate);
        // Nothing here resamples, so a file at another rate would play at the wrong speed and
        // pitch; it is refused instead.
        if (player.voice.empty() || static_cast<long>(fileRate) != static_cast<long>(rate))
        {
            std::fprintf(stderr, "jackvoice: %s is not a mono-readable WAV at %.0f Hz\n", wav.c_str(), rate);
            return 1;
        }
    }
    else if (f0 > 0.0)
    {
        synthetic::Voice v;
        v.f0 = f0;
        v.sampleRate = rate;
        v.amplitude = level;
        v.highestHarmonicHz = top;
        // A whole number of periods, so the loop has no seam.
        const int periods = std::max(1, static_cast<int>(rate / f0));
        // At 48000 Hz and 210 Hz, 228 periods take 52114.29 samples. The length is rounded to
        // 52114 and f0 then moved to 228 * 48000 / 52114 = 210.001 Hz, so that the periods fit it
        // exactly.
        v.length = static_cast<int>(std::lround(periods * rate / f0));
        v.f0 = periods * rate / v.length;
        player.voice = synthetic::makeVoice(v);
    }

    // A run without a time limit still records into a fixed buffer, of ten seconds; process stops
    // storing once it is full.
    const double recordSeconds = seconds > 0.0 ? seconds : 10.0;
    if (!from.empty())
        player.recording.assign(static_cast<size_t>(recordSeconds * rate), 0.0f);

    player.out = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (!from.empty())
        player.in = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    // The callback may run as soon as the client is activated, so the voice, the recording buffer
    // and the ports are all set up before that. Connections have to wait until after it.
    jack_set_process_callback(client, process, &player);
    if (player.out == nullptr || jack_activate(client) != 0)
    {
        std::fprintf(stderr, "jackvoice: cannot start\n");
        return 1;
    }
    // One connection per port; with --wait-ports retried until it exists.
    std::vector<std::pair<std::string, std::string>> pending;
    // The full name is asked of JACK, not built from "jackvoice", because the server may give the
    // client another name when that one is taken.
    for (const auto& port : to)
        pending.emplace_back(jack_port_name(player.out), port);
    if (!from.empty())
        pending.emplace_back(from, jack_port_name(player.in));
    // Connects each pair whose two ports both exist and takes it off the list, so a later call
    // retries only what is left.
    auto connectPending = [&](bool complain) {
        for (auto it = pending.begin(); it != pending.end();)
        {
            if (jack_port_by_name(client, it->first.c_str()) != nullptr
                && jack_port_by_name(client, it->second.c_str()) != nullptr
                && jack_connect(client, it->first.c_str(), it->second.c_str()) == 0)
                it = pending.erase(it);
            else if (complain)
                std::fprintf(stderr, "jackvoice: cannot connect %s to %s\n", it->first.c_str(), (it++)->second.c_str());
            else
                ++it;
        }
    };
    // Without --wait-ports there is this one attempt; a failure is reported but the run goes on
    // without that connection.
    connectPending(!waitPorts);
    if (!waitPorts)
        pending.clear();

    if (waitPorts)
    {
        // The wall clock of the first recorded sample: now, less what is recorded so far.
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        // Recording began on activation, a little before this point: 4800 samples at 48000 Hz put
        // the start 0.1 s back.
        std::printf("started %.6f\n", now - static_cast<double>(player.recorded.load()) / rate);
        // Into a pipe, stdout is buffered in blocks, and the line would otherwise reach its reader
        // only at exit.
        std::fflush(stdout);
    }

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // A steady clock, so that setting the system time does not change the length of the run.
    const auto start = std::chrono::steady_clock::now();
    while (!stopRequested.load())
    {
        // Polls quickly while ports are still awaited, so that they are connected soon after they
        // appear.
        std::this_thread::sleep_for(std::chrono::milliseconds(waitPorts && !pending.empty() ? 2 : 20));
        if (!pending.empty())
            connectPending(false);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (seconds > 0.0 && elapsed.count() >= seconds)
            break;
    }
    // After this the callback no longer runs, and the recording can be read without it changing.
    jack_deactivate(client);

    const size_t n = player.recorded.load(std::memory_order_acquire);
    // Without --from nothing was recorded, and the file gets a header with no samples.
    if (!record.empty())
        writeWav(record, player.recording.data(), n, static_cast<uint32_t>(rate));
    if (reportF0)
    {
        // Skip the first second: ports connect and the engine settles.
        const size_t skip = std::min<size_t>(n, static_cast<size_t>(rate));
        // A recording of a second or less is skipped whole, which leaves this empty.
        std::vector<float> heard(player.recording.begin() + long(skip), player.recording.begin() + long(n));
        const double found = synthetic::medianF0(heard, rate, 50.0, 1000.0, 4096, 2048);
        std::printf("f0 %.2f\n", found);
    }
    jack_client_close(client);
    return 0;
}
