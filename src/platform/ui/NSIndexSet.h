#pragma once

#include <set>

namespace platform {

struct NSRange {
    int location = 0;
    int length = 0;
};

// An ordered set of non-negative positions, used to insert and delete table sections.
class NSIndexSet {
public:
    NSIndexSet() = default;

    static NSIndexSet indexSetWithIndex(int index);
    // Every position from range.location for range.length positions; a negative location or
    // length is an argument-out-of-range failure.
    static NSIndexSet indexSetWithIndexesInRange(NSRange range);

    void addIndex(int index);
    bool containsIndex(int index) const { return indexes.contains(index); }
    int count() const { return static_cast<int>(indexes.size()); }
    const std::set<int>& Indexes() const { return indexes; }

private:
    std::set<int> indexes;
};

} // namespace platform
