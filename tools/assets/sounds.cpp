// The game's sounds: synthesised, then encoded as Ogg Vorbis.
//
// Every sound is built from a few enveloped tones and filtered noise bursts
// that begin after 64 samples of silence (the codec smears a sharp attack a
// little ahead of itself), faded in and out so that it starts and ends on
// silence (no click), then balanced in loudness with a peak well under full
// scale: the game plays several at once (one per present letter of a guess).
// Noise comes from a fixed-seed generator and the Ogg stream of each file has
// a fixed serial number, so the files are byte-for-byte reproducible.

#include "tools/assets/asset_list.h"
#include "tools/assets/generator.h"
#include "tools/assets/raster.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string_view>
#include <vector>

namespace vantle_assets {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kRate = static_cast<float>(kSoundRate);

using Buffer = std::vector<float>;

// Small xorshift generator: the same seed gives the same noise on every machine.
class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed ? seed : 1u) {}
    float next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<float>(s_ & 0xFFFFFF) / 8388607.5f - 1.0f;
    }

private:
    uint32_t s_;
};

// A partial of a tone: frequency ratio to the fundamental and relative level.
struct Partial {
    float ratio;
    float level;
};

// A tone: starts at `start` seconds, lasts `length`, glides from `freq` to
// `freq_end`, rises over `attack` and decays exponentially with time constant
// `decay` (0: holds), and releases over its last `release` seconds.
struct Tone {
    float start, length;
    float freq, freq_end;
    float level;
    float attack, decay, release;
    std::vector<Partial> partials;
    float vibrato_depth = 0, vibrato_rate = 0; // relative depth, Hz
};

int frames_of(float seconds)
{
    return static_cast<int>(std::lround(seconds * kRate));
}

// Silence before every sound's first event, in sample frames.
constexpr int kLead = 64;

float envelope(float t, float length, float attack, float decay, float release)
{
    if (t < 0 || t >= length)
        return 0;
    float e = 1;
    if (t < attack) {
        const float s = std::sin(0.5f * kPi * t / attack);
        e = s * s;
    } else if (decay > 0) {
        e = std::exp(-(t - attack) / decay);
    }
    const float left = length - t;
    if (release > 0 && left < release)
        e *= 0.5f - 0.5f * std::cos(kPi * left / release);
    return e;
}

void add_tone(Buffer &b, const Tone &tone)
{
    const int first = kLead + frames_of(tone.start);
    const int count = frames_of(tone.length);
    double phase = 0; // in cycles
    for (int i = 0; i < count && first + i < static_cast<int>(b.size()); ++i) {
        const float t = i / kRate;
        const float u = t / tone.length;
        float f = tone.freq * std::pow(tone.freq_end / tone.freq, u);
        if (tone.vibrato_depth > 0)
            f *= 1 + tone.vibrato_depth * std::sin(2 * kPi * tone.vibrato_rate * t);
        phase += f / kRate;
        float v = 0;
        for (const Partial &p : tone.partials) {
            if (tone.freq * p.ratio >= kRate * 0.45f)
                continue; // keep clear of aliasing
            v += p.level *
                 static_cast<float>(std::sin(2.0 * std::numbers::pi * std::fmod(phase * p.ratio, 1.0)));
        }
        b[first + i] += tone.level * v * envelope(t, tone.length, tone.attack, tone.decay, tone.release);
    }
}

// A noise burst through a one-pole low-pass (cutoff in Hz, sweeping from
// `cut` to `cut_end`) and, when `high` is set, a one-pole high-pass.
struct Burst {
    float start, length, level;
    float attack, decay, release;
    float cut, cut_end;
    float high;
    uint32_t seed;
};

void add_noise(Buffer &b, const Burst &n)
{
    Noise rng(n.seed);
    const int first = kLead + frames_of(n.start);
    const int count = frames_of(n.length);
    float low = 0, prev_in = 0, high = 0;
    for (int i = 0; i < count && first + i < static_cast<int>(b.size()); ++i) {
        const float t = i / kRate;
        const float cut = n.cut * std::pow(n.cut_end / n.cut, t / n.length);
        const float a = 1 - std::exp(-2 * kPi * cut / kRate);
        low += a * (rng.next() - low);
        float v = low;
        if (n.high > 0) {
            const float r = std::exp(-2 * kPi * n.high / kRate);
            high = r * (high + v - prev_in);
            prev_in = v;
            v = high;
        }
        b[first + i] += n.level * v * envelope(t, n.length, n.attack, n.decay, n.release);
    }
}

