/*
 * Checks the two services of the object base class: runtime class records that name, link and
 * create classes, and a registry that knows which objects are alive. The registry tests compare
 * live counts with a baseline taken first, because other objects may exist in the process. Its
 * state is global, so a test that switches it off must switch it on again. Behaviour after static
 * destruction is checked in a forked child, whose exit status carries the result back to the
 * parent.
 */
#include "core/base/exception.h"
#include "core/base/object.h"
#include "core/files/file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// Set in a child process that checks the registry after it was destroyed
// at exit (see RegistryIsInactiveAfterExit).
std::atomic<bool> g_checkAfterExit{false};

void CheckRegistryAfterExit()
{
    // The handler runs at the exit of the normal test process as well, where the flag is false and
    // the exit status must stay untouched.
    if (!g_checkAfterExit)
        return;
    // The registry is gone: objects come and go unregistered, nothing breaks.
    CObject* late = new CObject;
    bool live = IsLiveObject(late);
    delete late;
    // The process is already exiting, so it must leave through _exit and not exit. The status
    // replaces the 5 given by the child: 3 if the object was reported live, 0 if not.
    _exit(live ? 3 : 0);
}

// Runs before any static constructor, so this exit handler runs after every
// static destructor, the registry's included.
__attribute__((constructor(101))) void RegisterExitCheck()
{
    // Exit handlers run in reverse order of registration, so the one registered first runs last.
    // Priority 101 is the earliest one open to programs, as those up to 100 are reserved.
    std::atexit(CheckRegistryAfterExit);
}

class CBase : public CObject {
    CG_DECLARE_DYNCREATE(CBase)

public:
    // The value shows that creation by record ran a real constructor and did not just hand out
    // memory.
    int value = 42;
};
CG_IMPLEMENT_DYNCREATE(CBase, CObject)

class CDerived : public CBase {
    CG_DECLARE_DYNCREATE(CDerived)
};
CG_IMPLEMENT_DYNCREATE(CDerived, CBase)

// Known by name but not creatable.
class CAbstractish : public CObject {
    CG_DECLARE_DYNAMIC(CAbstractish)
};
CG_IMPLEMENT_DYNAMIC(CAbstractish, CObject)

TEST(RuntimeClass, RecordsOfTheRootClasses)
{
    struct Case {
        const CGRuntimeClass* record;
        const char* name;
        const CGRuntimeClass* base;
        bool creatable;
    };
    // The root class is the only one here with no base record. It and the class declared without
    // dynamic creation give null from CreateObject.
    const Case cases[] = {
        {CG_RUNTIME_CLASS(CObject), "CObject", nullptr, false},
        {CG_RUNTIME_CLASS(CException), "CException", CG_RUNTIME_CLASS(CObject), true},
        {CG_RUNTIME_CLASS(CFileException), "CFileException", CG_RUNTIME_CLASS(CException), true},
        {CG_RUNTIME_CLASS(CFile), "CFile", CG_RUNTIME_CLASS(CObject), true},
        {CG_RUNTIME_CLASS(CAbstractish), "CAbstractish", CG_RUNTIME_CLASS(CObject), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.record->m_className, c.name);
        EXPECT_EQ(c.record->m_baseClass, c.base);
        EXPECT_EQ(c.record->m_schema, 0xFFFFu);
        EXPECT_GT(c.record->m_objectSize, 0);
        // CreateObject hands ownership to the caller, and null is a valid answer that the next
        // check compares with the table.
        std::unique_ptr<CObject> made(c.record->CreateObject());
        EXPECT_EQ(made != nullptr, c.creatable);
        if (made) {
            EXPECT_EQ(made->GetRuntimeClass(), c.record);
            EXPECT_TRUE(IsLiveObject(made.get()));
        }
    }
    EXPECT_EQ(CG_RUNTIME_CLASS(CFile)->m_objectSize, static_cast<int32_t>(sizeof(CFile)));
}

TEST(RuntimeClass, CreateObjectRunsTheDefaultConstructor)
{
    std::unique_ptr<CObject> made(CG_RUNTIME_CLASS(CDerived)->CreateObject());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetRuntimeClass(), CG_RUNTIME_CLASS(CDerived));
    // Created as the derived class, the object still carries the value set by its base, so the
    // whole constructor chain ran.
    EXPECT_EQ(static_cast<CBase*>(made.get())->value, 42);

    std::unique_ptr<CObject> error(CG_RUNTIME_CLASS(CFileException)->CreateObject());
    auto* fe = static_cast<CFileException*>(error.get());
    // A new file exception has cause 0 and system error -1, so -1 marks that no system error was
    // recorded.
    EXPECT_EQ(fe->m_cause, 0);
    EXPECT_EQ(fe->m_osError, -1);
    EXPECT_TRUE(fe->m_fileName.IsEmpty());
}

