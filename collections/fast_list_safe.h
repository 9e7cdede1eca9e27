#pragma once
// FastListSafe<T>: a FastList whose 24 changing and bulk operations each run
// under SyncRoot (a recursive mutex made on first use), so several threads
// may change it while one thread walks it without the lock.
//
// Unlocked: the indexer, Count, Capacity, Items, the searches, ConvertAll,
// TrimExcess, AsReadOnly and enumeration. Such a read that overlaps a locked
// change sees the list before or after it, or a mixture, never released
// storage. For a T without a lock-free std::atomic<T> (kReadsLock) the
// reads and the indexer write take SyncRoot for their own duration, and
// Items() is for callers that hold SyncRoot. The Capacity and Items writes
// and TrimExcess are exclusive: no other operation may overlap them.
//
// The server's walkers stay lock-free only over raw, non-owning element
// pointers, whose lifetime the owner manages.

#include "collections/fast_list.h"

namespace Net::System {

template <class T>
using FastListSafe = BasicFastList<T, SyncRootListLock>;

}  // namespace Net::System
