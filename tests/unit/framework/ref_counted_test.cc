/*
 * Checks that an object held through RefPtr is destroyed once, when its last holder lets go. This
 * covers copies, moves, converting copies to a base, one object held in two base roles, and four
 * threads copying at once. gDestroyed counts destructor runs and is reset at the start of each
 * test.
 */
#include "shell/framework/ref_counted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quorl_authoring_tool_shell::framework {
namespace {

std::atomic<int> gDestroyed{0};

// Virtual inheritance gives TwoRoles a single RefCounted part, so both roles share one count.
class Counted : public virtual RefCounted {
 public:
  ~Counted() override { ++gDestroyed; }
};

class FirstRole : public virtual RefCounted {};
class SecondRole : public virtual RefCounted {};
// One object in two roles shares a single count.
class TwoRoles : public FirstRole, public SecondRole {
 public:
  ~TwoRoles() override { ++gDestroyed; }
};

TEST(RefPtrTest, DeletesExactlyOnceWhenLastHolderGoes) {
  gDestroyed = 0;
  {
    RefPtr<Counted> a = MakeRef<Counted>();
    EXPECT_TRUE(a->HasOneRef());
    RefPtr<Counted> b = a;        // copy
    // A move hands over the reference without changing the count, so a and c together hold two.
    RefPtr<Counted> c = std::move(b);  // move leaves b empty
    EXPECT_FALSE(b);
    EXPECT_EQ(a, c);
    a.reset();
    EXPECT_EQ(gDestroyed, 0);
    // The base-typed copy keeps the object alive after a and c are cleared, so nothing is
    // destroyed until the scope ends.
    RefPtr<RefCounted> base = c;  // converting copy
    c = nullptr;
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_TRUE(base->HasOneRef());
  }
  EXPECT_EQ(gDestroyed, 1);
}

TEST(RefPtrTest, ObjectInSeveralRolesHasOneCount) {
  gDestroyed = 0;
  // The raw pointer is adopted by two RefPtrs of different base types. The count becomes 2, and
  // the object is deleted only when second goes.
  TwoRoles* raw = new TwoRoles;
  {
    RefPtr<FirstRole> first(raw);
    RefPtr<SecondRole> second(raw);
    EXPECT_FALSE(first->HasOneRef());
    first.reset();
    EXPECT_TRUE(second->HasOneRef());
  }
  EXPECT_EQ(gDestroyed, 1);
}

TEST(RefPtrTest, ConcurrentCopiesDeleteOnce) {
  gDestroyed = 0;
  {
    RefPtr<Counted> shared = MakeRef<Counted>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // Each lambda holds its own copy of shared, which is released when its thread ends. After
      // the joins, only shared remains.
      threads.emplace_back([shared] {
        for (int i = 0; i < 20000; ++i) {
          RefPtr<Counted> copy = shared;
          RefPtr<Counted> moved = std::move(copy);
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(shared->HasOneRef());
  }
  EXPECT_EQ(gDestroyed, 1);
}

}  // namespace
}  // namespace quorl_authoring_tool_shell::framework
