/*
 * Checks type names, default construction and field lookup on types described through TypeBuilder.
 * The fixture registers the sample types before each test, and the tests then look them up with
 * TypeOf. What the lookups regard as private, internal or non-public comes from the flags given at
 * registration, not from the C++ access of the samples. A few types are left unregistered on
 * purpose, to show what happens without a description.
 */
#include "mantle/Static/TypeMembers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mantle/Runtime/JsonValue.h"
#include "mantle/Types/TypeBuilder.h"
#include "tests/mantle/Static/JsonFixture.h"

namespace Larkspan::Mantle {
namespace {

struct Outer {
    struct Inner {
        int v = 0;
    };
};

template <class T>
struct Box {
    struct Lid {
        T t{};
    };
};

// The members are public in C++ so that SetUp can take pointers to them; their described access is
// set there.
struct Base {
    int shared = 1;
    int baseSecret = 2;  // private to Base
    int baseGuarded = 3;
    static inline int s_Count = 7;
};

struct Derived : Base {
    int own = 4;
};

// Has no default constructor and is not registered, so it can be named but not constructed by
// default.
struct Hidden {
    Hidden(int) {}
};

// Its C++ constructor is public, and the registration marks it as non-public. The value 5 later
// proves that the member initialiser ran.
struct OnlyInternal {
    int v = 5;
};

class Widget {};  // an engine object

// The pure virtual method makes it impossible to instantiate, so default construction has to give
// an empty object.
struct Abstractish {
    virtual ~Abstractish() = default;
    virtual void F() = 0;
};

class TypeMembersTest : public Testing::JsonFixture {
protected:
    void SetUp() override {
        JsonFixture::SetUp();
        TypeBuilder<Outer>("Outer", "Game").Register();
        TypeBuilder<Outer::Inner>("Inner", "Game").DeclaredIn<Outer>().Register();
        // The argument is given to Lid as well as to Box, which is why the expected name repeats
        // it: Box<int>.Lid<int>.
        TypeBuilder<Box<int>::Lid>("Lid", "Game")
            .DeclaredIn<Box<int>>()
            .GenericArgs({TypeOf<int>()})
            .Register();
        auto boxDef = TypeBuilder<Box<int>>("Box`1", "Game");
        boxDef.GenericArgs({TypeOf<int>()}).Register();
        TypeBuilder<Base>("Base")
            .Field("shared", &Base::shared)
            .Field("baseSecret", &Base::baseSecret, FieldPrivate)
            .Field("baseGuarded", &Base::baseGuarded, 0)
            .StaticField("s_Count", &Base::s_Count, 0)
            .Register();
        TypeBuilder<Derived>("Derived").Base<Base>().Field("own", &Derived::own).Register();
        TypeBuilder<OnlyInternal>("OnlyInternal").NonPublicConstructor().Field("v", &OnlyInternal::v).Register();
        TypeBuilder<Widget>("Widget", "EngineEngine").EngineObject().Register();
    }
};

TEST_F(TypeMembersTest, NiceNamesReadLikeTheSourceLanguage) {
    struct Case {
        const Type* type;
        const char* name;
    };
    const std::vector<Case> cases = {
        {nullptr, "null"},
        {TypeOf<int>(), "int"},
        {TypeOf<int64_t>(), "long"},
        {TypeOf<uint8_t>(), "byte"},
        {TypeOf<std::string>(), "string"},
        {TypeOf<JsonValue>(), "object"},
        {TypeOf<void>(), "void"},
        {TypeOf<Array<Array<std::string>>>(), "string[][]"},
        {TypeOf<Array<double>>(), "double[]"},
        {TypeOf<std::vector<std::string>>(), "List<string>"},
        {TypeOf<std::map<std::string, int>>(), "Dictionary<string,int>"},
        {TypeOf<std::map<std::string, std::vector<int64_t>>>(), "Dictionary<string,List<long>>"},
        {TypeOf<Outer::Inner>(), "Outer.Inner"},
        {TypeOf<Box<int>::Lid>(), "Box<int>.Lid<int>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypeMembers::NiceName(c.type), c.name) << c.name;
        // Asked twice so that both the built name and the stored one are compared.
        EXPECT_EQ(TypeMembers::NiceName(c.type), c.name) << "second ask, from the cache";
    }
    EXPECT_EQ(TypeMembers::NiceName<Derived>(), "Derived");
    std::string b = "[";
    TypeMembers::AppendNiceName(b, TypeOf<std::vector<int>>());
    EXPECT_EQ(b, "[List<int>");

    // Built by hand as an open generic definition. It has no arguments, so the name shows its
    // parameter, and the arity suffix after the backquote is dropped.
    Type openList;
    openList.name = "List`1";
    openList.flags = TypeGenericDefinition;
    openList.genericParamNames = {"T"};
    EXPECT_EQ(TypeMembers::NiceName(&openList), "List<T>");

    // A type nobody described is named by the compiler, without namespaces.
    EXPECT_EQ(TypeMembers::NiceName(typeid(Hidden)), "Hidden");
    EXPECT_EQ(TypeMembers::NiceName(typeid(Derived)), "Derived");
}

TEST_F(TypeMembersTest, ConstructsDefaultsAsThePlatformWould) {
    Object s = TypeMembers::ConstructDefault(TypeOf<std::string>());
    ASSERT_TRUE(s);
    EXPECT_EQ(*s.as<std::string>(), "");
    // An empty object is the answer for what cannot be made this way: an engine object, an
    // abstract type, an array, or a type without a default constructor.
    EXPECT_FALSE(TypeMembers::ConstructDefault(TypeOf<Widget>()));
    EXPECT_FALSE(TypeMembers::ConstructDefault(TypeOf<Abstractish>()));
    EXPECT_FALSE(TypeMembers::ConstructDefault(TypeOf<Array<int>>()));
    EXPECT_FALSE(TypeMembers::ConstructDefault(TypeOf<Hidden>()));
    Object zero = TypeMembers::ConstructDefault(TypeOf<int>());
    ASSERT_TRUE(zero);
    EXPECT_EQ(*zero.as<int>(), 0);
    // The last argument decides whether a non-public constructor may be used.
    EXPECT_FALSE(TypeMembers::ConstructDefault(TypeOf<OnlyInternal>(), false));
    Object internal = TypeMembers::ConstructDefault(TypeOf<OnlyInternal>(), true);
    ASSERT_TRUE(internal);
    EXPECT_EQ(internal.as<OnlyInternal>()->v, 5);

    // The boxed array is converted into the list, element by element in the same order.
    Object list = TypeMembers::ConstructWith(TypeOf<std::vector<int>>(), Object::Box(Array<int>{1, 2, 3}));
    ASSERT_TRUE(list);
    EXPECT_EQ(*list.as<std::vector<int>>(), (std::vector<int>{1, 2, 3}));
    Object five = TypeMembers::ConstructWith(TypeOf<std::string>(), Object::Box(std::string("5")));
    EXPECT_EQ(*five.as<std::string>(), "5");
    // An empty argument falls back to the default value, here 0.
    EXPECT_EQ(*TypeMembers::ConstructWith(TypeOf<int>(), Object()).as<int>(), 0);
}

TEST_F(TypeMembersTest, FindsFieldsUpTheBaseChainByTheirMarkers) {
    const Field* f = nullptr;
    EXPECT_TRUE(TypeMembers::TryGetSerializableField(TypeOf<Derived>(), "shared", f));
    EXPECT_EQ(f->name, "shared");
    // A private field of a base is found, but is not serialisable without the marker.
    EXPECT_FALSE(TypeMembers::TryGetSerializableField(TypeOf<Derived>(), "baseSecret", f));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, "baseSecret");
    EXPECT_FALSE(TypeMembers::TryGetSerializableField(TypeOf<Derived>(), "missing", f));
    EXPECT_EQ(f, nullptr);

    EXPECT_TRUE(TypeMembers::TryGetInternalField(TypeOf<Base>(), "baseSecret", f));
    // A public field does not count as internal, even though it exists.
    EXPECT_FALSE(TypeMembers::TryGetInternalField(TypeOf<Base>(), "shared", f));
    EXPECT_FALSE(TypeMembers::TryGetField(nullptr, "shared", f));
    EXPECT_TRUE(TypeMembers::TryGetField(TypeOf<Derived>(), "own", f, TypeMembers::ALL_DECL));
    // ALL_DECL limits the search to fields declared by the type itself, so the inherited one is
    // not found.
    EXPECT_FALSE(TypeMembers::TryGetField(TypeOf<Derived>(), "shared", f, TypeMembers::ALL_DECL));

    int count = 0;
    EXPECT_TRUE(TypeMembers::TryGetStaticValue(TypeOf<Base>(), "s_Count", count));
    EXPECT_EQ(count, 7);
    std::string wrong = "x";
    // On a type mismatch the output is reset to its default, so the "x" put in before does not
    // survive.
    EXPECT_FALSE(TypeMembers::TryGetStaticValue(TypeOf<Base>(), "s_Count", wrong));
    EXPECT_EQ(wrong, "");

    std::vector<std::string> order;
    for (const Field* field : TypeMembers::FieldsInOrder(TypeOf<Derived>())) order.push_back(field->name);
    // Own fields first, then the base's, leaving out what the base keeps private.
    EXPECT_EQ(order, (std::vector<std::string>{"own", "shared", "baseGuarded"}));
}

TEST_F(TypeMembersTest, KnowsListsAndEngineStructs) {
    EXPECT_EQ(TypeMembers::GetListElementType(TypeOf<std::vector<int>>()), TypeOf<int>());
    EXPECT_EQ(TypeMembers::GetListElementType(TypeOf<Array<std::string>>()), TypeOf<std::string>());
    // A JSON array counts as a list whose elements are JSON values.
    EXPECT_EQ(TypeMembers::GetListElementType(TypeOf<JsonArrayPtr>()), TypeOf<JsonValue>());
    EXPECT_EQ(TypeMembers::GetListElementType(TypeOf<int>()), nullptr);
    EXPECT_TRUE(TypeMembers::IsArrayOrList(TypeOf<Array<int>>()));
    EXPECT_FALSE(TypeMembers::IsArrayOrList(TypeOf<std::map<std::string, int>>()));

    struct Vec {
        float x = 0;
    };
    // Registered as a value type in the engine's namespace. The check below looks through the list
    // and the array around it to reach this element type.
    TypeBuilder<Vec>("Vector3", "EngineEngine").ValueType().Register();
    EXPECT_TRUE(TypeMembers::IsEngineStruct(TypeOf<std::vector<Array<Vec>>>()));
    EXPECT_FALSE(TypeMembers::IsEngineStruct(TypeOf<Widget>()));  // not a value type
    EXPECT_FALSE(TypeMembers::IsEngineStruct(TypeOf<int>()));

    Field marked;
    // The Obsolete flag is enough to hide a public field, and one match out of the two flags asked
    // for satisfies AreAnyDefined.
    marked.flags = FieldPublic | FieldObsolete;
    EXPECT_TRUE(TypeMembers::IsHidden(marked));
    EXPECT_TRUE(TypeMembers::AreAnyDefined(marked, {FieldNonSerialized, FieldObsolete}));
    EXPECT_FALSE(TypeMembers::IsDefined(marked, FieldSerializeField));
}

}  // namespace
}  // namespace Larkspan::Mantle
