// How one answer line becomes an answer: the parsing rules applied to
// lines from standard input (the reply source without a terminal).
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "replies.h"
#include "stdin_feed.h"

namespace {

using volume_test::feed_stdin;

struct answer_case {
    const char* name;
    std::string line;
    int expected;       // with the default 'd'
};

class AnswerLine : public ::testing::TestWithParam<answer_case> {};

TEST_P(AnswerLine, Parses) {
    feed_stdin(GetParam().line);
    EXPECT_EQ(vorn::read_reply('d'), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AnswerLine,
    ::testing::Values(answer_case{"Character", "y\n", 'y'}, answer_case{"Digit", "3\n", 3},
                      answer_case{"Number", "42 and more\n", 42}, answer_case{"Word", "yes\n", 0},
                      answer_case{"Negative", "-5\n", 'd'}, answer_case{"Empty", "\n", 'd'},
                      answer_case{"EndOfInput", "", 'd'}, answer_case{"NoNewline", "x", 'x'},
                      answer_case{"TooLargeANumber", std::string(30, '9') + "\n", INT_MAX},
                      // Only the first 80 characters count: the 81st is not read
                      // as the one-character answer it would make.
                      answer_case{"LongLine", std::string(80, ' ') + "7\n", 0}),
    [](const ::testing::TestParamInfo<answer_case>& info) { return std::string(info.param.name); });

TEST(Answers, EachQuestionReadsOneLineOnly) {
    feed_stdin("n\ny\n12\n");
    EXPECT_FALSE(vorn::ask_yes_no(true));
    EXPECT_TRUE(vorn::ask_yes_no(false));
    EXPECT_EQ(vorn::ask_number(1), 12);
    // Nothing left: the default.
    EXPECT_EQ(vorn::ask_char('a'), 'a');
}

}  // namespace
