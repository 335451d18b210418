// Makes one fault of the kind the sanitizer build must report, named by the first argument, so that a test
// can see the report arrive through the options and suppressions the suite runs under. Each fault lies where
// ours would: the leak in a slot that the Qt event loop runs, with the loop's frames beneath it.

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct CycleNode {
  std::shared_ptr<CycleNode> next;
};

// Two objects that keep each other alive once the last outside owner lets go: the shape of a parent that
// holds its child strongly while the child holds its parent strongly too.
[[gnu::noinline]] void dropSharedPointerCycle() {
  auto first = std::make_shared<CycleNode>();
  first->next = std::make_shared<CycleNode>();
  first->next->next = first;
}

int leakInEventLoop(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QTimer::singleShot(0, &application, [&application] {
    dropSharedPointerCycle();
    application.quit();
  });
  return application.exec();
}

// Out of range of the vector but inside its capacity, where AddressSanitizer sees memory that is allocated.
int indexWithinCapacity() {
  std::vector<int> values;
  values.reserve(8);
  values.push_back(1);
  volatile std::size_t index = 3;
  return values[index];
}

int floatToIntOverflow() {
  volatile double seconds = 1e12;
  return static_cast<int>(seconds);
}

[[gnu::noinline]] int* addressOfLocal() {
  int local[4] = {1, 2, 3, 4};
  int* volatile escaped = local;
  return escaped;
}

int stackUseAfterReturn() { return addressOfLocal()[1]; }

}  // namespace

int main(int argc, char** argv) {
  const char* fault = argc > 1 ? argv[1] : "";
  if (std::strcmp(fault, "leak-in-event-loop") == 0) return leakInEventLoop(argc, argv);
  if (std::strcmp(fault, "index-within-capacity") == 0) return indexWithinCapacity();
  if (std::strcmp(fault, "float-to-int-overflow") == 0) return floatToIntOverflow();
  if (std::strcmp(fault, "stack-use-after-return") == 0) return stackUseAfterReturn();
  std::fprintf(stderr, "unknown fault \"%s\"\n", fault);
  return 2;
}
