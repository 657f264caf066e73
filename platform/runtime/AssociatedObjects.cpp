/*
 * Keeps associated values in one process-wide table, keyed by object address and then by key.
 * Setting and reading first sweep the table if it has grown enough, then look up the target's
 * entry, discarding one left by an earlier object at that address. Whatever is taken out is moved
 * into locals declared before the lock, so its destructors run once the mutex is free.
 */
#include <runtime/AssociatedObjects.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct ObjectAssociations {
    // None for an NSObject, whose entry stays until its destructor or an explicit removal takes it
    // out.
    std::optional<std::weak_ptr<const void>> life;
    std::unordered_map<const void*, ObjcAssociatedValue> values;

    bool outlived() const { return life && life->expired(); }
};

struct AssociationTable {
    std::mutex mutex;
    std::unordered_map<const void*, ObjectAssociations> objects;
    std::size_t sweepAt = 64;
};

AssociationTable& table()
{
    // Allocated once and not deleted, so objects destroyed during process exit can still reach the
    // table.
    static AssociationTable* shared = new AssociationTable;
    return *shared;
}

// Values that leave the table are destroyed after the lock is let go: their
// destructors may well set or read associations themselves.
using Released = std::vector<ObjectAssociations>;

bool sameLife(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b)
{
    // Compares the control blocks, not the addresses, and works on expired references too. The
    // stored weak_ptr keeps its control block allocated, so a later object cannot be mistaken for
    // the earlier one.
    return !a.owner_before(b) && !b.owner_before(a);
}

// Drops the associations of objects held by shared_ptr that have gone, so
// that the table does not grow with them. Amortised: only when the table
// has doubled since the last sweep.
void sweepIfDue(AssociationTable& associations, Released& released)
{
    if (associations.objects.size() < associations.sweepAt)
        return;
    for (auto it = associations.objects.begin(); it != associations.objects.end();) {
        if (it->second.outlived()) {
            released.push_back(std::move(it->second));
            it = associations.objects.erase(it);
        } else {
            ++it;
        }
    }
    // With 54 entries left the next sweep comes at 108; with 20 left it comes at 64, the floor.
    associations.sweepAt = std::max<std::size_t>(64, associations.objects.size() * 2);
}

// The entry of the target, or none; an entry left by an earlier object at
// the same address is released on the way.
ObjectAssociations* entryFor(AssociationTable& associations, const ObjcAssociationTarget& target, Released& released)
{
    auto found = associations.objects.find(target.address);
    if (found == associations.objects.end())
        return nullptr;
    ObjectAssociations& entry = found->second;
    // The has_value test catches an address that passed between an NSObject and a shared_ptr-held
    // object. It also ensures that target.life is set when sameLife reads it.
    bool stale = entry.outlived() || entry.life.has_value() != target.life.has_value() ||
                 (entry.life && !sameLife(*entry.life, *target.life));
    if (stale) {
        released.push_back(std::move(entry));
        associations.objects.erase(found);
        return nullptr;
    }
    return &entry;
}

}  // namespace

void objc_setAssociation(const ObjcAssociationTarget& target, const void* key, ObjcAssociatedValue value)
{
    // These must stay declared outside the locked block: destroying a value under the mutex would
    // deadlock if its destructor used associations.
    Released released;
    ObjcAssociatedValue previous;
    {
        AssociationTable& associations = table();
        std::lock_guard lock(associations.mutex);
        sweepIfDue(associations, released);
        ObjectAssociations* entry = entryFor(associations, target, released);
        // An assign value that has already gone counts as none too, so it removes the association.
        bool removing = !value.strong && value.weak.expired();
        if (removing) {
            if (entry) {
                auto found = entry->values.find(key);
                if (found != entry->values.end()) {
                    previous = std::move(found->second);
                    entry->values.erase(found);
                }
                // An entry without values is dropped, so the table holds no empty objects.
                if (entry->values.empty()) {
                    released.push_back(std::move(*entry));
                    associations.objects.erase(target.address);
                }
            }
        } else {
            if (!entry) {
                entry = &associations.objects[target.address];
                entry->life = target.life;
            }
            // A new key gets an empty slot here, which makes `previous` empty as well.
            ObjcAssociatedValue& slot = entry->values[key];
            previous = std::move(slot);
            slot = std::move(value);
        }
    }
    // `previous` and `released` go here, outside the lock.
}

std::shared_ptr<void> objc_getAssociation(const ObjcAssociationTarget& target, const void* key, std::type_index type,
                                          bool anyType)
{
    Released released;
    std::shared_ptr<void> result;
    {
        AssociationTable& associations = table();
        std::lock_guard lock(associations.mutex);
        sweepIfDue(associations, released);
        ObjectAssociations* entry = entryFor(associations, target, released);
        if (!entry)
            return nullptr;
        auto found = entry->values.find(key);
        if (found == entry->values.end())
            return nullptr;
        const ObjcAssociatedValue& value = found->second;
        if (!anyType && value.type != type)
            return nullptr;
        // The caller gets a strong reference taken under the lock, so a concurrent set cannot
        // destroy the value in use. A weak value that has gone gives null, and its slot stays
        // until it is replaced or removed.
        result = value.strong ? value.strong : value.weak.lock();
    }
    return result;
}

void objc_removeAssociatedObjects(const NSObject* object)
{
    Released released;
    {
        AssociationTable& associations = table();
        std::lock_guard lock(associations.mutex);
        // Matches by address alone, without checking the life of the entry.
        auto found = associations.objects.find(object);
        if (found == associations.objects.end())
            return;
        released.push_back(std::move(found->second));
        associations.objects.erase(found);
    }
}