TEST(RuntimeClass, IsKindOfFollowsTheBaseChain)
{
    CDerived derived;
    CFileException fileError;
    CAbstractish named;
    struct Case {
        const CObject* object;
        const CGRuntimeClass* record;
        bool kind;
    };
    // The walk goes from the object's own class up to the root. A class on another branch is no
    // match even though both share the root, and a null record matches nothing.
    const Case cases[] = {
        {&derived, CG_RUNTIME_CLASS(CDerived), true},
        {&derived, CG_RUNTIME_CLASS(CBase), true},
        {&derived, CG_RUNTIME_CLASS(CObject), true},
        {&derived, CG_RUNTIME_CLASS(CException), false},
        {&fileError, CG_RUNTIME_CLASS(CException), true},
        {&fileError, CG_RUNTIME_CLASS(CFile), false},
        {&fileError, nullptr, false},
        {&named, CG_RUNTIME_CLASS(CAbstractish), true},
        {&named, CG_RUNTIME_CLASS(CBase), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.object->IsKindOf(c.record), c.kind) << c.object->GetRuntimeClass()->m_className;
}

TEST(LiveObjects, LiveUntilDestroyed)
{
    EXPECT_FALSE(IsLiveObject(nullptr));
    int notAnObject = 0;
    EXPECT_FALSE(IsLiveObject(&notAnObject));
    auto* object = new CBase;
    EXPECT_TRUE(IsLiveObject(object));
    // The copy constructor must register the new address as well, or the copy would be unknown
    // after the original is gone.
    CBase copy(*object);
    EXPECT_TRUE(IsLiveObject(&copy)) << "a copy is an object of its own";
    delete object;
    // Only the address of the deleted object is used here; it is looked up and not dereferenced.
    EXPECT_FALSE(IsLiveObject(object));
    EXPECT_TRUE(IsLiveObject(&copy));
    {
        CFile file;
        EXPECT_TRUE(IsLiveObject(&file));
        // Keeps just the address of the stack object, so that it can be looked up after the scope
        // has ended.
        object = reinterpret_cast<CBase*>(&file);
    }
    EXPECT_FALSE(IsLiveObject(object));
}

TEST(LiveObjects, ManyObjectsInAnyOrder)
{
    int before = LiveObjectCount();
    // A fixed seed repeats the same shuffle on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::vector<std::unique_ptr<CObject>> objects;
    for (int i = 0; i < 2000; ++i)
        objects.push_back(std::make_unique<CObject>());
    // Destruction now follows neither creation order nor its reverse, so removal from the registry
    // cannot rely on either.
    std::shuffle(objects.begin(), objects.end(), random);
    std::vector<const void*> dead;
    for (int i = 0; i < 1000; ++i) {
        dead.push_back(objects.back().get());
        objects.pop_back();
    }
    EXPECT_EQ(LiveObjectCount(), before + 1000);
    for (const auto& object : objects)
        ASSERT_TRUE(IsLiveObject(object.get()));
    // An address may be reused by a live object; only check those that are not.
    for (const void* p : dead) {
        bool reused = std::any_of(objects.begin(), objects.end(), [p](const auto& o) { return o.get() == p; });
        if (!reused) {
            ASSERT_FALSE(IsLiveObject(p));
        }
    }
    objects.clear();
    EXPECT_EQ(LiveObjectCount(), before);
}

TEST(LiveObjects, SharedByThreads)
{
    int before = LiveObjectCount();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // Each thread uses only its own objects, 200 rounds of 20, so the registry and the failure
        // counter are all they share. Failures are counted atomically and asserted after the join.
        threads.emplace_back([&failures] {
            for (int round = 0; round < 200; ++round) {
                std::vector<std::unique_ptr<CObject>> mine;
                for (int i = 0; i < 20; ++i)
                    mine.push_back(std::make_unique<CObject>());
                for (const auto& o : mine) {
                    if (!IsLiveObject(o.get()))
                        ++failures;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(LiveObjectCount(), before);
}

TEST(LiveObjects, InactiveRegistryAnswersFalse)
{
    CObject before;
    // Switching off does not empty the registry: the first object answers false for now and true
    // again once it is back on.
    SetObjectRegistryActive(false);
    EXPECT_FALSE(IsLiveObject(&before));
    auto* during = new CObject;
    EXPECT_FALSE(IsLiveObject(during));
    SetObjectRegistryActive(true);
    EXPECT_TRUE(IsLiveObject(&before));
    EXPECT_FALSE(IsLiveObject(during)) << "made while inactive: never registered";
    // This deletes an object the registry never held while the registry is active, which must do
    // no harm.
    delete during;
}

TEST(LiveObjects, RegistryIsInactiveAfterExit)
{
    pid_t child = fork();
    if (child == 0) {
        // Constructed only in the child, since the parent never enters this branch.
        static CObject leftOver;  // destroyed at exit, maybe after the registry
        (void)leftOver;
        // The fork gave the child its own copy of memory, so setting the flag does not affect the
        // parent's exit.
        g_checkAfterExit = true;
        std::exit(5);  // the exit check turns this into 0 or 3
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 can only come from the exit check. A 5 would mean that it did not run, and a 3 that
    // a late object was still called live.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

class CCounted : public CGNoTrackObject {
public:
    // Deliberately has no initialiser: plain new gives an int no value by itself, so the zero seen
    // in the test comes from the base class's allocation.
    int zero;
};

TEST(LiveObjects, NoTrackObjectsAreZeroFilledAndUnregistered)
{
    int before = LiveObjectCount();
    auto* object = new CCounted;
    EXPECT_EQ(object->zero, 0);
    EXPECT_EQ(LiveObjectCount(), before);
    EXPECT_FALSE(IsLiveObject(object));
    delete object;
}

}  // namespace
