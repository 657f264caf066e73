#pragma once

// The root of classes whose instances carry runtime side state: associated
// objects (AssociatedObjects.h) and the per-object lock (ObjcSync.h) go
// when the object goes. A copy is a new object: it starts with neither.
class NSObject {
public:
    virtual ~NSObject();

protected:
    NSObject() = default;
    NSObject(const NSObject&) {}
    NSObject& operator=(const NSObject&) { return *this; }
};
