/*
 * Builds ordered sets of table positions, turning any negative position into an
 * argument-out-of-range failure; both factories start from an empty set and fill it.
 */
#include "platform/ui/NSIndexSet.h"

#include "platform/foundation/Failure.h"

namespace platform {

NSIndexSet NSIndexSet::indexSetWithIndex(int index)
{
    NSIndexSet set;
    set.addIndex(index);
    return set;
}

NSIndexSet NSIndexSet::indexSetWithIndexesInRange(NSRange range)
{
    if (range.location < 0 || range.length < 0)
        throw Failure(FailureKind::ArgumentOutOfRange, "an index range starts or runs below zero");
    NSIndexSet set;
    // Location 3 with length 2 gives {3, 4}; length 0 gives an empty set.
    for (int i = 0; i < range.length; ++i)
        set.indexes.insert(range.location + i);
    return set;
}

void NSIndexSet::addIndex(int index)
{
    if (index < 0)
        throw Failure(FailureKind::ArgumentOutOfRange, "an index set holds no negative position");
    indexes.insert(index);
}

} // namespace platform
