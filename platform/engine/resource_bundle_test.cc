/*
 * Tests bundles end to end: BundleWriter builds and signs the bytes, the fixture writes them to a
 * temporary file, and ResourceBundle opens them against a World holding the matching public key.
 * Damage is made by patching bytes at positions that Entry computes from the directory, then
 * signing again when a check other than the signature is to be reached. Outcomes are judged by the
 * returned values and by the error lines on the world's console, so tests that load repeatedly
 * clear the console in between.
 */
#include "platform/engine/resource_bundle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/compress/compress.h"
#include "platform/crypto/ed25519.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/object_template.h"
#include "platform/engine/world.h"
#include "platform/reflection/registry.h"
#include "platform/settings/engine_settings.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Where the fields of directory entry `index` start.
struct EntryPos {
  // Byte positions from the start of the bundle, not values.
  size_t kind, name, offset, stored, raw, digest;
};
// Walks the directory from the header on, because names make the entries differ in length. With a
// 12-byte name, an entry at p has its name at p+4, offset at p+16, stored size at p+24, raw size
// at p+32 and digest at p+40. There is no bounds check: `index` must exist.
EntryPos Entry(const std::vector<uint8_t>& b, size_t index) {
  size_t p = kBundleHeaderSize;
  for (size_t i = 0;; ++i) {
    size_t nameLen = b[p + 2] | (b[p + 3] << 8);
    EntryPos e{p, p + 4, p + 4 + nameLen, p + 12 + nameLen, p + 20 + nameLen, p + 28 + nameLen};
    if (i == index) return e;
    p += kBundleEntryFixedSize + nameLen;
  }
}
// Little-endian: starts at the highest byte and shifts down to the lowest.
uint64_t Get64(const std::vector<uint8_t>& b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}
// The inverse of Get64. 1000 (0x3E8) is written as E8 03 followed by six zero bytes.
void Set64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A component that records its fields and counts its callbacks, so a test can tell a template,
// which gets no calls, from a live copy.
class Counter : public Script {
 public:
  Counter() = default;
  Counter(const Counter&) = default;
  // Instantiate copies components through this. The copy constructor brings the fields over, and
  // the counts too, which are still 0 in a template.
  std::shared_ptr<Component> Clone() const override { return std::make_shared<Counter>(*this); }
  void ApplyFields(const nlohmann::json& fields) override {
    // Throws before any assignment, so a Counter refused this way keeps its default step and
    // label.
    if (fields.contains("boom")) throw Net::FormatError("bad fields");
    step = fields.value("step", 0);
    label = fields.value("label", std::string());
  }
  int step = 0;
  std::string label;
  int creates = 0, starts = 0, updates = 0;

 protected:
  void OnCreate() override { ++creates; }
  void OnStart() override { ++starts; }
  void OnUpdate() override { ++updates; }
};

// Registered and constructible but not derived from Component, so it reaches the "is not a
// component" branch.
class NotAComponent : public Object {};
// Derives from Script, so it passes the component check, but is registered without a constructor
// and so fails at the making.
class AbstractPart : public Script {};

void RegisterTestTypes() {
  // The static's initializer runs once per process, however many fixtures are built, so the module
  // is loaded a single time.
  static bool done = [] {
    EngineTypesModule();
    Net::Registry::LoadModule("BundleTest", [](Net::ModuleBuilder& m) {
      m.Type<Counter>("Test.Counter").Base<Script>().DefaultCtor();
      m.Type<NotAComponent>("Test.NotAComponent").Base<Object>().DefaultCtor();
      m.Type<AbstractPart>("Test.AbstractPart").Base<Script>();  // no default constructor registered
    });
    return true;
  }();
  (void)done;
}

