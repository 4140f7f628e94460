#include "sig/Fft.h"

#include "sig/VectorOps.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace sig
{

namespace
{
// FFTW's planner keeps process-wide state and is not thread-safe.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::atomic<int>& measuredPlanCount()
{
    static std::atomic<int> count { 0 };
    return count;
}
} // namespace

// Out-of-place plans between the object's own arrays. Swapping real and
// imaginary parts of input and output gives the inverse from a forward plan.
struct SplitFft::Plans
{
    float* inRe = nullptr;
    float* inIm = nullptr;
    float* outRe = nullptr;
    float* outIm = nullptr;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;

    void destroy()
    {
        for (fftwf_plan plan : { forward, inverse })
            if (plan != nullptr)
                fftwf_destroy_plan(plan);
        fftwf_free(inRe); // the one block of all four arrays
    }
};

namespace
{
float* allocateReals(int n)
{
    float* p = fftwf_alloc_real(static_cast<size_t>(std::max(n, 1)));
    if (p == nullptr)
        throw std::bad_alloc();
    zero(p, n);
    return p;
}

// Asks for the measured plan first (free when measurePlans has made it),
// then estimates. Runs under plannerMutex.
template <typename MakePlan>
fftwf_plan planFast(MakePlan makePlan, bool& measured)
{
    if (fftwf_plan plan = makePlan(FFTW_MEASURE | FFTW_WISDOM_ONLY))
    {
        measured = true;
        return plan;
    }
    measured = false;
    return makePlan(FFTW_ESTIMATE);
}

template <typename MakePlan>
void measure(MakePlan makePlan)
{
    // FFTW keeps what it measured as wisdom (no time limit: a search cut
    // short is not kept). Already measured problems return at once.
    std::lock_guard<std::mutex> lock(plannerMutex());
    if (fftwf_plan known = makePlan(FFTW_MEASURE | FFTW_WISDOM_ONLY))
    {
        fftwf_destroy_plan(known);
        return;
    }
    if (fftwf_plan plan = makePlan(FFTW_MEASURE))
    {
        fftwf_destroy_plan(plan);
        measuredPlanCount().fetch_add(1, std::memory_order_relaxed);
    }
}

fftwf_plan planSplit(int size, float* inRe, float* inIm, float* outRe, float* outIm, unsigned flags)
{
    fftwf_iodim dim { size, 1, 1 };
    return fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, inRe, inIm, outRe, outIm, flags);
}

} // namespace

SplitFft::SplitFft(int fftOrder) : order(fftOrder), size(1 << fftOrder), plans(new Plans())
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    Plans& p = *plans;
    try
    {
        // One block, so that FFTW's wisdom (which holds the distances between
        // split arrays) applies to every object of a size.
        p.inRe = allocateReals(4 * size);
        p.inIm = p.inRe + size;
        p.outRe = p.inRe + 2 * size;
        p.outIm = p.inRe + 3 * size;
    }
    catch (...)
    {
        delete plans;
        throw;
    }
    bool measured = false;
    p.forward = planFast([&](unsigned flags) { return planSplit(size, p.inRe, p.inIm, p.outRe, p.outIm, flags); },
                         measured);
    p.inverse = planFast([&](unsigned flags) { return planSplit(size, p.inIm, p.inRe, p.outIm, p.outRe, flags); },
                         measured);
    if (p.forward == nullptr || p.inverse == nullptr)
    {
        p.destroy();
        delete plans;
        throw std::bad_alloc();
    }
}

SplitFft::~SplitFft()
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    plans->destroy();
    delete plans;
}

void SplitFft::run(bool isForward, float* re, float* im) const
{
    Plans& p = *plans;
    copy(re, p.inRe, size);
    copy(im, p.inIm, size);
    fftwf_execute(isForward ? p.forward : p.inverse);
    copy(p.outRe, re, size);
    copy(p.outIm, im, size);
}

void SplitFft::forward(float* re, float* im) const { run(true, re, im); }
void SplitFft::inverse(float* re, float* im) const { run(false, re, im); }

void RealFft::execute() const { fftwf_execute(static_cast<fftwf_plan>(plan)); }

