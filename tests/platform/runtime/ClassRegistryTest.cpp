/*
 * Puts classes into the runtime's registry and checks what lookups, message sends and image
 * queries then see. Some classes come from file-scope registrars that run at load, others from the
 * sequence allocate, add methods, register, in which registration takes ownership of the pair and
 * hands back a plain Class. All tests share one registry and nothing here takes a class out again,
 * so each class name belongs to one test. Instance methods live on the class and class methods on
 * its metaclass, and both are inherited through a superclass that is given by name.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include <runtime/ObjcClassRegistrar.h>
#include <runtime/ObjcImageScope.h>
#include <runtime/ObjcRuntime.h>

namespace {

struct Widget {
    int serial = 0;
};

// Registered at load, like a host's own class.
const ObjcClassRegistrar widgetRegistrar("RegistryTestWidget", "", [](ObjcClass& cls) {
    // The template argument is the signature the method is stored under, and a sender has to
    // repeat it. The receiver is an explicit first parameter.
    cls.addMethod<int(Widget&)>("serial", [](Widget& self) { return self.serial; });
    // A method on the metaclass is answered by the class object itself, so its receiver is a Class
    // and not a Widget.
    cls.metaclass()->addMethod<std::shared_ptr<Widget>(Class)>("new", [](Class) { return std::make_shared<Widget>(); });
});

}  // namespace

TEST(ClassRegistry, ClassRegisteredAtLoadIsFoundByNameWithItsMethods)
{
    Class widget = objc_getClass("RegistryTestWidget");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget, widgetRegistrar.registeredClass());
    EXPECT_STREQ(class_getName(widget), "RegistryTestWidget");
    EXPECT_STREQ(class_getImageName(widget), "");
    EXPECT_EQ(class_getSuperclass(widget), nullptr);

    // This send goes through the metaclass, where new was added; the send of serial below searches
    // the class itself and is given the instance as an argument.
    std::shared_ptr<Widget> made = objc_msgSendClass<std::shared_ptr<Widget>(Class)>(widget, "new");
    ASSERT_NE(made, nullptr);
    made->serial = 7;
    EXPECT_EQ(widget->send<int(Widget&)>("serial", *made), 7);
}

namespace {
struct Shape {
    virtual ~Shape() = default;
    // Differs from Square's 4, so the factory test can tell that a Square was really made.
    virtual int corners() const { return 0; }
};
struct Square : Shape {
    int corners() const override { return 4; }
};
// The factory is filed under Shape, the base type, although it makes a Square.
const ObjcClassRegistrar squareRegistrar("RegistryTestSquare", "",
                                         [](ObjcClass& cls) { class_addFactory<Shape, Square>(cls); });
// Has no set-up callback, so whatever it can do, its factory included, comes from
// RegistryTestSquare.
const ObjcClassRegistrar smallSquareRegistrar("RegistryTestSmallSquare", "RegistryTestSquare");
}  // namespace

// A host makes an instance by class name, knowing only its base type.
TEST(ClassRegistry, FactoryMakesInstancesByNameUnderTheBaseTypeOnly)
{
    for (const char* name : {"RegistryTestSquare", "RegistryTestSmallSquare"}) {
        std::shared_ptr<Shape> shape = class_createInstance<Shape>(objc_getClass(name));
        ASSERT_NE(shape, nullptr) << name;
        EXPECT_EQ(shape->corners(), 4) << name;
    }
    // The type asked for must be the base the factory was added under; asking for Square gives
    // null even though a Square is what it makes.
    EXPECT_EQ(class_createInstance<Square>(objc_getClass("RegistryTestSquare")), nullptr);
    EXPECT_EQ(class_createInstance<Shape>(objc_getClass("RegistryTestWidget")), nullptr);
    EXPECT_EQ(class_createInstance<Shape>(nullptr), nullptr);
}

TEST(ClassRegistry, UnknownNamesGiveNone)
{
    EXPECT_EQ(objc_getClass("RegistryTestNoSuchClass"), nullptr);
    EXPECT_EQ(objc_getMetaClass("RegistryTestNoSuchClass"), nullptr);
    EXPECT_EQ(objc_getClass(""), nullptr);
    EXPECT_STREQ(class_getName(nullptr), "");
    EXPECT_FALSE(class_respondsToSelector(nullptr, "serial"));
    // A send to a null class gives a value-initialised result, here an empty shared_ptr, so
    // callers need no check of their own first.
    EXPECT_EQ((objc_msgSendClass<std::shared_ptr<Widget>(Class)>(nullptr, "new")), nullptr);
}

TEST(ClassRegistry, SecondDefinitionOfANameIsRefusedAndTheFirstStays)
{
    // The superclass name comes first and the new class's name second; an empty superclass name
    // makes a root class.
    Class first = objc_registerClassPair(objc_allocateClassPair("", "RegistryTestTwice"));
    ASSERT_NE(first, nullptr);
    // Allocating a pair under a taken name still works. The refusal comes from registration, which
    // returns null.
    std::unique_ptr<ObjcClass> again = objc_allocateClassPair("", "RegistryTestTwice");
    again->addMethod<int()>("marker", [] { return 2; });
    EXPECT_EQ(objc_registerClassPair(std::move(again)), nullptr);
    EXPECT_EQ(objc_getClass("RegistryTestTwice"), first);
    // The refused pair is dropped whole: its methods are not merged into the class that was there
    // first.
    EXPECT_FALSE(first->respondsToSelector("marker"));
}

TEST(ClassRegistry, SuperclassRegisteredAfterItsSubclassIsFoundOnFirstUse)
{
    // The superclass is only a name at this point, so it need not be registered yet.
    std::unique_ptr<ObjcClass> child = objc_allocateClassPair("RegistryTestLateParent", "RegistryTestEarlyChild");
    Class registeredChild = objc_registerClassPair(std::move(child));
    ASSERT_NE(registeredChild, nullptr);
    EXPECT_EQ(registeredChild->superclass(), nullptr);
    EXPECT_EQ(registeredChild->superclassName(), "RegistryTestLateParent");

    std::unique_ptr<ObjcClass> parent = objc_allocateClassPair("", "RegistryTestLateParent");
    parent->addMethod<int()>("depth", [] { return 1; });
    parent->metaclass()->addMethod<int(Class)>("kind", [](Class) { return 5; });
    Class registeredParent = objc_registerClassPair(std::move(parent));

    // The child was registered before its parent and is not touched in between, so the link must
    // be made from the stored name when superclass() is asked again.
    EXPECT_EQ(registeredChild->superclass(), registeredParent);
    EXPECT_TRUE(registeredChild->isSubclassOfClass(registeredParent));
    EXPECT_FALSE(registeredParent->isSubclassOfClass(registeredChild));
    EXPECT_EQ(registeredChild->send<int()>("depth"), 1);
    // Class methods are inherited through the metaclasses.
    EXPECT_EQ(registeredChild->metaclass()->superclass(), registeredParent->metaclass());
    EXPECT_EQ(objc_msgSendClass<int(Class)>(registeredChild, "kind"), 5);
    EXPECT_TRUE(class_isMetaClass(objc_getMetaClass("RegistryTestEarlyChild")));
    EXPECT_EQ(registeredChild->metaclass()->instanceClass(), registeredChild);
}

TEST(ClassRegistry, ClassesRegisteredWhileAnImageLoadsAreThatImages)
{
    {
        ObjcImageScope outer("/Library/Bundles/Outer.bundle");
        objc_registerClassPair(objc_allocateClassPair("", "RegistryTestOuterA"));
        {
            ObjcImageScope inner("/Library/Bundles/Inner.bundle");
            objc_registerClassPair(objc_allocateClassPair("", "RegistryTestInner"));
        }
        // The end of the inner scope brings the outer image back, so this class counts as Outer's
        // and not as imageless.
        objc_registerClassPair(objc_allocateClassPair("", "RegistryTestOuterB"));
    }
    objc_registerClassPair(objc_allocateClassPair("", "RegistryTestAfterwards"));

    EXPECT_EQ(objc_copyClassNamesForImage("/Library/Bundles/Outer.bundle"),
              (std::vector<std::string>{"RegistryTestOuterA", "RegistryTestOuterB"}));
    EXPECT_EQ(objc_copyClassNamesForImage("/Library/Bundles/Inner.bundle"),
              std::vector<std::string>{"RegistryTestInner"});
    EXPECT_STREQ(class_getImageName(objc_getClass("RegistryTestInner")), "/Library/Bundles/Inner.bundle");
    // A metaclass reports the same image as the class it was registered with.
    EXPECT_STREQ(class_getImageName(objc_getMetaClass("RegistryTestInner")), "/Library/Bundles/Inner.bundle");
    EXPECT_STREQ(class_getImageName(objc_getClass("RegistryTestAfterwards")), "");
}

TEST(ClassRegistry, ImageScopeBelongsToItsThread)
{
    ObjcImageScope scope("/Library/Bundles/ThisThread.bundle");
    // The thread starts and ends while the scope is open here, so a scope shared by the whole
    // process would show up in the class's image name.
    std::thread other([] { objc_registerClassPair(objc_allocateClassPair("", "RegistryTestOtherThread")); });
    other.join();
    EXPECT_STREQ(class_getImageName(objc_getClass("RegistryTestOtherThread")), "");
}

// Many threads look a class up for the first time while it is being
// registered: each sees none or the finished class, never a half-made one,
// and all see the same one. Racing registrations of one name: one wins.
TEST(ClassRegistry, FirstLookupFromSeveralThreadsSeesOneFinishedClass)
{
    constexpr int kThreads = 16;
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        // Registered names stay taken, so each round needs a fresh one to have a first lookup
        // again.
        std::string name = "RegistryTestRace" + std::to_string(round);
        std::barrier start(kThreads);
        std::atomic<int> winners = 0;
        std::atomic<int> halfMade = 0;
        std::vector<Class> seen(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int index = 0; index < kThreads; ++index) {
            threads.emplace_back([&, index] {
                start.arrive_and_wait();
                // Threads 0, 4, 8 and 12 race to register the name; the other twelve only look it
                // up.
                if (index % 4 == 0) {
                    std::unique_ptr<ObjcClass> cls = objc_allocateClassPair("", name);
                    // Added before registration, so a thread that finds the class without this
                    // method has seen it too early.
                    cls->addMethod<int()>("ready", [] { return 1; });
                    if (objc_registerClassPair(std::move(cls)))
                        ++winners;
                }
                Class found = nullptr;
                // Ends once one of the four registrations has gone through. Threads that lost the
                // race come here too and must find the winner's class.
                while (!(found = objc_getClass(name)))
                    std::this_thread::yield();
                if (!found->respondsToSelector("ready"))
                    ++halfMade;
                // Each thread writes its own element and the vector is read after the joins, so it
                // needs no lock.
                seen[index] = found;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(winners.load(), 1) << name;
        EXPECT_EQ(halfMade.load(), 0) << name;
        for (Class cls : seen)
            EXPECT_EQ(cls, seen[0]) << name;
    }
}

namespace {
struct ListController {};
const ObjcClassRegistrar listControllerRegistrar("RegistryTestListController", "", [](ObjcClass& cls) {
    cls.addMethod<void(ListController&, bool)>("viewWillAppear:", [](ListController&, bool) {});
    cls.metaclass()->addMethod<int(Class)>("instanceCount", [](Class) { return 0; });
});
const ObjcClassRegistrar paneRegistrar("RegistryTestPane", "RegistryTestListController");
}  // namespace

// A pane asks whether the host's base class has a method before calling up to it.
TEST(ClassRegistry, InstancesRespondToTheirOwnAndInheritedMethodsOnly)
{
    Class base = objc_getClass("RegistryTestListController");
    Class pane = objc_getClass("RegistryTestPane");
    ASSERT_TRUE(base && pane);
    EXPECT_TRUE(base->instancesRespondToSelector("viewWillAppear:"));
    EXPECT_TRUE(pane->instancesRespondToSelector("viewWillAppear:"));
    // The colon is part of the selector, so the name without it is a different method.
    EXPECT_FALSE(base->instancesRespondToSelector("viewWillAppear"));
    EXPECT_FALSE(pane->instancesRespondToSelector("viewDidAppear:"));
    // A class method is the class's, not its instances'.
    EXPECT_FALSE(pane->instancesRespondToSelector("instanceCount"));
    // Seen from the metaclass, the instances are the classes themselves, so the inherited class
    // method counts here.
    EXPECT_TRUE(pane->metaclass()->instancesRespondToSelector("instanceCount"));
}