// Gives each test its own key pair, directory and World. The world gets the public half, so
// bundles signed with keys_.PrivateKey open and others do not.
class BundleTest : public ::testing::Test {
 protected:
  BundleTest() : keys_(Net::Ed25519GenerateKeyPair()) {
    static int counter = 0;
    // The process id separates test processes running at once, and the counter separates the
    // fixtures within one.
    dir_ = fs::temp_directory_path() / ("bundle_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::create_directories(dir_);
    WorldConfig c;
    c.clock = std::make_shared<ManualEngineClock>(0.1);
    c.writablePath = dir_.string();
    c.memoryPreferences = true;
    c.echoConsole = false;
    c.bundlePublicKey = keys_.PublicKey;
    world_ = std::make_unique<World>(c);
    RegisterTestTypes();
  }
  ~BundleTest() override {
    // The world goes first because its writable path is the directory removed next.
    world_.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ec);
  }
  // Tests address these entries by position: 0 is the small data asset, 1 the compressed one and 2
  // the template. Adding or reordering entries shifts what their patches hit.
  std::vector<uint8_t> Sample() const {
    BundleWriter w;
    w.AddDataAsset("Assembly-Game.dll.bytes", Bytes("stored bytes"));
    w.AddDataAsset("Packed.bytes", std::vector<uint8_t>(5000, 'z'), BundleCodec::Zlib);
    w.AddTemplate("gameentry.tmpl", R"({"name":"Entry","components":[{"type":"Test.Counter","fields":{"step":3}}]})",
                  BundleCodec::Zlib);
    return w.Build(keys_.PrivateKey);
  }
  std::string Put(const std::vector<uint8_t>& bytes, const std::string& name = "b.respack") {
    fs::path p = dir_ / name;
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are in the
    // file before the path is returned. Using the same name again overwrites the earlier file.
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  std::vector<std::string> Errors() { return world_->GetConsole().Texts(LogLevel::Error); }

  Net::Ed25519KeyPair keys_;
  fs::path dir_;
  std::unique_ptr<World> world_;
};

TEST_F(BundleTest, PackAndLoadRoundTrip) {
  auto b = ResourceBundle::LoadFromFile(Put(Sample()));
  ASSERT_TRUE(b) << ::testing::PrintToString(Errors());
  EXPECT_THAT(b->AssetNames(), ElementsAre("Assembly-Game.dll.bytes", "Packed.bytes", "gameentry.tmpl"));
  EXPECT_EQ(b->LoadDataAsset("Assembly-Game.dll.bytes"), Bytes("stored bytes"));
  EXPECT_EQ(b->LoadDataAsset("ASSEMBLY-game.DLL.bytes"), Bytes("stored bytes"));  // ignoring ASCII case
  EXPECT_EQ(b->LoadDataAsset("packed.BYTES"), std::vector<uint8_t>(5000, 'z'));
  EXPECT_EQ(b->LoadDataAsset("missing"), std::nullopt);
  EXPECT_TRUE(Errors().empty());
  // Kinds are kept apart.
  EXPECT_EQ(b->LoadDataAsset("gameentry.tmpl"), std::nullopt);
  EXPECT_FALSE(b->LoadTemplate("Packed.bytes"));
  // One line for each wrong-kind request. The missing name above logged nothing.
  EXPECT_EQ(Errors().size(), 2u);
  // Payloads are 8-byte aligned.
  auto bytes = Sample();
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Get64(bytes, Entry(bytes, i).offset) % 8, 0u);
}