namespace
{
// FFTW's wisdom holds the arrays' alignment and whether they overlap, so the
// arrays of a transform are laid out in one block, the same way for the
// measurement and for every later plan: the input, then the bins on a
// 64-byte boundary.
struct RealFftLayout
{
    explicit RealFftLayout(int size)
        : offset((size + 15) / 16 * 16), block(allocateReals(offset + 2 * (size / 2 + 1))), in(block),
          out(block + offset)
    {
    }

    int offset;
    float* block;
    float *in, *out;
};

fftwf_plan planReal(int size, float* in, float* out, unsigned flags)
{
    return fftwf_plan_dft_r2c_1d(size, in, reinterpret_cast<fftwf_complex*>(out), flags | FFTW_PRESERVE_INPUT);
}
} // namespace

RealFft::RealFft(int order) : size(1 << order)
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    const RealFftLayout layout(size);
    in = layout.in;
    out = layout.out;
    plan = planFast([&](unsigned flags) { return planReal(size, in, out, flags); }, measured);
    if (plan == nullptr)
    {
        fftwf_free(in);
        throw std::bad_alloc();
    }
    zero(in, size); // planning may have written the arrays
}

RealFft::~RealFft()
{
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftwf_destroy_plan(static_cast<fftwf_plan>(plan));
    }
    fftwf_free(in); // the one block of both arrays
}

void RealFft::measurePlans(int order)
{
    const int size = 1 << order;
    const RealFftLayout layout(size);
    measure([&](unsigned flags) { return planReal(size, layout.in, layout.out, flags); });
    fftwf_free(layout.block);
}

// ---- measured FFT plans kept between runs --------------------------------

namespace
{
constexpr const char* planHeader = "tessivox-fft-plans 1";

// FNV-1a: enough to tell a damaged file from a whole one.
std::uint64_t checksum(const char* data, size_t n)
{
    std::uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i)
    {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// The FFTW build: its version, compiler and codelet set, as FFTW tells them.
std::string fftwBuild()
{
    std::string build = std::string(fftwf_version) + " " + fftwf_cc + " " + fftwf_codelet_optim;
    for (char& c : build)
        if (c == '\n' || c == '\r')
            c = ' ';
    return build;
}

std::string hex(std::uint64_t v)
{
    static const char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4)
        s[static_cast<size_t>(i)] = digits[v & 15];
    return s;
}
} // namespace

std::string exportPlans()
{
    std::string wisdom;
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        char* text = fftwf_export_wisdom_to_string();
        if (text == nullptr)
            return {};
        wisdom = text;
        std::free(text);
    }
    return std::string(planHeader) + "\n" + fftwBuild() + "\n" + std::to_string(wisdom.size()) + " "
           + hex(checksum(wisdom.data(), wisdom.size())) + "\n" + wisdom;
}

bool importPlans(const std::string& text)
{
    // Header, build and the length-and-checksum line, each ended by a newline.
    size_t at = 0;
    std::string lines[3];
    for (auto& line : lines)
    {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        line = text.substr(at, end - at);
        at = end + 1;
    }
    if (lines[0] != planHeader || lines[1] != fftwBuild())
        return false;
    const size_t space = lines[2].find(' ');
    if (space == std::string::npos || space == 0 || space > 12 || lines[2].size() - space - 1 != 16)
        return false;
    size_t length = 0;
    for (size_t i = 0; i < space; ++i)
    {
        const char c = lines[2][i];
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    if (length == 0 || text.size() - at != length)
        return false;
    const std::string wisdom = text.substr(at);
    if (lines[2].substr(space + 1) != hex(checksum(wisdom.data(), wisdom.size())))
        return false;
    // FFTW leaves its plans as they were when it refuses the text.
    std::lock_guard<std::mutex> lock(plannerMutex());
    return fftwf_import_wisdom_from_string(wisdom.c_str()) != 0;
}

int plansMeasured() { return measuredPlanCount().load(std::memory_order_relaxed); }

void forgetPlans()
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    fftwf_forget_wisdom();
}

} // namespace sig
