#include "media/WaveFileMix.h"

#include "platform/DelphiMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// ---------------------------------------------------------------------------
// TqzWaveIn

int TqzWaveIn::qzGetTimeLen()
{
    // One reading of the header: the tool asks this of every sound often.
    WaveFileInfo info;
    std::int64_t bytes = 0;
    if (!ReadPassFormat(info, bytes))
        return 0;
    const std::int64_t bytesPerSecond = static_cast<std::int64_t>(info.SampleRate) * info.Channels * 2;
    if (bytesPerSecond <= 0)
        return 0;
    const std::int64_t ms = DelphiRound(static_cast<long double>(bytes) / bytesPerSecond * 1000);
    return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

// ---------------------------------------------------------------------------
// TqzWaveFileMix: the table

int TqzWaveFileMix::BlockAlign() const
{
    return Channels * (BitsPerSample / 8);
}

std::int64_t TqzWaveFileMix::BytesPerSecond() const
{
    return static_cast<std::int64_t>(SampleRate) * BlockAlign();
}

std::int64_t TqzWaveFileMix::MsToBytes(std::int64_t Ms) const
{
    // Rounded to a whole frame: a start or fade on an odd byte would tear the
    // samples apart, and one on the wrong channel would swap the channels.
    const int align = BlockAlign();
    if (SampleRate <= 0 || align <= 0)
        return 0;
    return DelphiRound(static_cast<long double>(SampleRate) * Ms / 1000) * align;
}

int TqzWaveFileMix::TimeLen() const
{
    const std::int64_t perSecond = BytesPerSecond();
    if (InputCount <= 0 || perSecond <= 0)
        return 0;
    const std::int64_t ms = DelphiRound(static_cast<long double>(ByteSize) / perSecond * 1000);
    return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

void TqzWaveFileMix::SetTimeLen(int Ms)
{
    ByteSize = std::max<std::int64_t>(MsToBytes(Ms), 0);
}

bool TqzWaveFileMix::AddInput(TqzWaveIn* Input)
{
    if (InputCount >= MaxInputs || !Input)
        return false;
    TqzMixEntry& entry = Inputs[static_cast<std::size_t>(InputCount)];
    entry = TqzMixEntry{};
    entry.Input = Input;
    // A file that cannot be read keeps the format of the others; it fails the
    // output later with its own reason.
    if (Input->Valid()) {
        BitsPerSample = Input->GetBitsPerSample();
        Channels = Input->GetChannels();
        SampleRate = Input->GetSampleRate();
    }
    if (Input->Init())
        entry.DataSize = Input->Size();
    entry.FadeInMs = DefaultFadeMs;
    entry.FadeOutMs = DefaultFadeMs;
    entry.FadeInBytes = MsToBytes(DefaultFadeMs);
    entry.FadeOutBytes = MsToBytes(DefaultFadeMs);
    Input->Flush();
    ++InputCount;
    return true;
}

void TqzWaveFileMix::DeleteInput(int Index)
{
    if (Index < 0 || Index >= InputCount)
        return;
    for (int i = Index; i < InputCount - 1; ++i)
        Inputs[static_cast<std::size_t>(i)] = Inputs[static_cast<std::size_t>(i) + 1];
    Inputs[static_cast<std::size_t>(InputCount) - 1].Input = nullptr;
    --InputCount;
}

void TqzWaveFileMix::ExchangeInputs(int A, int B)
{
    if (A < 0 || A >= InputCount || B < 0 || B >= InputCount)
        return;
    TqzMixEntry& spare = Inputs[MaxInputs];
    spare = Inputs[static_cast<std::size_t>(A)];
    Inputs[static_cast<std::size_t>(A)] = Inputs[static_cast<std::size_t>(B)];
    Inputs[static_cast<std::size_t>(B)] = spare;
    spare = TqzMixEntry{};
}

void TqzWaveFileMix::SetInputStart(int Index, int Ms)
{
    if (Index < 0 || Index >= InputCount)
        return;
    TqzMixEntry& entry = Inputs[static_cast<std::size_t>(Index)];
    entry.StartMs = Ms;
    entry.StartBytes = MsToBytes(Ms);
}

void TqzWaveFileMix::SetFadeIn(int Index, int Ms)
{
    if (Index < 0 || Index >= InputCount)
        return;
    TqzMixEntry& entry = Inputs[static_cast<std::size_t>(Index)];
    entry.FadeInMs = Ms;
    entry.FadeInBytes = MsToBytes(Ms);
}

void TqzWaveFileMix::SetFadeOut(int Index, int Ms)
{
    if (Index < 0 || Index >= InputCount)
        return;
    TqzMixEntry& entry = Inputs[static_cast<std::size_t>(Index)];
    entry.FadeOutMs = Ms;
    entry.FadeOutBytes = MsToBytes(Ms);
}

void TqzWaveFileMix::SetInputFile(int Index, const QString& FileName)
{
    if (Index < 0 || Index >= InputCount)
        return;
    TqzMixEntry& entry = Inputs[static_cast<std::size_t>(Index)];
    if (!entry.Input)
        return;
    if (entry.Input->Busy())
        entry.Input->Flush();
    entry.Input->SetFileName(FileName);
    entry.DataSize = entry.Input->Init() ? entry.Input->Size() : 0;
    entry.Input->Flush();
}

void TqzWaveFileMix::UpdateTimeLen()
{
    if (InputCount <= 0)
        return;
    std::int64_t longest = 0;
    for (int i = 0; i < InputCount; ++i) {
        const TqzMixEntry& entry = Inputs[static_cast<std::size_t>(i)];
        if (entry.Input)
            longest = std::max<std::int64_t>(longest, std::int64_t(entry.Input->qzGetTimeLen()) + entry.StartMs);
    }
    SetTimeLen(static_cast<int>(std::min<std::int64_t>(longest, std::numeric_limits<int>::max())));
}

// ---------------------------------------------------------------------------
// TqzWaveFileMix: a pass

bool TqzWaveFileMix::Init()
{
    ErrorText.clear();
    IsBusy = true;
    MixPos = 0;
    BytePosition = 0;
    for (int i = 0; i < InputCount; ++i) {
        TqzWaveIn* input = Inputs[static_cast<std::size_t>(i)].Input;
        if (input && !input->Busy() && !input->Init()) {
            ErrorText = input->ErrorText;
            Flush();
            return false;
        }
    }
    if (ByteSize == 0)
        UpdateTimeLen();
    return true;
}

void TqzWaveFileMix::Flush()
{
    for (int i = 0; i < InputCount; ++i)
        if (TqzWaveIn* input = Inputs[static_cast<std::size_t>(i)].Input)
            input->Flush();
    IsBusy = false;
}

int TqzWaveFileMix::GetData(void* buffer, int bufferSize)
{
    if (!IsBusy || !buffer || bufferSize <= 0)
        return 0;
    std::int64_t left = ByteSize - MixPos;
    int n = static_cast<int>(std::clamp<std::int64_t>(std::min<std::int64_t>(bufferSize, left), 0, BufferBytes));
    // Blocks hold whole frames, so every block starts on the first channel.
    const int align = std::max(BlockAlign(), 2);
    if (n >= align)
        n -= n % align;
    else
        n -= n % 2;
    if (n <= 0)
        return 0;

    std::memset(MixBuffer.data(), 0, static_cast<std::size_t>(n));
    for (int i = 0; i < InputCount; ++i) {
        const TqzMixEntry& entry = Inputs[static_cast<std::size_t>(i)];
        if (!entry.Input || entry.StartBytes >= MixPos + n || MixPos >= entry.StartBytes + entry.DataSize)
            continue;
        std::int64_t inPos = MixPos - entry.StartBytes;
        int destOff = 0;
        if (inPos < 0) {
            destOff = static_cast<int>(-inPos) & ~1;
            inPos = 0;
        }
        const int want = static_cast<int>(std::min<std::int64_t>(n - destOff, entry.DataSize - inPos));
        auto* in = reinterpret_cast<char*>(InputBuffer.data());
        // An input that starts before the time line (a negative start) is read
        // past its beginning first, so that what is heard is what lies at this time.
        while (entry.Input->Position() < inPos) {
            const std::int64_t skip = std::min<std::int64_t>(BufferBytes, inPos - entry.Input->Position());
            if (entry.Input->GetData(in, static_cast<int>(skip)) <= 0)
                break;
        }
        // An input may hand over less than asked; read on until its share is
        // complete or its data ends.
        int got = 0;
        while (got < want) {
            const int r = entry.Input->GetData(in + got, want - got);
            if (r <= 0)
                break;
            got += r;
        }
        if (got >= 2)
            MixBlock(entry, inPos, destOff, got);
    }
    FadeOutEnd(n);

    std::memcpy(buffer, MixBuffer.data(), static_cast<std::size_t>(n));
    MixPos += n;
    BytePosition = MixPos;
    return n;
}

namespace {

// Rounds halves to even (the default rounding mode of the processor).
inline int RoundEven(double v)
{
#ifdef __SSE2__
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return static_cast<int>(std::nearbyint(v));
#endif
}

// One output sample: the mix so far at background volume b plus the input at
// volume g, limited to 16 bits.
inline std::int16_t MixSample(std::int16_t mix, std::int16_t in, double b, double g)
{
    return static_cast<std::int16_t>(RoundEven(std::clamp(mix * b + in * g, -32768.0, 32767.0)));
}

// The gains of one sample of a sound. The volumes are single-precision values,
// as those of the tool are; every step is computed in double and stored back
// into single precision.
struct Gains {
    float G0;                  // Volume / 100
    float B0;                  // BkVolume / 100
    std::int64_t FadeIn;       // samples of the fade-in
    std::int64_t FadeOutStart; // the fade-out covers the samples after this one
    std::int64_t FadeOut;      // samples of the fade-out

    void At(std::int64_t s, double& g, double& b) const
    {
        float gs = G0;
        float bs = B0;
        if (FadeIn > 0 && s < FadeIn) {
            gs = static_cast<float>(static_cast<double>(gs) * s / FadeIn);
            bs = static_cast<float>((1 - static_cast<double>(bs)) * (1 - static_cast<double>(s) / FadeIn) + bs);
        }
        if (FadeOut > 0 && s > FadeOutStart) {
            const double r = static_cast<double>(s - FadeOutStart) / FadeOut;
            gs = static_cast<float>(gs * (1 - r));
            bs = static_cast<float>((1 - static_cast<double>(bs)) * r + bs);
        }
        g = gs;
        b = bs;
    }
};

// Samples [from, to) of a block, the first being sample s0 of its sound.
void MixScalar(std::int16_t* mix, const std::int16_t* in, int from, int to, std::int64_t s0, const Gains& gains)
{
    for (int i = from; i < to; ++i) {
        double g = 0;
        double b = 0;
        gains.At(s0 + i, g, b);
        mix[i] = MixSample(mix[i], in[i], b, g);
    }
}

#ifdef __SSE2__

// Four samples at once with the gains of each pair; the same operations as
// MixSample, so the results are identical.
inline void Mix4(std::int16_t* mix, const std::int16_t* in, __m128d g01, __m128d g23, __m128d b01, __m128d b23)
{
    const __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mix));
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    const __m128i m32 = _mm_srai_epi32(_mm_unpacklo_epi16(m, m), 16);
    const __m128i x32 = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
    const __m128d lo = _mm_set1_pd(-32768.0);
    const __m128d hi = _mm_set1_pd(32767.0);
    __m128d v01 = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(m32), b01), _mm_mul_pd(_mm_cvtepi32_pd(x32), g01));
    __m128d v23 = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(m32, 0xEE)), b23),
                             _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(x32, 0xEE)), g23));
    v01 = _mm_min_pd(_mm_max_pd(v01, lo), hi);
    v23 = _mm_min_pd(_mm_max_pd(v23, lo), hi);
    const __m128i r = _mm_unpacklo_epi64(_mm_cvtpd_epi32(v01), _mm_cvtpd_epi32(v23));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(mix), _mm_packs_epi32(r, r));
}

