/*
 * Removes an object's associations after its derived classes' destructors have run.
 */
#include <runtime/NSObject.h>

#include <runtime/AssociatedObjects.h>

NSObject::~NSObject()
{
    objc_removeAssociatedObjects(this);
}
