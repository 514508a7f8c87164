#pragma once

// Helpers private to the UI toolkit.

#include "platform/foundation/RunLoop.h"

#include <cassert>
#include <exception>
#include <string_view>

// UI state is owned by the main thread; test builds catch a mutator called from elsewhere.
#if CALYXO_CHECKED
#define CALYXO_ASSERT_MAIN_THREAD()                                                                \
    assert(::platform::RunLoop::IsMainThread() && "UI objects are changed on the main thread")
#else
#define CALYXO_ASSERT_MAIN_THREAD() ((void)0)
#endif

namespace platform::uidetail {

// Calls a callback of the program (a control handler, a table, alert, navigation or animation
// callback). A failure escaping it ends here: one console line, counted, and the toolkit goes
// on as if the callback had answered nothing.
template <typename F> bool Dispatch(std::string_view context, F&& callback)
{
    try {
        callback();
        return true;
    } catch (...) {
        RunLoop::ReportEscapedFailure(context, std::current_exception());
        return false;
    }
}

} // namespace platform::uidetail
