/*
 * Checks how methods are added, replaced, exchanged and found on a registered base class and its
 * subclass. Each test gets a fresh pair from makePair and sends to a Speaker, whose list of words
 * shows which implementation ran and in what order. A lookup goes from the class to its superclass
 * and matches the selector together with the exact signature.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <runtime/ObjcRuntime.h>

namespace {

struct Speaker {
    std::vector<std::string> said;
};

// A base class and a subclass, each test with its own pair of names.
struct ClassPair {
    Class base;
    Class derived;
};

// The stem must be new in the whole test program, because registering a name a second time gives
// null and the pair would then hold null classes. The subclass gets no methods of its own, so at
// first it answers say: and count through the base.
ClassPair makePair(const std::string& stem)
{
    std::unique_ptr<ObjcClass> base = objc_allocateClassPair("", stem + "Base");
    base->addMethod<void(Speaker&, std::string)>(
        "say:", [](Speaker& self, const std::string& word) { self.said.push_back("base " + word); });
    base->addMethod<int(Speaker&)>("count", [](Speaker& self) { return int(self.said.size()); });
    Class registeredBase = objc_registerClassPair(std::move(base));
    Class registeredDerived = objc_registerClassPair(objc_allocateClassPair(stem + "Base", stem + "Derived"));
    return {registeredBase, registeredDerived};
}

using SayMethod = void(Speaker&, std::string);

}  // namespace

TEST(MethodTable, SubclassInheritsUntilItHasItsOwn)
{
    ClassPair pair = makePair("MethodTableInherit");
    Speaker speaker;
    pair.derived->send<SayMethod>("say:", speaker, "hello");
    EXPECT_EQ(speaker.said, std::vector<std::string>{"base hello"});

    IMP<SayMethod> previous = pair.derived->replaceMethod<SayMethod>(
        "say:", [](Speaker& self, const std::string& word) { self.said.push_back("derived " + word); });
    ASSERT_TRUE(previous);  // the inherited one
    // The implementation handed back can be called directly, which is how a hook runs what it
    // replaced.
    previous(speaker, "again");
    pair.derived->send<SayMethod>("say:", speaker, "mine");
    // Replacing on the subclass gives it an entry of its own and leaves the base's entry as it
    // was.
    pair.base->send<SayMethod>("say:", speaker, "still");
    EXPECT_EQ(speaker.said, (std::vector<std::string>{"base hello", "base again", "derived mine", "base still"}));
}

TEST(MethodTable, AddRefusesASecondOwnImplementationButNotOneOverAnInheritedOne)
{
    ClassPair pair = makePair("MethodTableAdd");
    EXPECT_FALSE(pair.base->addMethod<int(Speaker&)>("count", [](Speaker&) { return -1; }));
    EXPECT_TRUE(pair.derived->addMethod<int(Speaker&)>("count", [](Speaker&) { return -1; }));
    // An empty implementation is refused even under a selector nobody has used.
    EXPECT_FALSE(pair.base->addMethod<int(Speaker&)>("empty", IMP<int(Speaker&)>()));
    Speaker speaker;
    EXPECT_EQ(pair.base->send<int(Speaker&)>("count", speaker), 0);
    EXPECT_EQ(pair.derived->send<int(Speaker&)>("count", speaker), -1);
}

// A method is found only under the signature it was added with: a send, a
// lookup or a replacement under another one finds or changes nothing.
TEST(MethodTable, WrongSignatureFindsNothingAndChangesNothing)
{
    ClassPair pair = makePair("MethodTableSignature");
    Speaker speaker;
    // The method was added with std::string by value, and a const reference in its place already
    // makes another signature.
    EXPECT_FALSE((pair.base->methodImplementation<void(Speaker&, const std::string&)>("say:")));
    EXPECT_FALSE((pair.base->methodImplementation<long(Speaker&)>("count")));
    EXPECT_EQ(pair.base->send<long(Speaker&)>("count", speaker), 0);
    EXPECT_FALSE(pair.derived->replaceMethod<void(Speaker&)>("say:", [](Speaker&) {}));
    EXPECT_FALSE((pair.derived->exchangeExistingMethod<void(Speaker&)>("say:", [](Speaker&) {})));
    pair.derived->send<SayMethod>("say:", speaker, "unchanged");
    EXPECT_EQ(speaker.said, std::vector<std::string>{"base unchanged"});
}

TEST(MethodTable, UnknownSelectorGivesAValueInitialisedResult)
{
    ClassPair pair = makePair("MethodTableUnknown");
    Speaker speaker;
    EXPECT_FALSE(pair.base->respondsToSelector("shout:"));
    EXPECT_EQ(pair.base->send<std::string(Speaker&)>("shout:", speaker), "");
    pair.base->send<void(Speaker&)>("shout:", speaker);
    // Exchange needs a method that is already there; it adds nothing, as the next check shows.
    EXPECT_FALSE((pair.base->exchangeExistingMethod<void(Speaker&)>("shout:", [](Speaker&) {})));
    EXPECT_FALSE(pair.base->respondsToSelector("shout:"));
}

// A hook that replaces the method while it runs: the running implementation
// stays alive to the end of its send.
TEST(MethodTable, ImplementationReplacedDuringItsOwnSendFinishes)
{
    ClassPair pair = makePair("MethodTableReentrant");
    auto witness = std::make_shared<std::string>("captured");
    std::weak_ptr<std::string> watch = witness;
    Class derived = pair.derived;
    // The lambda owns a share of witness, so the string lives as long as this implementation does.
    derived->replaceMethod<SayMethod>("say:", [derived, witness](Speaker& self, const std::string& word) {
        derived->replaceMethod<SayMethod>("say:",
                                          [](Speaker& inner, const std::string&) { inner.said.push_back("next"); });
        // Reads the capture after the table has let go of this lambda, which works only if the
        // running send holds its own reference.
        self.said.push_back(*witness + " " + word);
    });
    // Leaves the lambda's capture as the last owner, so watch reports when the implementation is
    // destroyed.
    witness.reset();
    Speaker speaker;
    derived->send<SayMethod>("say:", speaker, "once");
    derived->send<SayMethod>("say:", speaker, "twice");
    EXPECT_EQ(speaker.said, (std::vector<std::string>{"captured once", "next"}));
    EXPECT_TRUE(watch.expired());
}
