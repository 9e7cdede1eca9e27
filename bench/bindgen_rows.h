/*
 * Times several ways of serializing the same values, each packed into a Codec of three functions:
 * encode, decode and write the decoded value again. A factory prepares the registries and the
 * value, then Run verifies the codec once and repeats the chosen half, or both halves, over one
 * reused buffer. Every pass rewinds the buffer to position 0, so nothing grows during the timing.
 * The decode rows read the bytes that the verification left in the buffer, which is why it must
 * run first. A macro turns each factory into three registered benchmarks, whose names the ratio
 * list at the end repeats.
 */
#pragma once
// The bind generator's rows of bench_serializers (included by
// bench/serializers.cc after bench/fast2_rows.h): the sample type Game.Hero
// through its generated bind, its description-driven bind and
// NetConvertBinary's reflected body; and the 500-operation list of
// fast2_rows.h through the generated Operation binds (Binding::OpTest,
// called directly, in no table) and the framework's, also called directly.
// Before timing, each codec's decoded value is written again and must give
// the same bytes, or the row ends with SkipWithError.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "BindingType.h"
#include "NetShareOperationBind.h"
#include "NetShareOperationListBind.h"
#include "bench/fast2_rows.h"
#include "serialize/bindgen/dynamic_bind.h"
#include "serialize/bindgen/testdata/sample_binds.h"
#include "serialize/bindgen/testdata/sample_types.h"
#include "serialize/binds/operation_binds.h"
#include "serialize/net_convert_binary.h"
#include "serialize/net_convert_fast2.h"

