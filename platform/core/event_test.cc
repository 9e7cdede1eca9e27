// ctest-labels: concurrency
#include "platform/core/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Net {
namespace {

int Twice(int x) { return 2 * x; }
int Thrice(int x) { return 3 * x; }

struct Target {
  int base = 0;
  int Add(int x) { return base + x; }
  int Sub(int x) { return base - x; }
  int Peek(int) const { return base; }
};

using IntDelegate = Delegate<int(int)>;

// Pins what makes two delegates equal: the same free function, the same method on the same object,
// or a shared callable. Event::Remove finds its entry by this equality.
TEST(DelegateTest, IdentityTable) {
  // Equal contents at different addresses, so a comparison by value instead of by address would
  // fail the table.
  Target a{10}, b{10};
  auto shared = std::make_shared<Target>(Target{5});
  auto lambda = [](int x) { return x; };
  IntDelegate fromLambda(lambda);
  IntDelegate fromLambdaCopy = fromLambda;
  // Wrapping the lambda again makes a separate callable, so this one equals neither of the two
  // above, while a copied delegate keeps its identity.
  IntDelegate fromSameLambdaAgain(lambda);
  std::function<int(int)> fn = Twice;

  struct Case {
    const char* what;
    IntDelegate x, y;
    bool equal;
  };
  const Case cases[] = {
      {"same free function", Twice, IntDelegate(&Twice), true},
      {"different free functions", Twice, Thrice, false},
      {"same method, same target", IntDelegate(&a, &Target::Add), IntDelegate(&a, &Target::Add), true},
      {"same method, equal but different targets", IntDelegate(&a, &Target::Add), IntDelegate(&b, &Target::Add), false},
      {"different methods, same target", IntDelegate(&a, &Target::Add), IntDelegate(&a, &Target::Sub), false},
      {"const method", IntDelegate(&a, &Target::Peek), IntDelegate(&a, &Target::Peek), true},
      {"shared and raw target", IntDelegate(shared, &Target::Add), IntDelegate(shared.get(), &Target::Add), true},
      {"lambda and its copy", fromLambda, fromLambdaCopy, true},
      {"one lambda wrapped twice", fromLambda, fromSameLambdaAgain, false},
      {"function object of a free function", IntDelegate(fn), IntDelegate(Twice), false},
      {"free function and method", Twice, IntDelegate(&a, &Target::Add), false},
      {"null and null", nullptr, IntDelegate(), true},
      {"null and function", nullptr, Twice, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compared both ways round, because equality has to be symmetric even where the two sides were
    // built differently, such as from a shared and a raw pointer.
    EXPECT_EQ(c.x == c.y, c.equal);
    EXPECT_EQ(c.y == c.x, c.equal);
  }
}

TEST(DelegateTest, NullAndInvocation) {
  IntDelegate null;
  EXPECT_TRUE(null.IsNull());
  EXPECT_TRUE(null == nullptr);
  // A null function pointer, an empty std::function and a null target all become the null
  // delegate, so IsNull() catches them before a call does.
  EXPECT_TRUE(IntDelegate(static_cast<int (*)(int)>(nullptr)).IsNull());
  EXPECT_TRUE(IntDelegate(std::function<int(int)>()).IsNull());
  EXPECT_TRUE(IntDelegate(static_cast<Target*>(nullptr), &Target::Add).IsNull());
  EXPECT_THROW(null(1), NullReferenceError);

  Target t{7};
  EXPECT_EQ(IntDelegate(Twice)(4), 8);
  EXPECT_EQ(IntDelegate(&t, &Target::Sub)(2), 5);
  int calls = 0;
  IntDelegate counting([&calls](int x) { return x + ++calls; });
  IntDelegate copy = counting;
  EXPECT_EQ(counting(10), 11);
  EXPECT_EQ(copy(10), 12);  // copies share one callable

  std::weak_ptr<Target> weak;
  {
    auto owned = std::make_shared<Target>(Target{1});
    weak = owned;
    IntDelegate keeps(owned, &Target::Add);
    // The delegate is now the sole owner of the target. It goes away at the end of the block,
    // which is why the weak pointer has expired after it.
    owned.reset();
    EXPECT_EQ(keeps(1), 2);  // the delegate keeps a shared target alive
  }
  EXPECT_TRUE(weak.expired());
}

// Records the order in which handlers run.
struct Recorder {
  std::vector<std::string> log;
  // The handler holds a pointer to this Recorder, which must outlive it. Each call wraps a new
  // lambda, so two handlers made with the same name are not equal; keep the returned delegate to
  // remove it later.
  Delegate<void()> Make(std::string name) {
    return [this, name] { log.push_back(name); };
  }
};

TEST(EventTest, OrderDuplicatesAndRemoval) {
  Recorder r;
  Event<void()> ev;
  auto one = r.Make("1"), two = r.Make("2"), absent = r.Make("x");
  ev.Add(one);
  ev.Add(two);
  ev.Add(one);  // added twice, runs twice
  ev.Add(nullptr);
  EXPECT_EQ(ev.Count(), 3u);
  ev.Invoke();
  EXPECT_EQ(r.log, (std::vector<std::string>{"1", "2", "1"}));

  // The last equal entry goes: the first "1" stays ahead of "2".
  EXPECT_TRUE(ev.Remove(one));
  r.log.clear();
  ev.Invoke();
  EXPECT_EQ(r.log, (std::vector<std::string>{"1", "2"}));

  // Neither an unknown handler nor a null one changes the list, so the count stays at 2.
  EXPECT_FALSE(ev.Remove(absent));
  EXPECT_FALSE(ev.Remove(nullptr));
  EXPECT_EQ(ev.Count(), 2u);

  EXPECT_TRUE(ev.Remove(one));
  EXPECT_TRUE(ev.Remove(two));
  EXPECT_FALSE(ev.Remove(two));
  EXPECT_TRUE(ev.IsEmpty());
  r.log.clear();
  ev.Invoke();
  EXPECT_TRUE(r.log.empty());
}

TEST(EventTest, MemberHandlersRemoveByTarget) {
  Target a{1}, b{100};
  Event<int(int)> ev;
  ev.Add(IntDelegate(&a, &Target::Add));
  ev.Add(IntDelegate(&b, &Target::Add));
  // Both handlers run, but the result is the last one's: 100 + 1. Once b is removed, a gives 1 +
  // 1.
  EXPECT_EQ(ev.Invoke(1), 101);
  // A fresh delegate of the same method and target removes the entry.
  EXPECT_TRUE(ev.Remove(IntDelegate(&b, &Target::Add)));
  EXPECT_EQ(ev.Invoke(1), 2);
  EXPECT_FALSE(ev.Remove(IntDelegate(&b, &Target::Add)));
}

TEST(EventTest, ResultComesFromTheLastHandler) {
  Event<int(int)> ev;
  EXPECT_EQ(ev.Invoke(5), 0);  // no handler: the empty value
  std::vector<int> seen;
  // This handler's result of 1 is overwritten by the later ones; `seen` shows that it ran all the
  // same.
  ev.Add([&seen](int x) {
    seen.push_back(x);
    return 1;
  });
  ev.Add(Twice);
  ev.Add(Thrice);
  EXPECT_EQ(ev.Invoke(5), 15);
  EXPECT_EQ(seen, std::vector<int>{5});
  // The function converts to a new delegate that equals the stored one, leaving Twice last: 2 * 5
  // = 10.
  ev.Remove(Thrice);
  EXPECT_EQ(ev(5), 10);
}

TEST(EventTest, ChangesDuringDispatchTakeEffectNextTime) {
  Recorder r;
  Event<void()> ev;
  Delegate<void()> self, victim = r.Make("victim"), late = r.Make("late");
  // Removes itself and the victim, and adds `late`, all while dispatching.
  self = [&] {
    r.log.push_back("self");
    // `self` equals the entry added through `keeper`, since copies of a delegate are equal.
    ev.Remove(self);
    ev.Remove(victim);
    ev.Add(late);
  };
  Delegate<void()> keeper = self;  // the handler's own copy stays valid
  ev.Add(keeper);
  ev.Add(victim);
  // The dispatch holds the list {self, victim}, so victim still runs after its removal. The event
  // itself ends up with {late}, which the second Invoke walks.
  ev.Invoke();
  // The running dispatch still walks the list it started with.
  EXPECT_EQ(r.log, (std::vector<std::string>{"self", "victim"}));
  r.log.clear();
  ev.Invoke();
  EXPECT_EQ(r.log, (std::vector<std::string>{"late"}));
}

TEST(EventTest, HandlerExceptionEndsTheDispatch) {
  Recorder r;
  Event<void()> ev;
  ev.Add(r.Make("a"));
  ev.Add([] { throw InvalidOperationError("handler failed"); });
  ev.Add(r.Make("b"));
  // The exception leaves Invoke before "b" is reached, while what "a" did remains.
  EXPECT_THROW(ev.Invoke(), InvalidOperationError);
  EXPECT_EQ(r.log, std::vector<std::string>{"a"});
}

TEST(EventTest, CopyIsIndependent) {
  Event<int(int)> a;
  a.Add(Twice);
  // The copy starts from the same list, but a later change swaps in a new list for one event only.
  // Clearing `a` therefore leaves Twice and Thrice in `b`, and 3 * 1 comes back.
  Event<int(int)> b = a;
  b.Add(Thrice);
  EXPECT_EQ(a.Count(), 1u);
  EXPECT_EQ(b.Count(), 2u);
  a.Clear();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(b.Invoke(1), 3);
}

// Adders, removers and dispatchers on one event at once. Each thread adds
// and removes its own handlers; dispatchers only see whole lists.
TEST(EventTest, ConcurrentAddRemoveInvoke) {
  constexpr int kChangers = 4, kDispatchers = 3, kRounds = 2000;
  Event<void(int)> ev;
  std::atomic<long> calls{0};
  // Relaxed counting is enough, as the totals are read only after the joins, which order the
  // threads' work before the reads.
  Delegate<void(int)> permanent = [&calls](int) { calls.fetch_add(1, std::memory_order_relaxed); };
  ev.Add(permanent);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kChangers; ++t) {
    threads.emplace_back([&] {
      // Each thread wraps its own lambda, so its delegate equals no other thread's. Both removals
      // must then succeed, whatever the other threads add or remove in between.
      Delegate<void(int)> mine = [&calls](int) { calls.fetch_add(1, std::memory_order_relaxed); };
      for (int i = 0; i < kRounds; ++i) {
        ev.Add(mine);
        ev.Add(mine);
        EXPECT_TRUE(ev.Remove(mine));
        EXPECT_TRUE(ev.Remove(mine));
      }
    });
  }
  std::atomic<long> dispatches{0};
  for (int t = 0; t < kDispatchers; ++t) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        ev.Invoke(1);
        dispatches.fetch_add(1);
      }
    });
  }
  // The changers come first in the vector and are joined first, so dispatching goes on for as long
  // as the list changes. Only then is `stop` set; joining a dispatcher before that would wait
  // forever.
  for (int t = 0; t < kChangers; ++t) threads[static_cast<size_t>(t)].join();
  stop = true;
  for (size_t t = kChangers; t < threads.size(); ++t) threads[t].join();
  EXPECT_EQ(ev.Count(), 1u);
  // A dispatch may also catch up to two entries from each changer, so the calls can outnumber the
  // dispatches.
  EXPECT_GE(calls.load(), dispatches.load());  // the permanent handler ran in every dispatch
  long before = calls.load();
  ev.Invoke(1);
  EXPECT_EQ(calls.load(), before + 1);
}

}  // namespace
}  // namespace Net
