/*
 * Checks which components an owner frees and in what order, and that Bind makes a callable of an
 * object and its method. Tracked adds its tag to the shared destroyed list from its destructor, so
 * a test clears the list before it builds its tree.
 */
#include "platform/components/Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

std::vector<std::string> destroyed;

class Tracked : public TComponent {
 public:
  Tracked(TComponent* owner, std::string tag) : TComponent(owner), tag_(std::move(tag)) {}
  ~Tracked() override { destroyed.push_back(tag_); }

 private:
  std::string tag_;
};

// The owner's own destructor body runs first, then its components go, last created first.
TEST(ComponentTest, OwnerFreesItsComponentsLastCreatedFirst) {
  destroyed.clear();
  auto* root = new Tracked(nullptr, "root");
  auto* a = new Tracked(root, "a");
  new Tracked(a, "a1");
  new Tracked(root, "b");
  // Only direct components count: a1 belongs to a.
  EXPECT_EQ(root->ComponentCount(), 2);
  delete root;
  EXPECT_EQ(destroyed, (std::vector<std::string>{"root", "b", "a", "a1"}));
}

TEST(ComponentTest, FreeingAComponentTakesItOutOfItsOwner) {
  destroyed.clear();
  // If the deleted component stayed listed, root's destructor would free it a second time at the
  // end of the test.
  Tracked root(nullptr, "root");
  auto* a = new Tracked(&root, "a");
  delete a;
  EXPECT_EQ(root.ComponentCount(), 0);
}

TEST(ComponentTest, BindCallsTheMethodOfTheBoundObject) {
  struct Handler {
    int calls = 0;
    bool OnBuffer(char*, int& size) {
      ++calls;
      // Writing through the reference shows that the bound call reaches the caller's variable and
      // not a copy.
      size = 7;
      return true;
    }
  } handler;
  std::function<bool(char*, int&)> event = Bind(&handler, &Handler::OnBuffer);
  int size = 0;
  EXPECT_TRUE(event(nullptr, size));
  EXPECT_EQ(size, 7);
  EXPECT_EQ(handler.calls, 1);
}

}  // namespace
}  // namespace platform
