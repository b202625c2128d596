//===- failures_test.cpp - Fault injection's numbers ----------------------===//
//
// Fault injection's numbers: SERVICE[:K[:N]] with K and N decimal digits in
// range, and "from the K-th call on" a count that cannot overflow.
//
//===----------------------------------------------------------------------===//
#include <map>
#include <sstream>
#include <string>

#include "host/TablicaFunkcjiHosta.h"
#include "unit/host_fixture.h"

namespace {

class FaultInjection : public HostTest {};

// Which of n calls of copy_text answered its failure, as a row of 0 and 1.
std::string FailedCalls(int n) {
    std::string row;
    for (int i = 0; i < n; ++i) {
        char dest[8];
        row += copy_text(dest, "x", 1) == nullptr ? '1' : '0';
    }
    return row;
}

TEST_F(FaultInjection, ArmedCallsFailAndTheRestRun) {
    struct Case {
        const char* failure;
        const char* row;  // calls 1 to 6
    } cases[] = {
        {"copy_text", "100000"},
        {"copy_text:3", "001000"},
        {"copy_text:2:2", "011100"},
        {"copy_text:1:2147483647", "111111"},
        {"copy_text:4:2147483647", "000111"},
        {"copy_text:0002:0", "010000"},
    };
    for (const Case& c : cases) {
        testhost::Api().clear_failures();
        Fail(c.failure);
        EXPECT_EQ(FailedCalls(6), c.row) << c.failure;
    }
}

TEST_F(FaultInjection, MalformedFailuresAreRefusedAndArmNothing) {
    const char* const bad[] = {
        "copy_text:",
        "copy_text:0",
        "copy_text: 1",
        "copy_text:+1",
        "copy_text:1:",
        "copy_text:1:-1",
        "copy_text:1:+1",
        "copy_text:2147483648",
        "copy_text:1:2147483648",
        "copy_text:99999999999999999999",
        "copy_text:1:2:3",
        "copy_text:0x1",
        "no_such_service:1",
    };
    for (const char* failure : bad) {
        const char* r = testhost::Api().fail(failure);
        ASSERT_NE(r, nullptr) << failure;
        EXPECT_NE(std::string(r).find(failure), std::string::npos) << r;
    }
    EXPECT_EQ(FailedCalls(3), "000");
}

TEST_F(FaultInjection, CallCountsAreWrittenAtTheStopWithNothingFailing) {
    Set("call-counts", "counts.txt");
    EXPECT_EQ(FailedCalls(3), "000");
    Fail("copy_text:5");  // one count: the fifth call since the counting began
    EXPECT_EQ(FailedCalls(2), "01");
    EXPECT_EQ(testhost::Api().stop(), 0);
    EXPECT_EQ(testpaths::ReadFile(data_dir / "counts.txt"), "copy_text 5\n");
}

// The calls of a call-times file by name, and whether every line had a
// count and seconds that are no negative number.
std::map<std::string, long long> TimedCalls(const std::string& text, bool& well_formed) {
    std::map<std::string, long long> calls;
    std::istringstream in(text);
    well_formed = true;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name;
        long long count = -1;
        double seconds = -1;
        if (!(fields >> name) || name == "timed")
            continue;
        fields >> count >> seconds;
        well_formed = well_formed && !fields.fail() && count >= 0 && seconds >= 0;
        calls[name] = count;
    }
    return calls;
}

TEST_F(FaultInjection, CallTimesCountEveryCallAndLeaveTheAnswersAsTheyAre) {
    Set("call-times", "times-1.txt");
    // Answers in eax (a pointer) and in st(0) (a double) pass the timing's
    // return unchanged.
    char dest[8] = "";
    EXPECT_EQ(copy_text(dest, "abc", 7), dest);
    EXPECT_STREQ(dest, "abc");
    EXPECT_EQ(text_to_double("12.5"), 12.5);
    EXPECT_EQ(round_amount(129850.0, 100), 129900.0);
    EXPECT_EQ(round_amount(-2.5, 1), -3.0);
    // Applied again, the times so far go to the first file; the next count anew.
    Set("call-times", "times-2.txt");
    EXPECT_EQ(FailedCalls(3), "000");
    Fail("copy_text:6");  // a failing call is counted, not timed
    EXPECT_EQ(FailedCalls(2), "01");
    EXPECT_EQ(testhost::Api().stop(), 0);
    bool well_formed = false;
    auto first = TimedCalls(testpaths::ReadFile(data_dir / "times-1.txt"), well_formed);
    EXPECT_TRUE(well_formed);
    EXPECT_EQ(first, (std::map<std::string, long long>{
                         {"copy_text", 1}, {"text_to_double", 1}, {"round_amount", 2}, {"all", 4}}));
    auto second = TimedCalls(testpaths::ReadFile(data_dir / "times-2.txt"), well_formed);
    EXPECT_TRUE(well_formed);
    EXPECT_EQ(second, (std::map<std::string, long long>{{"copy_text", 4}, {"all", 4}}));
}

}  // namespace
