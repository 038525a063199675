/*
 * Writes text to standard error as whole lines. DebugOutput does so only when TIRLAN_DEBUG allows
 * it, and wide text is converted to UTF-8 first.
 */
#include "platform/Debug.h"

#include "platform/Text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
// This lock keeps lines from several threads from interleaving.
std::mutex outputLock;
}

bool DebugOutputEnabled()
{
    const char* value = std::getenv("TIRLAN_DEBUG");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void ConsoleOutput(std::string_view utf8)
{
    std::lock_guard lock(outputLock);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    // Empty text still produces a blank line.
    if (utf8.empty() || utf8.back() != '\n')
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

void ConsoleOutput(std::wstring_view text) { ConsoleOutput(std::string_view(WideToUtf8(text))); }

void DebugOutput(std::string_view utf8)
{
    if (DebugOutputEnabled())
        ConsoleOutput(utf8);
}

void DebugOutput(std::wstring_view text)
{
    if (DebugOutputEnabled())
        ConsoleOutput(text);
}
