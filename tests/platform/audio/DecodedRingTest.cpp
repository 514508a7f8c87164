/*
 * Checks DecodedRing, a ring of interleaved 16-bit frames, by running table-driven scripts of
 * writes, reads and clears on a fresh ring. Each read and every counter is compared against a
 * model kept in two running frame counts. Samples are numbered so a read shows exactly which
 * frames came out. Reads go into a zeroed mix one frame longer than asked, so any write past the
 * request shows up. A second test checks that reading adds gain-scaled, rounded samples to what
 * the mix already holds.
 */
#include "platform/audio/DecodedRing.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using platform::DecodedRing;

namespace {

constexpr std::size_t Channels = 2;

// Every sample written is distinct and in order, so a read shows which frames it got.
std::int16_t SampleOf(std::uint64_t frame, std::size_t channel)
{
    // The +1 keeps every sample nonzero, so a frame left untouched in a zeroed mix cannot pass for
    // a real one: frame 3, channel 1 gives 3*2+1+1 = 8. Values stay inside int16_t up to frame
    // 16383, well beyond these scripts.
    return std::int16_t(frame * Channels + channel + 1);
}

enum class Op { Write, Read, Clear };

struct Step {
    Op op;
    std::size_t frames = 0; // asked to write or read
    // QueuedFrames expected once the step is done; Space is checked as the capacity minus this.
    std::size_t queuedAfter = 0;
    bool refused = false; // a write that does not fit
};

struct Case {
    const char* name;
    std::size_t minimumFrames;
    // Expected CapacityFrames for minimumFrames; the last case asks for 5 and expects 8.
    std::size_t capacity;
    std::vector<Step> steps;
};

Step Write(std::size_t frames, std::size_t queuedAfter)
{
    return { Op::Write, frames, queuedAfter };
}
Step Read(std::size_t frames, std::size_t queuedAfter) { return { Op::Read, frames, queuedAfter }; }
Step RefusedWrite(std::size_t frames, std::size_t queuedAfter)
{
    // A refused write leaves the written count alone, so the next write reuses the same sample
    // numbers.
    return { Op::Write, frames, queuedAfter, true };
}
Step Clear() { return { Op::Clear, 0, 0 }; }

} // namespace

// Each case runs its steps on a fresh ring; every read must give the frames written, oldest first,
// no more than asked and no more than queued, and nothing past them.
TEST(DecodedRing, KeepsFramesInOrderThroughWrapFullEmptyAndPartialSteps)
{
    const Case cases[] = {
        { "empty ring reads nothing", 4, 4, { Read(3, 0) } },
        { "fills exactly, then empties", 4, 4,
            { Write(4, 4), RefusedWrite(1, 4), Read(4, 0), Read(1, 0) } },
        { "a write wraps past the end of the storage", 4, 4,
            { Write(3, 3), Read(3, 0), Write(3, 3), Read(3, 0) } },
        { "reads in parts, the last one short", 4, 4,
            { Write(4, 4), Read(1, 3), Read(2, 1), Read(5, 0) } },
        { "writes in parts, one read across the wrap", 4, 4,
            { Write(2, 2), Read(1, 1), Write(1, 2), Write(2, 4), Read(4, 0) } },
        { "an oversized write is refused whole", 4, 4,
            { Write(3, 3), RefusedWrite(2, 3), Write(1, 4), Read(4, 0) } },
        { "a write larger than the ring is refused", 4, 4, { RefusedWrite(5, 0), Write(4, 4) } },
        { "clearing drops what is queued and leaves room for a whole ring", 4, 4,
            { Write(3, 3), Clear(), Write(4, 4), Read(2, 2), Read(2, 0) } },
        { "many laps keep the order", 4, 4,
            { Write(3, 3), Read(2, 1), Write(3, 4), Read(3, 1), Write(3, 4), Read(4, 0),
                Write(4, 4), Read(4, 0) } },
        { "capacity rounds up to a power of two", 5, 8,
            { Write(8, 8), RefusedWrite(1, 8), Read(8, 0) } },
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedRing ring(c.minimumFrames, Channels);
        ASSERT_EQ(ring.CapacityFrames(), c.capacity);
        // The model: frames ever written and ever consumed. Their difference is what the ring
        // should hold, and they must equal WritePosition and ReadPosition, which keep counting
        // past the capacity.
        std::uint64_t written = 0;
        std::uint64_t read = 0;
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            const Step& step = c.steps[s];
            SCOPED_TRACE(testing::Message() << "step " << s);
            switch (step.op) {
            case Op::Write: {
                std::vector<std::int16_t> samples;
                for (std::size_t f = 0; f < step.frames; ++f)
                    for (std::size_t ch = 0; ch < Channels; ++ch)
                        samples.push_back(SampleOf(written + f, ch));
                // A refused write must throw length_error and leave the ring unchanged, which the
                // checks after the switch confirm.
                if (step.refused) {
                    EXPECT_THROW(ring.Write(samples.data(), step.frames), std::length_error);
                } else {
                    ring.Write(samples.data(), step.frames);
                    written += step.frames;
                }
                break;
            }
            case Op::Read: {
                // One frame of room past the request shows that nothing beyond it is touched.
                std::vector<std::int32_t> mix((step.frames + 1) * Channels, 0);
                // A read gets no more than is queued: with 1 frame queued and 5 asked, MixInto
                // must return 1.
                std::size_t expected = std::min<std::size_t>(step.frames, written - read);
                ASSERT_EQ(ring.MixInto(mix.data(), step.frames, 1.0f), expected);
                // Walks the extra frame too, expecting zero everywhere past the frames returned.
                for (std::size_t f = 0; f < mix.size() / Channels; ++f)
                    for (std::size_t ch = 0; ch < Channels; ++ch)
                        EXPECT_EQ(mix[f * Channels + ch], f < expected ? SampleOf(read + f, ch) : 0)
                            << "frame " << f;
                read += expected;
                break;
            }
            case Op::Clear:
                ring.Clear();
                // Clear drops the queued frames, so the read position jumps to the write position
                // rather than going back to zero.
                read = written;
                break;
            }
            EXPECT_EQ(ring.QueuedFrames(), step.queuedAfter);
            EXPECT_EQ(ring.Space(), c.capacity - step.queuedAfter);
            EXPECT_EQ(ring.WritePosition(), written);
            EXPECT_EQ(ring.ReadPosition(), read);
        }
    }
}

// Reading adds to what the mix already holds, each sample scaled by the gain and rounded.
TEST(DecodedRing, ReadingAddsScaledSamplesToTheMix)
{
    DecodedRing ring(4, Channels);
    const std::int16_t samples[] = { 100, -100, 3, -3, 32767, -32768 };
    ring.Write(samples, 3);
    std::vector<std::int32_t> mix = { 10, 10, 10, 10, 10, 10 };
    ASSERT_EQ(ring.MixInto(mix.data(), 3, 0.5f), 3u);
    // With gain 0.5: 10 + 100*0.5 = 60. Then 3*0.5 = 1.5 rounds to 2, giving 12, and -1.5 rounds
    // to -2, giving 8, so halves round away from zero. Last, 32767*0.5 = 16383.5 rounds to 16384,
    // plus 10 is 16394.
    EXPECT_EQ(mix, (std::vector<std::int32_t> { 60, -40, 12, 8, 16394, -16374 }));
}
