/*
 * Writes lines to standard error under one process-wide mutex. Failure lines rethrow the stored
 * exception to learn its kind and text, and replace any address in the text. DroppedFailure
 * describes the exception being handled, in debug builds only.
 */
#include "platform/foundation/Console.h"

#include "platform/foundation/Failure.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

namespace {

    std::mutex consoleMutex;

    bool IsSchemeChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '+' || c == '-' || c == '.';
    }

    std::string RedactAddresses(std::string_view text)
    {
        std::string out;
        size_t i = 0;
        while (i < text.size()) {
            size_t mark = text.find("://", i);
            if (mark == std::string_view::npos) {
                out.append(text.substr(i));
                break;
            }
            size_t start = mark;
            // The walk back stops at i, so text already copied or replaced is never taken again.
            while (start > i && IsSchemeChar(text[start - 1]))
                --start;
            size_t end = mark + 3;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '"'
                && text[end] != '\'')
                ++end;
            out.append(text.substr(i, start - i));
            out.append("<address>");
            // When an address runs to the end of the text, i reaches the size and the loop ends
            // with the placeholder last.
            i = end;
        }
        return out;
    }

} // namespace

void ConsoleLine(std::string_view text)
{
    std::string line(text);
    for (char& c : line) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    line.push_back('\n');
    // Only the write and the flush are under the lock; building the line happens outside it.
    std::lock_guard lock(consoleMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void ConsoleFailureLine(std::string_view context, const std::exception_ptr& failure)
{
    std::string kind = "failure";
    std::string text;
    // A null failure throws nothing, so the line reads "failure" with no text.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const Failure& f) {
        kind = FailureKindName(f.Kind());
        text = f.what();
    } catch (const std::exception& e) {
        kind = "exception";
        text = e.what();
    } catch (...) {
        kind = "unknown exception";
    }
    std::string line(context);
    line += ": ";
    line += kind;
    if (!text.empty()) {
        line += ": ";
        line += RedactAddresses(text);
    }
    ConsoleLine(line);
}

void DroppedFailure(std::string_view context) noexcept
{
#ifndef NDEBUG
    try {
        // current_exception is only non-null inside a catch block, which is why callers must call
        // this from there.
        ConsoleFailureLine(
            std::string("dropped: ") + std::string(context), std::current_exception());
    } catch (...) {
        // Called from destructors and C callbacks: a console that fails has nobody left to tell.
    }
#else
    (void)context;
#endif
}

} // namespace platform
