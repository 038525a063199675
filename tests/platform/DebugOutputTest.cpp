// The debugger trace reaches standard error only while TIRLAN_DEBUG asks for it; what the
// user must see always does.

#include "platform/Debug.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Restores TIRLAN_DEBUG as the test found it.
class DebugOutputTest : public ::testing::Test {
protected:
    // Keeps the value found at the start so that TearDown can put it back; when the variable is
    // unset, hadValue stays false and TearDown unsets it instead.
    void SetUp() override
    {
        if (const char* value = std::getenv("TIRLAN_DEBUG"))
            saved = value, hadValue = true;
    }
    void TearDown() override
    {
        if (hadValue)
            setenv("TIRLAN_DEBUG", saved.c_str(), 1);
        else
            unsetenv("TIRLAN_DEBUG");
    }
    // Sets or unsets the variable first, then captures standard error around two trace lines, one
    // of them wide, and one console line, and answers all that was written.
    static std::string Written(const char* debugValue)
    {
        if (debugValue)
            setenv("TIRLAN_DEBUG", debugValue, 1);
        else
            unsetenv("TIRLAN_DEBUG");
        ::testing::internal::CaptureStderr();
        DebugOutput(std::wstring_view(L" звук играет\n"));
        DebugOutput(std::string_view("FPS: 3"));
        ConsoleOutput(std::string_view("display: no display"));
        return ::testing::internal::GetCapturedStderr();
    }
    std::string saved;
    bool hadValue { false };
};

TEST_F(DebugOutputTest, TheTraceNeedsTirlanDebug)
{
    const std::string trace = " звук играет\nFPS: 3\ndisplay: no display\n";
    const std::string quiet = "display: no display\n";
    // Unset, empty and "0" let only the console line through; "1" and "yes" add the trace. The
    // expected strings are held by reference to the two locals above.
    const struct {
        const char* value;
        const std::string& expected;
    } cases[] = {
        { nullptr, quiet },
        { "", quiet },
        { "0", quiet },
        { "1", trace },
        { "yes", trace },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(c.value), c.expected) << "TIRLAN_DEBUG=" << (c.value ? c.value : "(unset)");
}

} // namespace
