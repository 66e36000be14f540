// Reading texts: counts, codes matched in table order and in either case, blanks, the loop at the end
// of the text, "!" and "_", and the elements' durations in frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "speech_harness.h"

namespace {

struct TextCase {
    const char* name;
    std::string text;  // may hold bytes after an embedded terminator
    std::vector<ElementRun> runs;  // the first runs after the text is selected
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class TextReading : public ::testing::TestWithParam<TextCase> {};

// At speed 3 an element of n steps lasts 3n frames; the first element after the text starts over
// begins 2 frames into its first step (3n - 2 frames); a blank (element 18) has 5 steps.
TEST_P(TextReading, PlaysTheseElementsForTheseFrames) {
    const TextCase& c = GetParam();
    SpeechHarness harness;
    harness.select(c.text.c_str());
    int frames = 0;
    for (const ElementRun& run : c.runs) frames += run.frames;
    EXPECT_EQ(harness.runs_for(frames), c.runs);
    // Nothing is ever read past the text's terminator.
    EXPECT_GE(harness.speech.text_position, c.text.c_str());
    EXPECT_LE(harness.speech.text_position, c.text.c_str() + std::strlen(c.text.c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextReading,
    ::testing::Values(
        // "aa" holds element 4 for 15 steps = 45 frames (45 x 128 = 5,760 samples at 44,100 Hz).
        TextCase{"aa", "aa", {{4, 45}, {4, 43}}},
        TextCase{"count_doubles", "2aa", {{4, 90}, {4, 88}}},
        // Element 8 has dur 0 and still lasts one step.
        TextCase{"b_three_elements", "b", {{6, 36}, {7, 3}, {8, 3}, {6, 34}}},
        // All four slots of a phoneme are used.
        TextCase{"j_four_elements", "j", {{29, 12}, {30, 9}, {51, 3}, {30, 9}}},
        TextCase{"sil_before_s", "sil", {{50, 18}, {50, 16}}},
        TextCase{"s", "s", {{54, 36}, {54, 34}}},
        TextCase{"sh_is_one_phoneme", "sh", {{55, 36}, {55, 34}}},
        TextCase{"upper_case", "AH", {{60, 18}, {60, 16}}},
        TextCase{"lower_case", "ah", {{60, 18}, {60, 16}}},
        TextCase{"mixed_case", "Ah", {{60, 18}, {60, 16}}},
        TextCase{"items_in_sequence", "eh2m", {{16, 12}, {36, 48}, {16, 10}}},
        // After a count "!" is an unmatched character: a blank of count 3.
        TextCase{"count_then_bang", "3!", {{18, 45}, {18, 43}}},
        TextCase{"unmatched_character", "12x", {{18, 180}, {18, 178}}},
        TextCase{"space_is_a_pause", "aa iy", {{4, 45}, {18, 15}, {17, 21}, {4, 43}}},
        TextCase{"byte_above_0x7f_is_no_digit", "\xB3" "aa", {{18, 15}, {4, 45}, {18, 13}}},
        // A count right before the terminator: the terminator ends the text; the "aa" after it is
        // never reached.
        TextCase{"text_ends_in_count", std::string("3\0aa", 4), {{18, 45}, {18, 43}, {18, 43}}},
        TextCase{"empty_text", "", {{18, 13}, {18, 13}, {18, 13}}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

struct GateCase {
    const char* text;
    void (*release)(SpeechSynth*);
    void (*other)(SpeechSynth*);
};

void PrintTo(const GateCase& c, std::ostream* out) { *out << c.text; }

class Gate : public ::testing::TestWithParam<GateCase> {};

// "!" waits for a note on, "_" for a note off; the other message does not release it. Then the text
// is spoken, a blank plays once at the wrap, and the gate stops it again.
TEST_P(Gate, StopsUntilReleasedThenSpeaksAndLoops) {
    const GateCase& c = GetParam();
    SpeechHarness harness;
    harness.select(c.text);
    std::vector<ElementRun> runs;
    harness.run(1, runs);
    ASSERT_TRUE(harness.is_stopped());
    float held[speech_set_size];
    std::copy(std::begin(harness.speech.target_set), std::end(harness.speech.target_set), held);

    c.other(&harness.speech);
    harness.run(200, runs);
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(std::equal(std::begin(held), std::end(held), harness.speech.target_set));
    EXPECT_EQ(harness.speech.current_element, speech_blank_element);

    c.release(&harness.speech);
    harness.run(45 + 13 + 100, runs);
    EXPECT_EQ(runs, (std::vector<ElementRun>{{4, 45}, {18, 13}}));
    EXPECT_TRUE(harness.is_stopped());

    c.release(&harness.speech);
    harness.run(45, runs);
    EXPECT_EQ(runs, (std::vector<ElementRun>{{4, 45}, {18, 13}, {4, 45}}));
}

INSTANTIATE_TEST_SUITE_P(Texts, Gate,
                         ::testing::Values(GateCase{"!aa", speech_note_on, speech_note_off},
                                           GateCase{"_aa", speech_note_off, speech_note_on}),
                         [](const ::testing::TestParamInfo<GateCase>& info) {
                             return std::string(info.param.text[0] == '!' ? "wait_for_note_on" : "hold_until_note_off");
                         });

TEST(TextSelect, NullTextIsIdleAndControllerFourSelectsTexts) {
    SpeechHarness harness;
    // As speech_set_texts leaves it with a null text 0.
    harness.speech.text_start = harness.speech.text_position = nullptr;
    EXPECT_TRUE(harness.runs_for(10).empty());

    // A null text selected by controller 4 reads as the empty text: blanks.
    speech_controller(&harness.speech, 4, 7);
    EXPECT_EQ(harness.runs_for(13), (std::vector<ElementRun>{{18, 13}}));
}

TEST(TextSelect, NewTextStartsWhenTheRunningElementEnds) {
    SpeechHarness harness;
    harness.select("aa");
    std::vector<ElementRun> runs;
    harness.run(10, runs);
    // The blank sounds for the 35 frames left of the running element, then the new text begins.
    harness.speech.texts[62] = "iy";
    speech_controller(&harness.speech, 4, 62);
    harness.run(35 + 21 + 19, runs);
    EXPECT_EQ(runs, (std::vector<ElementRun>{{4, 10}, {18, 35}, {17, 21}, {17, 19}}));
}

TEST(TextReading, HugeCountIsHeldAtItsLimit) {
    // Digits beyond the limit of 65,535 keep count x dur x speed within range; the element is simply
    // as long as it can be.
    SpeechHarness harness;
    harness.select("99999999999aa");
    speech_frame(&harness.speech);
    EXPECT_EQ(harness.speech.current_element, 4);
    EXPECT_EQ(harness.speech.count, 65535);
    EXPECT_EQ(harness.speech.steps_left, 65535 * 15 - 1);
    EXPECT_GT(harness.speech.step_reciprocal, 0.0f);
}

TEST(Speed, ControllerFourAboveSixtyTwoSetsFramesPerStep) {
    // value, frames of "aa" (15 steps); 63 would be 0 frames per step and is taken as 1.
    const std::pair<uint32_t, int> cases[] = {{63, 15}, {64, 15}, {65, 30}, {66, 45}, {127, 960}};
    for (auto [value, frames] : cases) {
        SpeechHarness harness;
        speech_controller(&harness.speech, 4, value);
        harness.select("aa");
        std::vector<ElementRun> runs = harness.runs_for(frames + 1);
        ASSERT_EQ(runs.size(), 2u) << value;
        EXPECT_EQ(runs[0], (ElementRun{4, frames})) << value;
        EXPECT_TRUE(std::isfinite(harness.speech.step_reciprocal)) << value;
        for (float v : harness.speech.target_set) EXPECT_TRUE(std::isfinite(v)) << value;
    }
}

}  // namespace
