/*
 * Pins down how values attached to objects are owned, found and released. The tests attach a
 * payload under a key and a policy, drop their own reference, and then look at the value through
 * the getter or through a weak pointer that reveals whether it is still alive. Further cases cover
 * what identifies a key and an object, what happens to typed reads and copied objects, and a value
 * whose destructor calls back into the same functions.
 */
#include <gtest/gtest.h>

#include <string>

#include <runtime/AssociatedObjects.h>

namespace {

struct Switch : NSObject {
    bool on = false;
};

struct Payload {
    std::string name;
};

// Has virtual functions, which is what sets it apart from Payload under the copy policies.
struct PolymorphicPayload {
    virtual ~PolymorphicPayload() = default;
    virtual std::string name() const { return "base"; }
};
struct DerivedPayload : PolymorphicPayload {
    std::string name() const override { return "derived"; }
};

const char kUserDataKey[] = "com.example.Test.UserDataKey";
// Two named arrays are distinct objects with distinct addresses, whereas equal string literals
// used directly might be merged into one.
const char kOtherKey[] = "com.example.Test.UserDataKey";  // same text, other address

}  // namespace

TEST(AssociatedObjects, RetainKeepsTheValueUntilOverwrittenOrTheObjectGoes)
{
    // Declared outside the block so that they can still be asked once the control is gone.
    std::weak_ptr<Payload> first;
    std::weak_ptr<Payload> second;
    {
        Switch control;
        auto payload = std::make_shared<Payload>(Payload{"first"});
        first = payload;
        objc_setAssociatedObject(&control, kUserDataKey, payload, OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        // From here the association is the only owner, so the weak pointer shows exactly what it
        // keeps alive.
        payload.reset();
        ASSERT_FALSE(first.expired());
        EXPECT_EQ(objc_getAssociatedObject<Payload>(&control, kUserDataKey)->name, "first");

        auto replacement = std::make_shared<Payload>(Payload{"second"});
        second = replacement;
        objc_setAssociatedObject(&control, kUserDataKey, replacement, OBJC_ASSOCIATION_RETAIN);
        replacement.reset();
        // Overwriting releases the old value at once, without waiting for the control to be
        // destroyed.
        EXPECT_TRUE(first.expired());
        EXPECT_EQ(objc_getAssociatedObject<Payload>(&control, kUserDataKey)->name, "second");
    }
    EXPECT_TRUE(second.expired());
}

TEST(AssociatedObjects, SettingNoneRemovesAndReleases)
{
    Switch control;
    auto payload = std::make_shared<Payload>(Payload{"gone"});
    std::weak_ptr<Payload> watch = payload;
    objc_setAssociatedObject(&control, kUserDataKey, payload, OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    payload.reset();
    // Null takes the entry away: the value is released and a later read gives null, as for a key
    // never set.
    objc_setAssociatedObject(&control, kUserDataKey, nullptr, OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(objc_getAssociatedObject<Payload>(&control, kUserDataKey), nullptr);
}

TEST(AssociatedObjects, KeyIsItsAddressNotItsText)
{
    Switch control;
    objc_setAssociatedObject(&control, kUserDataKey, std::make_shared<Payload>(Payload{"a"}), OBJC_ASSOCIATION_RETAIN);
    objc_setAssociatedObject(&control, kOtherKey, std::make_shared<Payload>(Payload{"b"}), OBJC_ASSOCIATION_RETAIN);
    EXPECT_EQ(objc_getAssociatedObject<Payload>(&control, kUserDataKey)->name, "a");
    EXPECT_EQ(objc_getAssociatedObject<Payload>(&control, kOtherKey)->name, "b");
    // The same key on another object finds nothing, so a value belongs to the pair of object and
    // key.
    Switch other;
    EXPECT_EQ(objc_getAssociatedObject<Payload>(&other, kUserDataKey), nullptr);
}

TEST(AssociatedObjects, AssignHoldsWeakly)
{
    Switch control;
    auto payload = std::make_shared<Payload>(Payload{"weak"});
    objc_setAssociatedObject(&control, kUserDataKey, payload, OBJC_ASSOCIATION_ASSIGN);
    EXPECT_EQ(objc_getAssociatedObject<Payload>(&control, kUserDataKey), payload);
    // Drops the last owner. The weak association then reads as null instead of a dangling pointer.
    payload.reset();
    EXPECT_EQ(objc_getAssociatedObject<Payload>(&control, kUserDataKey), nullptr);
}

TEST(AssociatedObjects, CopyPoliciesCopyPlainValuesAndRetainPolymorphicOnes)
{
    for (objc_AssociationPolicy policy : {OBJC_ASSOCIATION_COPY, OBJC_ASSOCIATION_COPY_NONATOMIC}) {
        Switch control;
        auto payload = std::make_shared<Payload>(Payload{"original"});
        objc_setAssociatedObject(&control, kUserDataKey, payload, policy);
        // Changes the caller's object after the set; the stored one still says "original" because
        // it was copied at the time of the call.
        payload->name = "changed later";
        EXPECT_EQ(objc_getAssociatedObject<Payload>(&control, kUserDataKey)->name, "original");

        // A copy through the base type would slice the derived object.
        std::shared_ptr<PolymorphicPayload> derived = std::make_shared<DerivedPayload>();
        // The pointer's static type is the base, so "derived" comes back only if the object itself
        // was kept; a copy made as the base would answer "base".
        objc_setAssociatedObject(&control, kOtherKey, derived, policy);
        EXPECT_EQ(objc_getAssociatedObject<PolymorphicPayload>(&control, kOtherKey)->name(), "derived");
    }
}

TEST(AssociatedObjects, ValueIsReadUnderItsOwnTypeOrAsVoid)
{
    Switch control;
    auto payload = std::make_shared<Payload>(Payload{"typed"});
    objc_setAssociatedObject(&control, kUserDataKey, payload, OBJC_ASSOCIATION_RETAIN);
    // A mismatched type yields null rather than a reinterpreted pointer. Reading as void skips the
    // type check, and adding const to the stored type is accepted.
    EXPECT_EQ(objc_getAssociatedObject<std::string>(&control, kUserDataKey), nullptr);
    EXPECT_EQ(objc_getAssociatedObject<void>(&control, kUserDataKey).get(), payload.get());
    EXPECT_EQ(objc_getAssociatedObject<const Payload>(&control, kUserDataKey), payload);
}

// An object that is no NSObject is named by its shared_ptr: another object
// at the same address (here: the same storage, another owner) starts clean.
TEST(AssociatedObjects, ObjectHeldByASharedPtrTakesItsAssociationsWithIt)
{
    int storage = 0;
    auto payload = std::make_shared<Payload>(Payload{"first owner"});
    std::weak_ptr<Payload> watch = payload;
    {
        // The aliasing constructor shares ownership of the char but points at storage. Both owners
        // therefore give the same address while having separate control blocks, which imitates
        // memory reused by a new object.
        std::shared_ptr<int> firstOwner(std::make_shared<char>(), &storage);
        objc_setAssociatedObject(firstOwner, kUserDataKey, payload, OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        payload.reset();
        EXPECT_EQ(objc_getAssociatedObject<Payload>(firstOwner, kUserDataKey)->name, "first owner");
    }
    std::shared_ptr<int> secondOwner(std::make_shared<char>(), &storage);
    EXPECT_EQ(objc_getAssociatedObject<Payload>(secondOwner, kUserDataKey), nullptr);
    // Checked after the lookup through the second owner, so the test does not settle whether the
    // value went when the first owner did or during that lookup.
    EXPECT_TRUE(watch.expired());
}

TEST(AssociatedObjects, NSObjectHeldByASharedPtrIsNamedByItself)
{
    auto control = std::make_shared<Switch>();
    objc_setAssociatedObject(control, kUserDataKey, std::make_shared<Payload>(Payload{"shared"}),
                             OBJC_ASSOCIATION_RETAIN);
    // Set through the shared_ptr and read through a plain const pointer: for an NSObject both
    // forms must reach the same associations.
    const Switch* raw = control.get();
    EXPECT_EQ(objc_getAssociatedObject<Payload>(raw, kUserDataKey)->name, "shared");
}

TEST(AssociatedObjects, CopiedNSObjectStartsWithoutAssociations)
{
    Switch control;
    objc_setAssociatedObject(&control, kUserDataKey, std::make_shared<Payload>(Payload{"mine"}),
                             OBJC_ASSOCIATION_RETAIN);
    // Copying duplicates the fields but not the associations, and the original keeps its own.
    Switch copy = control;
    EXPECT_EQ(objc_getAssociatedObject<Payload>(&copy, kUserDataKey), nullptr);
    EXPECT_NE(objc_getAssociatedObject<Payload>(&control, kUserDataKey), nullptr);
}

namespace {
// A value whose destructor uses associations itself.
struct Reentrant {
    // Not owned: the control must outlive every Reentrant that points to it, because the
    // destructor writes to it.
    Switch* target;
    ~Reentrant()
    {
        // Uses the other key, so this write does not touch the entry that is being cleared.
        objc_setAssociatedObject(target, kOtherKey, std::make_shared<Payload>(Payload{"late"}),
                                 OBJC_ASSOCIATION_RETAIN);
    }
};
}  // namespace

TEST(AssociatedObjects, ValueReleasedOutsideTheTableLock)
{
    Switch control;
    objc_setAssociatedObject(&control, kUserDataKey, std::make_shared<Reentrant>(Reentrant{&control}),
                             OBJC_ASSOCIATION_RETAIN);
    // Clearing the key releases the value while this call is still running, and its destructor
    // enters objc_setAssociatedObject again for the same control. If a non-recursive lock were
    // held during the release, the inner call would block on it.
    objc_setAssociatedObject(&control, kUserDataKey, nullptr, OBJC_ASSOCIATION_RETAIN);
    EXPECT_EQ(objc_getAssociatedObject<Payload>(&control, kOtherKey)->name, "late");
}