// Removes any DC offset, fades the ends to silence and sets the loudness:
// scaled to the RMS level `rms`, but never past a peak of 0.6 (several sounds
// can play at once and the mix must not clip).
void finish(Buffer &b, float rms)
{
    double mean = 0;
    for (float v : b)
        mean += v;
    mean /= static_cast<double>(b.size());
    for (float &v : b)
        v -= static_cast<float>(mean);
    const int in = std::min<int>(kLead + frames_of(0.002f), b.size() / 4);
    const int out = std::min<int>(frames_of(0.012f), b.size() / 4);
    for (int i = 0; i < in; ++i)
        b[i] *= 0.5f - 0.5f * std::cos(kPi * i / in);
    for (int i = 0; i < out; ++i)
        b[b.size() - 1 - i] *= 0.5f - 0.5f * std::cos(kPi * i / out);
    b.front() = 0;
    b.back() = 0;
    float max = 0;
    double energy = 0;
    for (float v : b) {
        max = std::max(max, std::fabs(v));
        energy += static_cast<double>(v) * v;
    }
    const float current = static_cast<float>(std::sqrt(energy / static_cast<double>(b.size())));
    if (max <= 0 || current <= 0)
        return;
    const float gain = std::min(rms / current, 0.6f / max);
    for (float &v : b)
        v *= gain;
}

float note(int midi)
{
    return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f);
}

// Timbres.
const std::vector<Partial> kSine = {{1, 1}};
const std::vector<Partial> kBell = {{1, 1}, {2, 0.32f}, {3, 0.12f}, {4.2f, 0.06f}};
const std::vector<Partial> kMarimba = {{1, 1}, {4, 0.18f}, {9.2f, 0.03f}};
const std::vector<Partial> kSoftSquare = {{1, 1}, {3, 0.3f}, {5, 0.14f}, {7, 0.06f}};
const std::vector<Partial> kWood = {{1, 1}, {2.76f, 0.35f}, {5.4f, 0.1f}};
const std::vector<Partial> kFlute = {{1, 1}, {2, 0.12f}, {3, 0.05f}};

Buffer make_hover(int frames)
{
    Buffer b(frames);
    add_tone(b, {0, 0.06f, 1568, 1760, 1, 0.003f, 0.016f, 0.01f, {{1, 1}, {2, 0.15f}}});
    finish(b, 0.05f);
    return b;
}

Buffer make_click(int frames)
{
    Buffer b(frames);
    add_tone(b, {0, 0.11f, 620, 430, 1, 0.0015f, 0.028f, 0.02f, kWood});
    add_noise(b, {0, 0.02f, 0.5f, 0.0008f, 0.004f, 0.008f, 9000, 4000, 1500, 11});
    finish(b, 0.08f);
    return b;
}

Buffer make_first_letter(int frames)
{
    Buffer b(frames);
    add_tone(b, {0, 0.3f, note(76), note(76), 0.8f, 0.004f, 0.12f, 0.05f, kBell});
    add_tone(b, {0.09f, 0.36f, note(83), note(83), 1, 0.004f, 0.14f, 0.08f, kBell});
    finish(b, 0.09f);
    return b;
}

Buffer make_correct(int frames)
{
    Buffer b(frames);
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        const float start = 0.085f * i;
        const bool last = i == 3;
        add_tone(b, {start, 1.2f - start, note(notes[i]), note(notes[i]), last ? 1.0f : 0.8f, 0.004f,
                     last ? 0.42f : 0.22f, 0.25f, kBell});
    }
    // A soft chord under the arpeggio rounds it off.
    for (int n : {60, 64, 67})
        add_tone(b, {0.25f, 0.95f, note(n), note(n), 0.18f, 0.08f, 0.4f, 0.4f, kFlute});
    finish(b, 0.11f);
    return b;
}

Buffer make_incorrect(int frames)
{
    Buffer b(frames);
    add_tone(b, {0, 0.36f, note(63), note(62) * 1.01f, 1, 0.012f, 0, 0.08f, kSoftSquare, 0.012f, 6});
    add_tone(b, {0.34f, 0.5f, note(58), note(56), 1, 0.02f, 0.5f, 0.22f, kSoftSquare, 0.018f, 5});
    add_noise(b, {0, 0.84f, 0.05f, 0.05f, 0.4f, 0.2f, 700, 300, 0, 12});
    finish(b, 0.10f);
    return b;
}

Buffer make_correct_letter(int frames)
{
    Buffer b(frames);
    add_tone(b, {0, 0.3f, note(81), note(81), 1, 0.002f, 0.075f, 0.08f, kMarimba});
    add_tone(b, {0, 0.3f, note(93), note(93), 0.25f, 0.002f, 0.05f, 0.08f, kSine});
    finish(b, 0.09f);
    return b;
}

Buffer make_incorrect_letter(int frames)
{
    Buffer b(frames);
    add_tone(b, {0, 0.21f, 170, 105, 1, 0.003f, 0.05f, 0.06f, {{1, 1}, {2, 0.2f}}});
    add_noise(b, {0, 0.06f, 0.35f, 0.001f, 0.012f, 0.03f, 900, 300, 0, 13});
    finish(b, 0.09f);
    return b;
}