inline __m128d ToSingleAndBack(__m128d v)
{
    return _mm_cvtps_pd(_mm_cvtpd_ps(v));
}

// Samples [from, to) with the gains pairGains(s, g, b) gives for the samples s
// and s + 1; the last samples that do not fill four go through MixScalar.
template <typename PairGains>
void MixVector(std::int16_t* mix, const std::int16_t* in, int from, int to, std::int64_t s0, const Gains& gains,
               PairGains pairGains)
{
    int i = from;
    for (; i + 4 <= to; i += 4) {
        const double s = static_cast<double>(s0 + i);
        __m128d g01;
        __m128d g23;
        __m128d b01;
        __m128d b23;
        pairGains(_mm_set_pd(s + 1, s), g01, b01);
        pairGains(_mm_set_pd(s + 3, s + 2), g23, b23);
        Mix4(mix + i, in + i, g01, g23, b01, b23);
    }
    MixScalar(mix, in, i, to, s0, gains);
}

#endif

} // namespace

void TqzWaveFileMix::MixBlock(const TqzMixEntry& entry, std::int64_t inPos, int destOff, int got)
{
    std::int16_t* mix = MixBuffer.data() + destOff / 2;
    const std::int16_t* in = InputBuffer.data();
    const int count = got / 2;
    const std::int64_t s0 = inPos / 2; // the index of in[0] inside the sound, in 16-bit samples
    const Gains gains{static_cast<float>(entry.Volume / 100.0), static_cast<float>(entry.BkVolume / 100.0),
                      entry.FadeInBytes / 2, (entry.DataSize - entry.FadeOutBytes) / 2, entry.FadeOutBytes / 2};

    // The block falls into up to three runs: the fade-in, then either the
    // steady part or the overlap of both fades, then the fade-out.
    const int fadeInEnd =
        gains.FadeIn > 0 ? static_cast<int>(std::clamp<std::int64_t>(gains.FadeIn - s0, 0, count)) : 0;
    const int fadeOutFrom =
        gains.FadeOut > 0 ? static_cast<int>(std::clamp<std::int64_t>(gains.FadeOutStart + 1 - s0, 0, count)) : count;
    const int firstEnd = std::min(fadeInEnd, fadeOutFrom);
    const int lastFrom = std::max(fadeInEnd, fadeOutFrom);
#ifdef __SSE2__
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d g0 = _mm_set1_pd(gains.G0);
    const __m128d b0 = _mm_set1_pd(gains.B0);
    const __m128d oneMinusB0 = _mm_sub_pd(one, b0);
    const __m128d fadeIn = _mm_set1_pd(static_cast<double>(gains.FadeIn));
    const __m128d fadeOutStart = _mm_set1_pd(static_cast<double>(gains.FadeOutStart));
    const __m128d fadeOut = _mm_set1_pd(static_cast<double>(gains.FadeOut));

    MixVector(mix, in, 0, firstEnd, s0, gains, [&](__m128d s, __m128d& g, __m128d& b) {
        g = ToSingleAndBack(_mm_div_pd(_mm_mul_pd(g0, s), fadeIn));
        b = ToSingleAndBack(_mm_add_pd(_mm_mul_pd(oneMinusB0, _mm_sub_pd(one, _mm_div_pd(s, fadeIn))), b0));
    });
    if (fadeInEnd <= fadeOutFrom)
        MixVector(mix, in, firstEnd, lastFrom, s0, gains, [&](__m128d, __m128d& g, __m128d& b) {
            g = g0;
            b = b0;
        });
    else
        MixScalar(mix, in, firstEnd, lastFrom, s0, gains);
    MixVector(mix, in, lastFrom, count, s0, gains, [&](__m128d s, __m128d& g, __m128d& b) {
        const __m128d r = _mm_div_pd(_mm_sub_pd(s, fadeOutStart), fadeOut);
        g = ToSingleAndBack(_mm_mul_pd(g0, _mm_sub_pd(one, r)));
        b = ToSingleAndBack(_mm_add_pd(_mm_mul_pd(oneMinusB0, r), b0));
    });
#else
    (void)firstEnd;
    (void)lastFrom;
    MixScalar(mix, in, 0, count, s0, gains);
#endif
}

void TqzWaveFileMix::FadeOutEnd(int n)
{
    const std::int64_t d = FadeOutAtEndBytes;
    const std::int64_t half = d / 2;
    const std::int64_t fadeStart = ByteSize - d;
    if (!FadeOutAtEnd || half <= 0 || MixPos + n <= fadeStart)
        return;
    // The first sample of the block inside the fade region.
    std::int64_t from = std::max(fadeStart, MixPos) - MixPos;
    from += from & 1;
    for (std::int64_t off = from; off + 1 < n; off += 2) {
        const std::int64_t p = (MixPos + off - fadeStart) / 2;
        const double factor = 1 - static_cast<double>(p) / half;
        std::int16_t& sample = MixBuffer[static_cast<std::size_t>(off / 2)];
        sample = static_cast<std::int16_t>(RoundEven(std::clamp(sample * factor, -32768.0, 32767.0)));
    }
}