TEST_F(BundleTest, TemplatesInstantiateRegisteredComponentsWithFields) {
  // The root lists one good component, four that must be skipped for different reasons, and one
  // whose fields throw. The children check sibling order, the inactive flag and a second level of
  // nesting.
  BundleWriter w;
  w.AddTemplate("unit.tmpl", R"({"name":"Unit","active":true,
    "components":[{"type":"Test.Counter","fields":{"step":7,"label":"root"}},
                  {"type":"Test.Missing"},
                  {"type":"Test.NotAComponent"},
                  {"type":"Engine.Component"},
                  {"type":"Test.AbstractPart"},
                  {"type":"Test.Counter","fields":{"boom":1}}],
    "children":[{"name":"A","components":[{"type":"Test.Counter","fields":{"label":"a"}}]},
                {"name":"B","active":false,"children":[{"name":"B1"}]}]})");
  auto b = ResourceBundle::LoadFromFile(Put(w.Build(keys_.PrivateKey)));
  ASSERT_TRUE(b);
  Ref<SceneObject> tmpl = b->LoadTemplate("UNIT.tmpl");
  ASSERT_TRUE(tmpl);
  EXPECT_TRUE(tmpl->IsTemplate());
  EXPECT_EQ(b->LoadTemplate("unit.tmpl"), tmpl);  // built once
  // Five lines in component order. LoadTemplate has run twice by now, so a second build would have
  // doubled them.
  EXPECT_THAT(Errors(), ElementsAre(HasSubstr("unknown component type \"Test.Missing\""),
                                    HasSubstr("\"Test.NotAComponent\" is not a component"),
                                    HasSubstr("\"Engine.Component\" is not a component"),
                                    HasSubstr("\"Test.AbstractPart\" cannot be made"),
                                    HasSubstr("not applied: FormatError: bad fields")));
  auto counters = tmpl->GetComponents<Counter>();
  // The first and last entries of the component list; the four between were skipped.
  ASSERT_EQ(counters.size(), 2u);  // the one whose fields failed is kept
  EXPECT_EQ(counters[0]->step, 7);
  EXPECT_EQ(counters[0]->label, "root");
  EXPECT_EQ(counters[0]->creates, 0);  // templates get no calls

  Ref<SceneObject> unit = world_->Instantiate(tmpl);
  ASSERT_EQ(unit->GetTransform()->ChildCount(), 2);
  // A comes first even though BuildObjectTemplate's stack fills B before A, because both were
  // created in order beforehand.
  auto a = unit->GetTransform()->GetChild(0)->GetSceneObject();
  auto bObj = unit->GetTransform()->GetChild(1)->GetSceneObject();
  EXPECT_EQ(a->Name(), "A");
  EXPECT_EQ(a->GetComponent<Counter>()->label, "a");
  EXPECT_FALSE(bObj->IsActive());
  EXPECT_EQ(bObj->GetTransform()->GetChild(0)->GetSceneObject()->Name(), "B1");
  auto live = unit->GetComponent<Counter>();
  EXPECT_EQ(live->step, 7);
  // The copy began with the template's count of 0, so this is its own single OnCreate call.
  EXPECT_EQ(live->creates, 1);
  world_->RunFrames(2);
  EXPECT_EQ(live->starts, 1);
  EXPECT_EQ(live->updates, 2);
  // The frames ran the copy only; the template's component saw no update.
  EXPECT_EQ(counters[0]->updates, 0);
}

// Most of these texts are valid JSON and fail in ReadNode, each on a different rule: "[]" is not
// an object, `{}` is not an array of components, 1 is not a child node, and "yes" is not a
// boolean.
TEST_F(BundleTest, TemplateTextsThatAreRefused) {
  const char* bad[] = {"",
                       "[]",
                       "{\"active\":true}",
                       R"({"name":"x","components":{}})",
                       R"({"name":"x","components":[{"fields":{}}]})",
                       R"({"name":"x","children":[1]})",
                       R"({"name":"x","active":"yes"})"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(ParseObjectTemplate(text, error)) << text;
    EXPECT_FALSE(error.empty());
  }
  Net::ScopedSetting depth(Net::EngineSettings::TemplateMaxDepth, 8);
  std::string deep = R"({"name":"x")";
  // Six levels, each an array and an object, plus the root object make 13 nested containers
  // against a cap of 8.
  for (int i = 0; i < 6; ++i) deep += R"(,"children":[{"name":"x")";
  // Closes everything that was opened, so the text is well formed and depth is the only ground for
  // refusal.
  for (int i = 0; i < 6; ++i) deep += "}]";
  deep += "}";
  std::string error;
  EXPECT_FALSE(ParseObjectTemplate(deep, error));
  EXPECT_THAT(error, HasSubstr("deeper"));
}

