// MyDictionary and SafeDictionary (uncontended) against std::unordered_map
// and, when present, absl::flat_hash_map: int32 keys and method-name-like
// text keys, from an RPC table's size to an identity table's. The ratios at
// the end are our time over each peer's per case; "Safe vs My" shows what
// the monitor and the virtual insertion path cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "collections/my_dictionary.h"
#include "collections/safe_dictionary.h"
#if BRENNICK_HAVE_ABSL
#include <absl/container/flat_hash_map.h>
#endif

namespace {

using Net::System::MyDictionary;
using Net::System::SafeDictionary;

template <template <typename, typename> class D>
struct Ours {
  template <typename K>
  struct Map {
    D<K, int64_t> m;
    void Insert(const K& k, int64_t v) { m.Add(k, v); }
    bool Find(const K& k) const {
      int64_t v;
      return m.TryGetValue(k, v);
    }
    void Overwrite(const K& k, int64_t v) { m.TryAdd(k, v); }
    void Erase(const K& k) { m.Remove(k); }
    int64_t Sum() const {
      int64_t s = 0;
      for (const auto& p : m) s += p.value;
      return s;
    }
  };
};

template <template <typename...> class M>
struct Peer {
  template <typename K>
  struct Map {
    M<K, int64_t> m;
    void Insert(const K& k, int64_t v) { m.emplace(k, v); }
    bool Find(const K& k) const { return m.find(k) != m.end(); }
    void Overwrite(const K& k, int64_t v) { m.insert_or_assign(k, v); }
    void Erase(const K& k) { m.erase(k); }
    int64_t Sum() const {
      int64_t s = 0;
      for (const auto& p : m) s += p.second;
      return s;
    }
  };
};

template <typename K>
std::vector<K> Keys(int n, int salt);
template <>
std::vector<int32_t> Keys<int32_t>(int n, int salt) {
  std::vector<int32_t> out;
  uint32_t x = 2463534242u + static_cast<uint32_t>(salt) * 7919u;
  for (int i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out.push_back(static_cast<int32_t>(x & 0x3FFFFFFF) | (salt ? 0x40000000 : 0));
  }
  return out;
}
template <>
std::vector<std::string> Keys<std::string>(int n, int salt) {
  static const char* const kParts[] = {"On", "Player", "Scene", "Sync", "Request", "Login", "Transform", "Animator"};
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string s = salt ? "Miss" : "";
    s += kParts[i % 8];
    s += kParts[(i / 8) % 8];
    s += "Handler_";
    s += std::to_string(i);
    out.push_back(s);  // 12 to 30 characters
  }
  return out;
}

template <typename Map, typename K>
void Fill(Map& map, const std::vector<K>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) map.Insert(keys[i], static_cast<int64_t>(i));
}

template <typename Map, typename K>
void RunCase(benchmark::State& s, const std::string& op, int n) {
  auto keys = Keys<K>(n, 0);
  if (op == "insert") {
    for (auto _ : s) {
      Map map;
      Fill(map, keys);
      benchmark::DoNotOptimize(map);
    }
    s.SetItemsProcessed(s.iterations() * n);
    return;
  }
  Map map;
  Fill(map, keys);
  auto misses = Keys<K>(n, 1);
  size_t i = 0;
  if (op == "hit") {
    // A wrapping index, not i % size: a 64-bit division per step would cost
    // more than the lookups measured.
    for (auto _ : s) {
      benchmark::DoNotOptimize(map.Find(keys[i]));
      if (++i == keys.size()) i = 0;
    }
  } else if (op == "miss") {
    for (auto _ : s) {
      benchmark::DoNotOptimize(map.Find(misses[i]));
      if (++i == misses.size()) i = 0;
    }
  } else if (op == "overwrite") {
    for (auto _ : s) {
      map.Overwrite(keys[i % keys.size()], static_cast<int64_t>(i));
      ++i;
    }
  } else if (op == "churn") {
    for (auto _ : s) {
      const K& k = keys[i++ % keys.size()];
      map.Erase(k);
      map.Insert(k, 1);
    }
  } else if (op == "enumerate") {
    for (auto _ : s) benchmark::DoNotOptimize(map.Sum());
    s.SetItemsProcessed(s.iterations() * n);
    return;
  }
  s.SetItemsProcessed(s.iterations());
}

struct Impl {
  const char* name;
  void (*intCase)(benchmark::State&, const std::string&, int);
  void (*textCase)(benchmark::State&, const std::string&, int);
};

template <typename Family>
Impl MakeImpl(const char* name) {
  return {name, &RunCase<typename Family::template Map<int32_t>, int32_t>,
          &RunCase<typename Family::template Map<std::string>, std::string>};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Impl> impls = {
    MakeImpl<Ours<MyDictionary>>("My"),
    MakeImpl<Ours<SafeDictionary>>("Safe"),
    MakeImpl<Peer<std::unordered_map>>("std"),
#if BRENNICK_HAVE_ABSL
    MakeImpl<Peer<absl::flat_hash_map>>("absl"),
#endif
  };
  const std::vector<std::string> ops = {"insert", "hit", "miss", "overwrite", "churn", "enumerate"};
  const std::vector<int> sizes = {128, 4096, 32768};
  std::vector<std::pair<std::string, std::string>> ratios;
  for (const char* key : {"int32", "text"}) {
    for (const auto& op : ops) {
      for (int n : sizes) {
        std::string base = op + "/" + key + "/" + std::to_string(n) + "/";
        for (const Impl& impl : impls) {
          auto fn = std::string(key) == "int32" ? impl.intCase : impl.textCase;
          benchmark::RegisterBenchmark((base + impl.name).c_str(), [fn, op, n](benchmark::State& s) { fn(s, op, n); });
        }
        for (const char* ours : {"My", "Safe"}) {
          for (size_t p = 2; p < impls.size(); ++p) ratios.emplace_back(base + ours, base + impls[p].name);
        }
        ratios.emplace_back(base + "Safe", base + "My");
      }
    }
  }
  return brennick_bench::RunWithRatios(argc, argv, ratios);
}
