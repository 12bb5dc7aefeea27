/*
 * Checks how views hold, walk and release shared view objects. Each view keeps its own list of
 * pointers, while one static recycle bin, shared by all TestViews, registers every inserted object
 * once and deletes it. The test objects write their render, update and delete calls to a global
 * journal, so the tests can compare the exact order of events. An object may remove itself in the
 * middle of an update walk, so its slot is set to null and the later indices don't move.
 */
#include "game/model/view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "rigs/heap_guard.h"

namespace {

std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

// A concrete view with a class-wide bin, as the 3D and sound views have.
class TestView : public CView<TestView> {
 public:
  // The first view creates the shared bin and later ones find it in place. After the bin has been
  // deleted, the next view makes a new one.
  explicit TestView(std::string name) : name(std::move(name)) {
    if (_recycleBin == nullptr) _recycleBin = new CRecycleBin<TestView>();
  }
  // Whichever view dies first deletes the bin for all of them. Setting the pointer to null makes
  // the delete in later destructors do nothing.
  ~TestView() override {
    delete _recycleBin;
    _recycleBin = nullptr;
  }
  CRecycleBin<TestView>* getRecycleBin() override { return _recycleBin; }
  std::string name;
  static CRecycleBin<TestView>* _recycleBin;
};
CRecycleBin<TestView>* TestView::_recycleBin = nullptr;

class TestViewObject : public CViewObject<TestView> {
 public:
  TestViewObject(std::string name, int modelObject) : CViewObject(modelObject, 0), name_(std::move(name)) {}
  ~TestViewObject() override { journal().push_back("delete " + name_); }
  void render(TestView* v) override { journal().push_back(v->name + " render " + name_); }
  // The removal comes last because it can delete this object; no member may be used after it.
  void update(TestView* v, float) override {
    journal().push_back(v->name + " update " + name_);
    modelObjectRemoved(v);
  }
  // A model object id of -1 marks the object for removal. Other ids leave it in the view.
  void modelObjectRemoved(TestView* v) override {
    if (modelObjectId == -1) v->removeObject(this);
  }

 private:
  std::string name_;
};

class ViewTest : public ::testing::Test {
 protected:
  // The journal outlives each test, and views destroyed at the end of one still write delete lines
  // to it.
  void SetUp() override { journal().clear(); }
};

TEST_F(ViewTest, InsertionOrderIndicesAndCapacity) {
  TestView view("v");
  std::vector<std::size_t> capacities;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(view.insertObject(new TestViewObject("o" + std::to_string(i), i)), i);
    capacities.push_back(view._objects.capacity());
  }
  // The capacity doubles whenever the list is full: 1, 2, 4, then 8 at the fifth insert.
  EXPECT_EQ(capacities, (std::vector<std::size_t>{1, 2, 4, 4, 8}));
  view.update(0.1f);
  view.render();
  EXPECT_EQ(journal(),
            (std::vector<std::string>{"v update o0", "v update o1", "v update o2", "v update o3", "v update o4",
                                      "v render o0", "v render o1", "v render o2", "v render o3", "v render o4"}));
}

TEST_F(ViewTest, ASharedObjectIsRegisteredAndDeletedOnce) {
  HeapGuard guard;
  ConsoleCapture console;
  {
    TestView first("1"), second("2");
    auto* shared = new TestViewObject("shared", 0);
    first.insertObject(shared);
    second.insertObject(shared);
    first.insertObject(shared);  // twice in one view: walked twice, held once
    EXPECT_EQ(TestView::_recycleBin->_objects.size(), 1u);
    first.render();
    EXPECT_EQ(journal(), (std::vector<std::string>{"1 render shared", "1 render shared"}));
    journal().clear();
  }
  // Locals are destroyed in reverse order, so the second view deletes the bin and the object with
  // it. The first view then finds a null bin.
  EXPECT_EQ(journal(), std::vector<std::string>{"delete shared"});
  EXPECT_EQ(console.count("CRecyclBin Destructor\n"), 1);
}

TEST_F(ViewTest, AnObjectRemovedInOneViewsWalkIsSkippedByTheOther) {
  HeapGuard guard;
  ConsoleCapture console;
  {
    // On the heap so that the test can destroy it while the second view still exists.
    auto* first = new TestView("1");
    TestView second("2");
    auto* a = new TestViewObject("a", 0);
    // The id of -1 makes this object remove itself during its first update.
    auto* gone = new TestViewObject("gone", -1);
    auto* c = new TestViewObject("c", 2);
    for (TestView* v : {first, &second})
      for (TestViewObject* o : {a, gone, c}) v->insertObject(o);
    first->update(0.1f);  // removes `gone` from both views and deletes it
    // The deletion falls between two updates, and the walk still reaches c after the emptied slot.
    EXPECT_EQ(journal(), (std::vector<std::string>{"1 update a", "1 update gone", "delete gone", "1 update c"}));
    EXPECT_EQ(first->_objects[1], nullptr);
    EXPECT_EQ(second._objects[1], nullptr);
    EXPECT_EQ(TestView::_recycleBin->_objects.size(), 2u);
    journal().clear();
    second.update(0.1f);
    second.render();
    EXPECT_EQ(journal(), (std::vector<std::string>{"2 update a", "2 update c", "2 render a", "2 render c"}));
    // One message from the update walk and one from the render walk; the id printed is the slot
    // index.
    EXPECT_EQ(console.count("object not found (object_id=1)\n"), 2);
    journal().clear();
    delete first;  // the first view destroyed takes the bin and what it holds
    EXPECT_EQ(journal(), (std::vector<std::string>{"delete a", "delete c"}));
    EXPECT_EQ(TestView::_recycleBin, nullptr);
    journal().clear();
  }
  EXPECT_TRUE(journal().empty()) << "the second view deletes nothing";
  EXPECT_EQ(console.count("CRecyclBin Destructor\n"), 1);
}

TEST_F(ViewTest, AnObjectOutsideTheBinIsOnlyEmptied) {
  TestView view("v");
  TestViewObject local("local", 0);
  // Goes around insertObject, so the bin doesn't own this stack object. removeObject may empty its
  // slot but must not delete it.
  view._objects.push_back(&local);  // never registered
  view.insertObject(new TestViewObject("kept", 1));
  view.removeObject(&local);
  EXPECT_EQ(view._objects[0], nullptr);
  // Checked while local is still in scope, so a delete line here could only come from
  // removeObject.
  EXPECT_TRUE(journal().empty());
  journal().clear();
}

}  // namespace