TEST_F(BundleTest, RefusedBundles) {
  auto other = Net::Ed25519GenerateKeyPair();
  std::vector<uint8_t> good = Sample();
  // Applies `fn` to a fresh copy of the good bundle. With `resign` the signature is made valid
  // again, so the refusal must come from the layout checks; without it the damage is left under
  // the old signature.
  auto mutate = [&](auto fn, bool resign) {
    auto b = good;
    fn(b);
    if (resign) ResignBundle(b, keys_.PrivateKey);
    return b;
  };
  BundleWriter dup;
  dup.AddDataAsset("a", Bytes("1"));
  dup.AddDataAsset("B", Bytes("2"));
  auto dupBytes = dup.Build(keys_.PrivateKey);
  // The writer itself refuses duplicates, so the bundle is built with "a" and "B" and the second
  // name is then patched to "A", which folds to the same key.
  dupBytes[Entry(dupBytes, 1).name] = 'A';
  ResignBundle(dupBytes, keys_.PrivateKey);

  // Each patch aims at one check. The offset outside the file, for instance, is the next multiple
  // of 8 above the size (504 for 501 bytes), so alignment cannot be what refuses it. Flipping 0x20
  // in the first name only turns "A" into "a", which lookups treat as equal, so it is left to the
  // signature to notice.
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
    std::string reason;
  } cases[] = {
      {"bad magic", mutate([](auto& b) { b[0] = 'X'; }, true), "bad magic"},
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 12), "too short"},
      {"directory past the end", mutate([&](auto& b) { b[12] = 0xFF, b[13] = 0xFF, b[14] = 0xFF; }, false),
       "directory runs past"},
      {"truncated directory", mutate([&](auto& b) { b.resize(Entry(good, 1).digest + 10 + 72); }, false), "directory"},
      {"payload outside the file",
       mutate([&](auto& b) { Set64(b, Entry(good, 1).offset, (good.size() + 8) & ~size_t{7}); }, true),
       "outside the payload area"},
      {"payload into the trailer",
       mutate([&](auto& b) { Set64(b, Entry(good, 2).stored, Get64(good, Entry(good, 2).stored) + 8); }, true),
       "outside the payload area"},
      {"overlap", mutate([&](auto& b) { Set64(b, Entry(good, 1).offset, Get64(good, Entry(good, 0).offset)); }, true),
       "overlap"},
      {"unaligned",
       mutate([&](auto& b) { Set64(b, Entry(good, 1).offset, Get64(good, Entry(good, 1).offset) + 1); }, true),
       "aligned"},
      {"duplicate names", dupBytes, "duplicate asset name"},
      {"no signature", mutate([](auto& b) { b[b.size() - 72] = 'X'; }, false), "not signed"},
      {"another key",
       [&] {
         // Correctly signed, but by a key the world does not hold.
         auto b = good;
         ResignBundle(b, other.PrivateKey);
         return b;
       }(),
       "signature does not verify"},
      {"a header byte changed", mutate([](auto& b) { b[8] ^= 1; }, false), ""},
      {"a directory name byte changed", mutate([&](auto& b) { b[Entry(good, 0).name] ^= 0x20; }, false),
       "signature does not verify"},
      {"a directory digest byte changed", mutate([&](auto& b) { b[Entry(good, 2).digest] ^= 1; }, false),
       "signature does not verify"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing first lets the check below demand exactly one line from this load.
    world_->GetConsole().Clear();
    EXPECT_EQ(ResourceBundle::LoadFromFile(Put(c.bytes)), nullptr);
    // ASSERT, because the next lines index the first element.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0], HasSubstr("Cannot load bundle"));
    EXPECT_THAT(Errors()[0], HasSubstr(c.reason));
  }
  // No key configured: nothing opens.
  world_->SetBundlePublicKey(std::nullopt);
  // The world and its key are looked up on each load, so removing the key affects the next call at
  // once.
  world_->GetConsole().Clear();
  EXPECT_EQ(ResourceBundle::LoadFromFile(Put(good)), nullptr);
  EXPECT_THAT(Errors(), ElementsAre(HasSubstr("no bundle public key")));
}

// Opens one valid bundle under caps that it exceeds by content: two assets against 1, an 11-byte
// name against 5, and 100 bytes against 99.
TEST_F(BundleTest, CapsRefuseBundles) {
  BundleWriter w;
  w.AddDataAsset("a-long-name", Bytes("1"));
  w.AddDataAsset("b", std::vector<uint8_t>(100, 'b'));
  std::string path = Put(w.Build(keys_.PrivateKey));
  // Exactly one of the two pointers is set, according to the setting's value type.
  struct Case {
    Net::Setting<uint32_t>* setting32;
    Net::Setting<uint64_t>* setting64;
    uint64_t value;
    std::string reason;
  } cases[] = {
      {&Net::EngineSettings::BundleMaxAssets, nullptr, 1, "too many assets"},
      {&Net::EngineSettings::BundleMaxNameBytes, nullptr, 5, "longer than the cap"},
      {nullptr, &Net::EngineSettings::BundleMaxAssetSize, 99, "larger than the cap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    world_->GetConsole().Clear();
    if (c.setting32) c.setting32->Set(static_cast<uint32_t>(c.value));
    if (c.setting64) c.setting64->Set(c.value);
    EXPECT_EQ(ResourceBundle::LoadFromFile(path), nullptr);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr(c.reason)));
    // Restored before the next case so that only one cap is lowered at a time. The checks above
    // are EXPECTs, so a failure still reaches this.
    if (c.setting32) c.setting32->Reset();
    if (c.setting64) c.setting64->Reset();
  }
  // The same file opens once the caps are back, so the caps alone caused the refusals.
  EXPECT_NE(ResourceBundle::LoadFromFile(path), nullptr);
}