Buffer make_yellow_letter(int frames)
{
    Buffer b(frames);
    add_tone(b, {0, 0.12f, note(73), note(73), 0.75f, 0.003f, 0.05f, 0.05f, kFlute});
    add_tone(b, {0.06f, 0.24f, note(76), note(76), 1, 0.003f, 0.08f, 0.1f, kFlute, 0.01f, 9});
    finish(b, 0.08f);
    return b;
}

Buffer make_hint(int frames)
{
    Buffer b(frames);
    float f = note(79);
    for (int i = 0; i < 7; ++i) {
        const float start = 0.045f * i;
        add_tone(b, {start, 0.7f - start, f, f, 1 - 0.06f * i, 0.003f, 0.1f, 0.2f, {{1, 1}, {3.01f, 0.08f}}});
        f *= 1.1892f; // up a minor third
    }
    add_noise(b, {0, 0.6f, 0.06f, 0.2f, 0.2f, 0.2f, 9000, 12000, 5000, 14});
    finish(b, 0.08f);
    return b;
}

Buffer make_logo(int frames)
{
    Buffer b(frames);
    // A filtered-noise swell that opens up into a bell chord.
    add_noise(b, {0, 0.5f, 0.9f, 0.4f, 0, 0.12f, 300, 5000, 0, 15});
    const int chord[] = {60, 64, 67, 72, 76};
    for (int i = 0; i < 5; ++i) {
        const float start = 0.36f + 0.025f * i;
        add_tone(b, {start, 1.5f - start, note(chord[i]), note(chord[i]), 0.7f, 0.005f, 0.45f, 0.4f, kBell});
    }
    add_tone(b, {0.36f, 1.14f, note(48), note(48), 0.35f, 0.03f, 0.5f, 0.4f, kFlute});
    finish(b, 0.1f);
    return b;
}

Buffer make_type(int frames)
{
    Buffer b(frames);
    add_noise(b, {0, 0.015f, 0.7f, 0.0005f, 0.003f, 0.006f, 12000, 6000, 2500, 16});
    add_tone(b, {0, 0.06f, 1900, 1700, 0.3f, 0.001f, 0.008f, 0.02f, kSine});
    add_tone(b, {0.002f, 0.058f, 260, 220, 0.5f, 0.002f, 0.014f, 0.02f, kSine});
    finish(b, 0.05f);
    return b;
}

Buffer make_clock(int frames)
{
    Buffer b(frames);
    add_tone(b, {0, 0.09f, note(83), note(83), 1, 0.004f, 0, 0.03f, kSoftSquare});
    add_tone(b, {0.15f, 0.2f, note(83), note(83), 1, 0.004f, 0.08f, 0.05f, kSoftSquare});
    finish(b, 0.09f);
    return b;
}

const std::function<Buffer(int)> kMakers[kSoundCount] = {
    make_hover,
    make_click,
    make_first_letter,
    make_correct,
    make_incorrect,
    make_correct_letter,
    make_incorrect_letter,
    make_yellow_letter,
    make_hint,
    make_logo,
    make_type,
    make_clock,
};

// Encodes mono samples as Ogg Vorbis with a fixed stream serial number.
bool encode(const Buffer &samples, int serial, const char *title, std::vector<unsigned char> &out)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, kSoundRate, 0.4f) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", title);
    vorbis_comment_add_tag(&vc, "ALBUM", "Vantle");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    auto append = [&out](const ogg_page &og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page og;
    // The audio starts on a fresh page, as decoders expect.
    while (ogg_stream_flush(&os, &og) != 0)
        append(og);

    const int chunk = 1024;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        const int n = static_cast<int>(std::min<size_t>(chunk, samples.size() - pos));
        if (n > 0) {
            float **buffer = vorbis_analysis_buffer(&vd, n);
            std::copy(samples.begin() + static_cast<ptrdiff_t>(pos),
                      samples.begin() + static_cast<ptrdiff_t>(pos) + n, buffer[0]);
            vorbis_analysis_wrote(&vd, n);
            pos += static_cast<size_t>(n);
        } else {
            vorbis_analysis_wrote(&vd, 0); // end of stream
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    append(og);
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

} // namespace

bool write_sounds(const GeneratorInput &in)
{
    bool ok = true;
    for (int i = 0; i < kSoundCount; ++i) {
        const SoundFile &file = kSounds[i];
        const Buffer samples = kMakers[i](file.frames);
        std::vector<unsigned char> bytes;
        const char *name = file.path + std::string_view(file.path).rfind('/') + 1;
        if (!encode(samples, 0x56414E00 + i, name, bytes)) {
            std::printf("assets: cannot encode %s\n", file.path);
            ok = false;
            continue;
        }
        ok = save_bytes_atomically(in.root + "/" + file.path, bytes.data(), bytes.size()) && ok;
    }
    return ok;
}

} // namespace vantle_assets
