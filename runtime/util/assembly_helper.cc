/*
 * Resolves type names to registered types and turns types back into readable names. GetType first
 * brings the set of known misses in line with the registry, then Lookup tries the caches, the
 * registry, each module and finally the name taken apart at its brackets, calling itself for the
 * pieces. One shared mutex guards both caches but is not held while searching, so two threads may
 * search for the same name at once. The functions that format names use no cache.
 */
#include "runtime/util/assembly_helper.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

#include "runtime/util/log_seam.h"
#include "runtime/util/string_helper.h"
#include "runtime/util/type_extend.h"
#include "runtime/util/util_settings.h"

namespace Net::Helper {

namespace {

// With is_transparent here and std::equal_to<> in the containers, a string_view can be looked up
// without building a std::string.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// mu guards both containers. generation is written only under mu but also read without it, so it
// is atomic; searches is a plain counter outside the lock.
struct Caches {
  std::shared_mutex mu;
  std::unordered_map<std::string, const Type*, StringHash, std::equal_to<>> type_dict;
  std::unordered_set<std::string, StringHash, std::equal_to<>> not_types;
  std::atomic<uint64_t> generation{0};  // the registry's module count NotTypes was filled under
  std::atomic<uint64_t> searches{0};
};

Caches& C() {
  // Left allocated so that lookups made while other statics are being destroyed still have their
  // caches.
  static Caches* c = new Caches();  // never destroyed
  return *c;
}

void LogMiss(std::string_view name) {
  std::string text = "找不到类型:";
  text += name;
  text += ", 类型太复杂时需要使用 AssemblyHelper.AddFindType(type) 标记后面要查找的类";
  Util::LogError(text);
}

// A module registered since NotTypes was filled may define its names.
void SyncGeneration() {
  Caches& c = C();
  const uint64_t now = Registry::Generation();
  // The usual case, with no new module, ends here without taking the lock.
  if (c.generation.load(std::memory_order_acquire) == now) return;
  std::unique_lock g(c.mu);
  // Checked again under the lock: another thread may have cleared the set meanwhile, and a second
  // clear would drop misses recorded since.
  if (c.generation.load(std::memory_order_relaxed) != now) {
    c.not_types.clear();
    c.generation.store(now, std::memory_order_release);
  }
}

void Remember(std::string_view name, const Type* t) {
  Caches& c = C();
  std::unique_lock g(c.mu);
  // At the cap new names are simply not stored and nothing is evicted; they still resolve, by a
  // search each time. emplace keeps an existing entry, so a type set through AddFindType is not
  // replaced.
  if (c.type_dict.size() < static_cast<size_t>(UtilSettings::TypeDictCap.Get())) c.type_dict.emplace(name, t);
}

// `gen`: the registry's generation when the search began. A module loaded
// since may define the name, so it is not remembered then.
void RememberMissing(std::string_view name, uint64_t gen) {
  Caches& c = C();
  std::unique_lock g(c.mu);
  // Both numbers must equal gen: the first says the set still belongs to that generation, the
  // second that the registry has not moved on. If a search began at 4 and a module load made it 5,
  // the miss is dropped.
  if (c.generation.load(std::memory_order_relaxed) != gen || Registry::Generation() != gen) return;
  if (c.not_types.size() < static_cast<size_t>(UtilSettings::NotTypesCap.Get())) c.not_types.emplace(name);
}

// Returns null after logging when nothing matches. depth counts the nested calls for pieces of a
// name, and at the configured limit a bracketed name is no longer taken apart.
const Type* Lookup(std::string_view name, int32_t depth) {
  Caches& c = C();
  bool known_missing = false;
  {
    // Must be released before Remember or RememberMissing takes the same mutex exclusively, or the
    // thread would block on itself.
    std::shared_lock g(c.mu);
    auto it = c.type_dict.find(name);
    if (it != c.type_dict.end()) return it->second;  // 1
    known_missing = c.not_types.contains(name);      // 2
  }
  // A known miss skips the whole search but is still logged, so repeated requests for it log
  // again.
  if (!known_missing) {
    c.searches.fetch_add(1, std::memory_order_relaxed);
    // Read before the search starts, so that a module registered while it runs is noticed in
    // RememberMissing.
    const uint64_t gen = Registry::Generation();
    if (const Type* t = Registry::FindType(name)) {  // 3: exact text over all types
      Remember(name, t);
      return t;
    }
    for (const Module* m : Registry::Modules()) {  // 4
      if (const Type* t = m->GetType(name)) {
        Remember(name, t);
        return t;
      }
    }
    // Only names without a bracket are remembered as missing; a bracketed name that fails is
    // searched again next time.
    const size_t p = name.find('[');
    if (p == std::string_view::npos) {  // 5
      RememberMissing(name, gen);
    } else if (depth < UtilSettings::TypeNameMaxDepth.Get()) {  // 6
      // The text before the first bracket names the definition: for A`1[B] this looks up A`1.
      const Type* def = Lookup(name.substr(0, p), depth + 1);
      if (def != nullptr) {
        std::string args_text(name.substr(p + 1));
        StringHelper::RemoveHit(args_text, ']', StringHelper::FindHitCount(args_text, '['));
        std::vector<const Type*> args;
        bool ok = true;
        // With one parameter the whole text is the argument, so commas inside a nested argument
        // list do not split it.
        if (def->GenericArity() == 1) {
          const Type* a = Lookup(args_text, depth + 1);
          if (a != nullptr) args.push_back(a);
          ok = a != nullptr;
        } else {
          size_t start = 0;
          while (true) {
            const size_t comma = args_text.find(',', start);
            std::string_view piece = std::string_view(args_text).substr(
                start, comma == std::string::npos ? std::string::npos : comma - start);
            const Type* a = Lookup(piece, depth + 1);
            if (a == nullptr) {
              // The nested call has already logged the piece; this adds the full name it came
              // from.
              LogMiss(name);
              return nullptr;
            }
            args.push_back(a);
            if (comma == std::string::npos) break;
            start = comma + 1;
          }
        }
        if (ok) {
          // Requires an instance the registry can supply for exactly these arguments, in the order
          // of the text; otherwise the name ends as a miss.
          if (const Type* inst = Registry::FindInstance(def, args)) {
            Remember(name, inst);
            return inst;
          }
        }
      }
    }
  }
  LogMiss(name);  // 7
  return nullptr;
}

}  // namespace

// Replaces any entry under the full name and ignores the cap. Lookup reads this table before the
// misses, so a name recorded as missing resolves right after the call.
void AssemblyHelper::AddFindType(const Type* type) {
  if (type == nullptr) return;
  Caches& c = C();
  std::unique_lock g(c.mu);
  c.type_dict.insert_or_assign(type->FullName(), type);
}

const Type* AssemblyHelper::GetType(std::string_view typeName) {
  // Without this, a name missed before its module was registered would stay missing.
  SyncGeneration();
  return Lookup(typeName, 0);
}

// Asks the modules in order and takes the first match. It neither reads nor fills the caches, logs
// nothing and does not take bracketed names apart.
const Type* AssemblyHelper::GetTypeNotOptimized(std::string_view typeName) {
  for (const Module* m : Registry::Modules())
    if (const Type* t = m->GetType(typeName)) return t;
  return nullptr;
}

const Module* AssemblyHelper::GetRunAssembly(std::string_view assemblyName) {
  return Registry::FindModule(assemblyName);
}

std::vector<const Type*> AssemblyHelper::GetInterfaceTypes(const Type* interfaceType) {
  std::vector<const Type*> out;
  for (const Module* m : Registry::Modules())
    for (const Type* t : m->Types())
      if (TypeExtend::IsInterfaceType(t, interfaceType)) out.push_back(t);
  return out;
}

// Creates one instance for each type found, in the same order; an exception from CreateInstance
// passes to the caller and the instances made so far are released.
std::vector<Object> AssemblyHelper::GetInterfaceInstances(const Type* interfaceType) {
  std::vector<Object> out;
  for (const Type* t : GetInterfaceTypes(interfaceType)) out.push_back(t->CreateInstance());
  return out;
}

namespace {
// Any code other than Object counts as a base kind and selects the base variants of the affixes in
// GetTypeName.
bool IsBaseKind(const Type* t) { return t->Code() != TypeCode::Object; }
}  // namespace

// Each begin and end pair wraps one category of name, and nested types are formatted with the same
// pairs. An array of a base kind gets only the base array pair; for other items the item's own
// text, already wrapped, sits inside the array pair. A null type gives an empty string.
std::string AssemblyHelper::GetTypeName(const Type* type, std::string_view baseBegin, std::string_view baseEnd,
                                        std::string_view normalBegin, std::string_view normalEnd,
                                        std::string_view baseArrayBegin, std::string_view baseArrayEnd,
                                        std::string_view arrayBegin, std::string_view arrayEnd,
                                        std::string_view baseGenericBegin, std::string_view baseGenericEnd,
                                        std::string_view genericBegin, std::string_view genericEnd) {
  if (type == nullptr) return {};
  auto again = [&](const Type* t) {
    return GetTypeName(t, baseBegin, baseEnd, normalBegin, normalEnd, baseArrayBegin, baseArrayEnd, arrayBegin,
                       arrayEnd, baseGenericBegin, baseGenericEnd, genericBegin, genericEnd);
  };
  std::string s;
  if (type->IsArray()) {
    const Type* item = TypeExtend::GetArrayItemType(type);
    if (item == nullptr) return s;
    if (IsBaseKind(item)) {
      s.append(baseArrayBegin).append(item->FullName()).append("[]").append(baseArrayEnd);
    } else {
      s.append(arrayBegin).append(again(item)).append("[]").append(arrayEnd);
    }
    return s;
  }
  if (!type->IsGenericType() || type->IsGenericTypeDefinition()) {
    // Copied because the '+' between an outer and a nested type is replaced by '.' below.
    std::string text = type->FullName();
    for (char& ch : text)
      if (ch == '+') ch = '.';
    if (IsBaseKind(type))
      s.append(baseBegin).append(text).append(baseEnd);
    else
      s.append(normalBegin).append(text).append(normalEnd);
    return s;
  }
  const std::string& full = type->FullName();
  // Cuts the arity and arguments off the name; without a backtick find gives npos and substr keeps
  // the whole name.
  s.append(full.substr(0, full.find('`'))).append("<");
  for (const Type* a : type->GenericArguments()) {
    if (IsBaseKind(a))
      s.append(baseGenericBegin).append(a->FullName()).append(baseGenericEnd).append(",");
    else
      s.append(genericBegin).append(again(a)).append(genericEnd).append(",");
  }
  while (!s.empty() && s.back() == ',') s.pop_back();
  s.append(">");
  return s;
}

// Rewrites the text in place, one backtick at a time. A`1[B] becomes A<1[B], then A<B] once the
// count and bracket are erased, then A<B>. In A`1[B`1[C]] the outer pass leaves A<B`1[C]>, and the
// next one gives A<B<C>>.
std::string AssemblyHelper::GetCodeTypeName(std::string_view fullName) {
  std::string s(fullName);
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '`') {
      ++i;
      continue;
    }
    s[i] = '<';
    // The argument count and the opening bracket.
    for (size_t j = i + 1; j < s.size(); ++j) {
      if (s[j] == '[' && j + 1 < s.size() && s[j + 1] != ']') {
        s.erase(i + 1, j - i);
        break;
      }
    }
    const size_t q = s.find('<', i + 1);
    if (q != std::string::npos) s.erase(i + 1, q - i);
    // The last closing bracket that is not an array's.
    for (size_t k = s.size(); k-- > 1;) {
      // In A<B[]] the last bracket follows another ']' and becomes '>', while the one after '['
      // belongs to the array and stays.
      if (s[k] == ']' && s[k - 1] != '[') {
        s[k] = '>';
        break;
      }
    }
    // Steps over the new '<' and the first character of the argument.
    i += 2;
  }
  return s;
}

// Tells whether the name is cached, without searching; false does not mean the type is unknown.
bool AssemblyHelper::TypeDictContains(std::string_view name) {
  std::shared_lock g(C().mu);
  return C().type_dict.contains(name);
}

bool AssemblyHelper::NotTypesContains(std::string_view name) {
  std::shared_lock g(C().mu);
  return C().not_types.contains(name);
}

size_t AssemblyHelper::TypeDictCount() {
  std::shared_lock g(C().mu);
  return C().type_dict.size();
}

size_t AssemblyHelper::NotTypesCount() {
  std::shared_lock g(C().mu);
  return C().not_types.size();
}

// Counts searches that got past both caches, including those for pieces of a name. Relaxed order
// is enough because no other data depends on the number.
uint64_t AssemblyHelper::SearchCount() { return C().searches.load(std::memory_order_relaxed); }

}  // namespace Net::Helper
