/*
 * Builds index sets; the list constructor and indexSetWithIndex both go through addIndex, so its
 * range check holds for them too.
 */
#include <foundation/NSIndexSet.h>

#include <foundation/NSLog.h>

NSIndexSet::NSIndexSet(std::initializer_list<int> indexes)
{
    for (int index : indexes)
        addIndex(index);
}

NSIndexSet NSIndexSet::indexSetWithIndex(int index)
{
    NSIndexSet set;
    set.addIndex(index);
    return set;
}

void NSIndexSet::addIndex(int index)
{
    // NSNotFound itself is refused because firstIndex and lastIndex return it for an empty set.
    if (index < 0 || index >= NSNotFound) {
        NSLog("NSIndexSet: %d is no index; not added", index);
        return;
    }
    indexes_.insert(index);
}