TEST_F(BundleTest, PayloadFaultsAreCaughtOnRead) {
  std::vector<uint8_t> good = Sample();
  // One payload byte changed: the bundle opens, the asset does not come out.
  auto changed = good;
  // The signature covers the directory with its digests, not the payload itself, so this change
  // goes unnoticed until ReadAsset decodes the bytes.
  changed[Get64(good, Entry(good, 0).offset)] ^= 1;
  auto b = ResourceBundle::LoadFromFile(Put(changed));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->LoadDataAsset("Assembly-Game.dll.bytes"), std::nullopt);
  EXPECT_THAT(Errors(), ElementsAre(HasSubstr("does not match its digest")));
  // Damage to one payload leaves the other assets readable.
  EXPECT_TRUE(b->LoadDataAsset("Packed.bytes"));

  // The file changed after it was opened.
  world_->GetConsole().Clear();
  // A second name, so the file `b` still has open is not overwritten.
  std::string path = Put(good, "later.respack");
  auto later = ResourceBundle::LoadFromFile(path);
  ASSERT_TRUE(later);
  {
    // Opening for both reading and writing does not truncate, so the bytes change in place in the
    // file that `later` already holds open.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(Get64(good, Entry(good, 1).offset)));
    f.write("XXXX", 4);
  }
  EXPECT_EQ(later->LoadDataAsset("Packed.bytes"), std::nullopt);
  EXPECT_THAT(Errors(), ElementsAre(HasSubstr("Packed.bytes")));
  // With 40 bytes left, pread meets the end of the file and PreadAll fails before anything is
  // decoded.
  fs::resize_file(path, 40);
  EXPECT_EQ(later->LoadDataAsset("Assembly-Game.dll.bytes"), std::nullopt);
  // This template was not loaded earlier, so there is no kept root and the file has to be read.
  EXPECT_FALSE(later->LoadTemplate("gameentry.tmpl"));
}

TEST_F(BundleTest, AnInflateBombStopsAtItsDeclaredSize) {
  // A small stream that inflates far past the size its entry declares.
  std::vector<uint8_t> big(4 << 20, 0);
  BundleWriter w;
  w.AddDataAsset("bomb", big, BundleCodec::Zlib);
  auto bytes = w.Build(keys_.PrivateKey);
  // The stream still holds 4 MiB of zeros while its entry now claims 1000 bytes. Signing again
  // makes the directory acceptable, so the bundle opens and the mismatch shows only on reading.
  Set64(bytes, Entry(bytes, 0).raw, 1000);
  ResignBundle(bytes, keys_.PrivateKey);
  auto b = ResourceBundle::LoadFromFile(Put(bytes));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->LoadDataAsset("bomb"), std::nullopt);
  EXPECT_THAT(Errors(), ElementsAre(HasSubstr("does not inflate to its size")));
  // Declared past the cap: refused when opening.
  Net::ScopedSetting cap(Net::EngineSettings::BundleMaxAssetSize, uint64_t{1} << 20);
  // The true size again, 4194304 bytes, against a cap of 1048576, so the declared size alone is
  // the ground for refusal.
  Set64(bytes, Entry(bytes, 0).raw, big.size());
  ResignBundle(bytes, keys_.PrivateKey);
  EXPECT_EQ(ResourceBundle::LoadFromFile(Put(bytes)), nullptr);
}

TEST_F(BundleTest, WriterRefusesBadNames) {
  // "dup" collides with "DUP" because names are compared ignoring case, and the byte 0xFF cannot
  // occur in UTF-8.
  for (std::string name : {std::string(), std::string("dup"), std::string("\xFF")}) {
    BundleWriter w;
    w.AddDataAsset("DUP", Bytes("x"));
    w.AddDataAsset(name, Bytes("y"));
    // The names are judged in Build: the AddDataAsset calls stand outside this check and must not
    // throw.
    EXPECT_THROW(w.Build(keys_.PrivateKey), Net::ArgumentError) << name;
  }
}

}  // namespace
}  // namespace Engine
