#pragma once

#include "platform/foundation/Failure.h"

#include <memory>

namespace platform {

// A shared handle that may be empty. Using an empty one raises a "used nothing" failure instead
// of dereferencing null, so a routine that touches a missing control fails where it can be
// caught.
template <typename T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) { }
    Ref(std::shared_ptr<T> object)
        : object(std::move(object))
    {
    }
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : object(other.Shared())
    {
    }

    T* operator->() const { return &Use(); }
    T& operator*() const { return Use(); }
    explicit operator bool() const { return object != nullptr; }
    bool IsNothing() const { return object == nullptr; }

    T* Get() const { return object.get(); }
    const std::shared_ptr<T>& Shared() const { return object; }

    // The object as a U, or nothing when it is nothing or of another class.
    template <typename U> Ref<U> As() const { return Ref<U>(std::dynamic_pointer_cast<U>(object)); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.object == b.object; }

private:
    T& Use() const
    {
        if (!object)
            throw Failure(FailureKind::UsedNothing, "an object reference was nothing");
        return *object;
    }

    std::shared_ptr<T> object;
};

} // namespace platform