namespace bindgen_bench {

using Net::System::Segment;

inline std::shared_ptr<Sample::Item> ItemOf(int32_t id, const char* name) {
  auto i = std::make_shared<Sample::Item>();
  i->id = id;
  i->name = name;
  return i;
}

// A hero with a member of most rows set.
inline std::shared_ptr<Sample::Hero> MakeHero() {
  auto h = std::make_shared<Sample::Hero>();
  h->alive = true;
  h->name = "Brennick";
  h->mood = Sample::Mood::Happy;
  h->level = 42;
  h->hp = 1250;
  h->exp = 987654321;
  h->speed = 3.25f;
  h->ratio = 0.125;
  h->scores = Net::Array<int32_t>{10, 20, 30, 40};
  h->items = Net::Array<std::shared_ptr<Sample::Item>>{ItemOf(1, "sword"), ItemOf(2, "shield"), ItemOf(3, "potion")};
  h->tags = Net::List<std::string>::New();
  h->tags.Add("hero");
  h->tags.Add("guild");
  h->names = Net::Dictionary<int32_t, std::string>::New();
  h->names.Add(1, "one");
  h->names.Add(2, "two");
  h->pos = Net::Vector3(1.5f, 0, -2.25f);
  h->stats.power = 9;
  h->stats.speed = 1.5f;
  h->inner.level = 3;
  h->weapon = ItemOf(7, "bow");
  h->Luck(5);
  return h;
}

// The functions share state through the pointers they capture, so a copied Codec still uses the
// same kept value. The third function may only run after decode has filled that value.
struct Codec {
  std::function<void(Segment&)> encode;
  std::function<void(Segment&)> decode;  // decodes and keeps the value
  std::function<void(Segment&)> again;   // writes the kept value
};

// One zero-offset buffer of 1 << 20 = 1,048,576 bytes. The encoded form of each row has to fit in
// it.
inline std::shared_ptr<Segment> Buffer() { return Segment::Create(Net::Array<uint8_t>(1 << 20), 0, 1 << 20, false); }

// Copies the bytes from the start up to the current position, so call it right after writing and
// before rewinding.
inline std::vector<uint8_t> Bytes(Segment& s) { return {s.Buffer().data(), s.Buffer().data() + s.Position()}; }

// Checks the codec once; false (and the error) on a mismatch or a throw.
inline bool Verify(benchmark::State& state, Codec& c, Segment& s) {
  // Comparing bytes needs no equality operator on the decoded types. It also catches a difference
  // in length, since each copy ends where its writer stopped.
  try {
    s.Position(0);
    c.encode(s);
    // Must be a copy: the rewrite below goes over the same buffer from position 0.
    const auto first = Bytes(s);
    // Limits the readable length to what was written, so decode can't run on into the unused rest.
    // This has to come before the rewind: after 300 written bytes it sets the count to 300, but
    // after Position(0) it would set it to 0.
    s.Count(s.Position());
    s.Position(0);
    c.decode(s);
    s.Position(0);
    c.again(s);
    if (Bytes(s) != first) {
      state.SkipWithError("decoded value differs from the input");
      return false;
    }
    state.counters["bytes"] = static_cast<double>(first.size());
    return true;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return false;
  }
}

enum class Mode { Encode, Decode, Both };

// Takes the codec by value and builds its buffer outside the timing. If the verification fails, it
// returns with the error already set and times nothing.
inline void Run(benchmark::State& state, Codec c, Mode mode) {
  auto s = Buffer();
  if (!Verify(state, c, *s)) return;
  // Verify cut the count down to the encoded length; this restores the full capacity for the
  // writes in the loop.
  s->Count(1 << 20);
  for (auto _ : state) {
    if (mode != Mode::Decode) {
      s->Position(0);
      c.encode(*s);
    }
    if (mode != Mode::Encode) {
      // In Both mode this goes back over what encode has just written. In Decode mode each pass
      // reads the same bytes again, since nothing in the loop writes.
      s->Position(0);
      c.decode(*s);
    }
    benchmark::DoNotOptimize(s->Position());
  }
}

// The static initializer runs the body once, however many factories call this. The sample types
// are registered before NetConvertFast2 is initialised, and the FindType calls in the factories
// depend on that registration.
inline void Setup() {
  static const bool done = [] {
    Sample::SampleModuleWithBinds();
    Net::Serialize::NetConvertFast2::Init();
    return true;
  }();
  (void)done;
}

// Makes the binds once, on first use, and keeps them to the end of the program. Setup is called
// inside the initializer so the types exist before they are looked up by name. Hero is made in one
// set with the other listed types.
inline const Net::Serialize::DynamicBinds& Dynamic() {
  static const Net::Serialize::DynamicBinds binds = [] {
    Setup();
    std::vector<const Net::Type*> types;
    for (const char* n :
         {"Game.Player", "Game.Item", "Game.Stats", "Game.Grade", "Game.Outer+Inner", "Game.Node", "Game.Hero"})
      types.push_back(Net::Registry::FindType(n));
    return Net::Serialize::DynamicBinds::Make(types);
  }();
  return binds;
}

// The kept value is a pointer to a pointer: the outer one gives both lambdas the same slot, and
// each read replaces the inner one with a new hero.
inline Codec HeroGenerated() {
  Setup();
  auto hero = MakeHero();
  auto kept = std::make_shared<std::shared_ptr<Sample::Hero>>();
  return {[hero](Segment& s) { Binding::Sample::GameHeroBind().Write(hero, s); },
          [kept](Segment& s) { *kept = Binding::Sample::GameHeroBind().Read(s); },
          [kept](Segment& s) { Binding::Sample::GameHeroBind().Write(*kept, s); }};
}

// Needs no Setup call of its own: Dynamic() runs it, and since C++17 that call is evaluated before
// the FindType argument. The hero is boxed once here, so boxing isn't part of the timed write.
inline Codec HeroDescribed() {
  auto bind = Dynamic().Find(Net::Registry::FindType("Game.Hero"));
  Net::Object hero = Net::Object::Box(MakeHero());
  auto kept = std::make_shared<Net::Object>();
  return {[bind, hero](Segment& s) { bind->WriteValue(hero, s); },
          [bind, kept](Segment& s) { *kept = bind->ReadValue(s); },
          [bind, kept](Segment& s) { bind->WriteValue(*kept, s); }};
}

inline Codec HeroBinary() {
  Setup();
  // The types are added once per process, although this factory runs again for each benchmark
  // call.
  static const bool registered = [] {
    for (const char* n : {"Game.Item", "Game.Stats", "Game.Grade", "Game.Outer+Inner", "Game.Node", "Game.Hero"})
      Net::Serialize::NetConvertBinary::AddNetworkType({Net::Registry::FindType(n)});
    return true;
  }();
  (void)registered;
  const Net::Type* type = Net::Registry::FindType("Game.Hero");
  Net::Object hero = Net::Object::Box(MakeHero());
  auto kept = std::make_shared<Net::Object>();
  using Net::Serialize::NetConvertBinary;
  // The reader and both writers pass the same type and the same two flags. They must stay alike,
  // or the bytes would not be read back the way they were written.
  return {[type, hero](Segment& s) { NetConvertBinary::WriteObject(s, type, hero, false, false); },
          [type, kept](Segment& s) { *kept = NetConvertBinary::ReadObject(s, type, false, false); },
          [type, kept](Segment& s) { NetConvertBinary::WriteObject(s, type, *kept, false, false); }};
}

// B is the bind under test. Both list rows share this one body, so they differ only in the bind. A
// bind object is created on each call, inside the timing, for both.
template <typename B>
Codec Operations() {
  Setup();
  auto list = std::make_shared<Net::Share::OperationList>(fast2_bench::List());
  auto kept = std::make_shared<Net::Share::OperationList>();
  return {[list](Segment& s) { B().Write(*list, s); }, [kept](Segment& s) { *kept = B().Read(s); },
          [kept](Segment& s) { B().Write(*kept, s); }};
}

// Make is pasted in as an expression, so each benchmark call builds a new codec before its loop
// starts. It must not contain a comma outside parentheses, or the preprocessor would split it into
// two arguments.
#define BRENNICK_BINDGEN_ROWS(Name, Make)                                                         \
  inline void BM_Bindgen_##Name##_Encode(benchmark::State& s) { Run(s, Make, Mode::Encode); }     \
  inline void BM_Bindgen_##Name##_Decode(benchmark::State& s) { Run(s, Make, Mode::Decode); }     \
  inline void BM_Bindgen_##Name##_EncodeDecode(benchmark::State& s) { Run(s, Make, Mode::Both); } \
  BENCHMARK(BM_Bindgen_##Name##_Encode);                                                          \
  BENCHMARK(BM_Bindgen_##Name##_Decode);                                                          \
  BENCHMARK(BM_Bindgen_##Name##_EncodeDecode);
// The first argument becomes part of the name: this line gives BM_Bindgen_HeroGenerated_Encode,
// _Decode and _EncodeDecode. Renaming a row means changing the ratio list below too.
BRENNICK_BINDGEN_ROWS(HeroGenerated, HeroGenerated())
BRENNICK_BINDGEN_ROWS(HeroDescribed, HeroDescribed())
BRENNICK_BINDGEN_ROWS(HeroBinary, HeroBinary())
BRENNICK_BINDGEN_ROWS(OpsGenerated, Operations<Binding::OpTest::NetShareOperationListBind>())
BRENNICK_BINDGEN_ROWS(OpsFramework, Operations<Binding::NetShareOperationListBind>())
#undef BRENNICK_BINDGEN_ROWS

}  // namespace bindgen_bench

// The ratios bench/serializers.cc prints for these rows.
#define BRENNICK_BINDGEN_RATIOS                                                        \
  {"BM_Bindgen_HeroGenerated_EncodeDecode", "BM_Bindgen_HeroDescribed_EncodeDecode"},  \
      {"BM_Bindgen_HeroGenerated_EncodeDecode", "BM_Bindgen_HeroBinary_EncodeDecode"}, \
      {"BM_Bindgen_HeroDescribed_Encode", "BM_Bindgen_HeroBinary_Encode"},             \
      {"BM_Bindgen_HeroDescribed_Decode", "BM_Bindgen_HeroBinary_Decode"},             \
      {"BM_Bindgen_HeroDescribed_EncodeDecode", "BM_Bindgen_HeroBinary_EncodeDecode"}, \
      {"BM_Bindgen_OpsGenerated_Encode", "BM_Bindgen_OpsFramework_Encode"},            \
      {"BM_Bindgen_OpsGenerated_Decode", "BM_Bindgen_OpsFramework_Decode"}, {          \
    "BM_Bindgen_OpsGenerated_EncodeDecode", "BM_Bindgen_OpsFramework_EncodeDecode"     \
  }
