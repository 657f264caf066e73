/*
 * Keeps a process-wide table of recursive locks keyed by object address. One mutex guards the
 * table and every record in it; a thread waits on its record's condition variable, which frees
 * that mutex meanwhile. Entering creates a record when needed, and the last exit erases it, so
 * each successful enter must be matched by an exit on the same thread.
 */
#include <runtime/ObjcSync.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

// One record per locked object, kept while some thread holds or waits for
// it, so the table only holds the objects in use.
struct ObjectLock {
    std::thread::id owner;
    int depth = 0;
    // The owner plus the threads waiting; recursive entries add to depth, not to this.
    int users = 0;
    std::condition_variable released;
};

struct LockTable {
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<ObjectLock>> locks;
};

LockTable& table()
{
    // Never deleted, so locks still work while static objects are being destroyed.
    static LockTable* shared = new LockTable;
    return *shared;
}

}  // namespace

int objc_sync_enter(const void* object)
{
    LockTable& locks = table();
    std::unique_lock lock(locks.mutex);
    std::unique_ptr<ObjectLock>& slot = locks.locks[object];
    if (!slot)
        slot = std::make_unique<ObjectLock>();
    ObjectLock& objectLock = *slot;
    std::thread::id self = std::this_thread::get_id();
    if (objectLock.depth > 0 && objectLock.owner == self) {
        ++objectLock.depth;
        return OBJC_SYNC_SUCCESS;
    }
    // Counted before the wait, so the owner's exit sees a waiter and leaves the record in place.
    ++objectLock.users;
    objectLock.released.wait(lock, [&] { return objectLock.depth == 0; });
    objectLock.owner = self;
    objectLock.depth = 1;
    return OBJC_SYNC_SUCCESS;
}

int objc_sync_exit(const void* object)
{
    LockTable& locks = table();
    std::unique_lock lock(locks.mutex);
    auto found = locks.locks.find(object);
    if (found == locks.locks.end())
        return OBJC_SYNC_NOT_OWNING_THREAD_ERROR;
    ObjectLock& objectLock = *found->second;
    if (objectLock.depth == 0 || objectLock.owner != std::this_thread::get_id())
        return OBJC_SYNC_NOT_OWNING_THREAD_ERROR;
    if (--objectLock.depth > 0)
        return OBJC_SYNC_SUCCESS;
    objectLock.owner = {};
    // With A holding and B waiting, users is 2: A's last exit makes it 1 and wakes B, whose own
    // last exit erases the record.
    if (--objectLock.users == 0)
        locks.locks.erase(found);
    else
        objectLock.released.notify_one();
    return OBJC_SYNC_SUCCESS;
}

ObjcSynchronized::ObjcSynchronized(const void* object) : object_(object)
{
    objc_sync_enter(object_);
}

ObjcSynchronized::~ObjcSynchronized()
{
    objc_sync_exit(object_);
}
