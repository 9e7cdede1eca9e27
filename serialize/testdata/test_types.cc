/*
 * Describes a set of small test classes to the reflection registry and puts some of them in the
 * binary serializer's table. Build holds the descriptions and is handed to the registry when
 * SerializeTestTypesModule first loads the module; RegisterSampleTypes loads that module,
 * initialises NetConvertBinary and then adds types one by one. Being described and being added are
 * separate steps, and several classes take only the first. Many of the classes differ from the
 * others in a single trait, such as a missing constructor, a missing Wire mark or a certain number
 * of fields, so a change to one can remove the case it stands for.
 */
#include "serialize/testdata/test_types.h"

#include "platform/reflection/registry.h"
#include "runtime/math/math_types.h"
#include "serialize/net_convert_binary.h"
#include "serialize/serialize_types.h"

namespace Net::Serialize::Testing {

namespace {

using LevelGet = int32_t (AllKinds::*)() const;
using LevelSet = void (AllKinds::*)(int32_t);

// Passed to LoadModule as a function pointer rather than called directly. Each chain gives the
// registry a name and, for each member, a name with a pointer to it. The "Test." names are
// independent of the C++ namespace, so renaming a class in C++ leaves its registered name as it
// was. A member added to a class stays unknown to the registry until it gets a Field or Property
// call here.
void Build(Net::ModuleBuilder& m) {
  m.Enum<Mood>("Test.Mood").Value("Calm", Mood::Calm).Value("Happy", Mood::Happy).Value("Angry", Mood::Angry);
  m.Enum<Tiny>("Test.Tiny").Value("Zero", Tiny::Zero).Value("Big", Tiny::Big);
  m.Type<Inner>("Test.Inner").DefaultCtor().Wire().Field("a", &Inner::a).Field("b", &Inner::b).Field("c", &Inner::c);
  // Described with Struct where the classes around it use Type, which makes it the one value type
  // in this module.
  m.Struct<Point>("Test.Point").DefaultCtor().Wire().Field("x", &Point::x).Field("y", &Point::y);
  m.Type<Animal>("Test.Animal").DefaultCtor().Wire().Field("legs", &Animal::legs);
  // Only bark is listed, because legs is already described on Animal and is reached through the
  // Base link. Listing legs here too would describe the same member twice.
  m.Type<Dog>("Test.Dog").Base<Animal>().DefaultCtor().Wire().Field("bark", &Dog::bark);
  // The widest description: numbers of several sizes, text, enums, nested objects, arrays, lists
  // and maps. Level is overloaded, a const getter and a setter under one name, so &AllKinds::Level
  // alone would be ambiguous; the casts to LevelGet and LevelSet pick one each. ReadOnly is given
  // a getter and no setter. The field hidden is still described but carries the NonSerialized
  // mark, so the registry knows of it and also that it is to be left out. The field engineObject
  // has no such mark, so nothing in this description sets it apart from its neighbours.
  m.Type<AllKinds>("Test.AllKinds")
      .DefaultCtor()
      .Wire()
      .Field("flag", &AllKinds::flag)
      .Field("u8", &AllKinds::u8)
      .Field("i8", &AllKinds::i8)
      .Field("i16", &AllKinds::i16)
      .Field("u16", &AllKinds::u16)
      .Field("ch", &AllKinds::ch)
      .Field("i32", &AllKinds::i32)
      .Field("u32", &AllKinds::u32)
      .Field("i64", &AllKinds::i64)
      .Field("u64", &AllKinds::u64)
      .Field("f32", &AllKinds::f32)
      .Field("f64", &AllKinds::f64)
      .Field("dec", &AllKinds::dec)
      .Field("when", &AllKinds::when)
      .Field("text", &AllKinds::text)
      .Field("plain", &AllKinds::plain)
      .Field("mood", &AllKinds::mood)
      .Field("tiny", &AllKinds::tiny)
      .Field("point", &AllKinds::point)
      .Field("vec", &AllKinds::vec)
      .Field("inner", &AllKinds::inner)
      .Field("pet", &AllKinds::pet)
      .Field("ints", &AllKinds::ints)
      .Field("words", &AllKinds::words)
      .Field("bytes", &AllKinds::bytes)
      .Field("moods", &AllKinds::moods)
      .Field("inners", &AllKinds::inners)
      .Field("innerList", &AllKinds::innerList)
      .Field("points", &AllKinds::points)
      .Field("names", &AllKinds::names)
      .Field("groups", &AllKinds::groups)
      .Field("lists", &AllKinds::lists)
      .Field("innerMap", &AllKinds::innerMap)
      .Field("hidden", &AllKinds::hidden, NonSerialized{})
      .Field("engineObject", &AllKinds::engineObject)
      .Property("Level", static_cast<LevelGet>(&AllKinds::Level), static_cast<LevelSet>(&AllKinds::Level))
      .Property("ReadOnly", &AllKinds::ReadOnly);
  m.Type<BadKey>("Test.BadKey").DefaultCtor().Wire().Field("map", &BadKey::map);
  m.Type<Node>("Test.Node").DefaultCtor().Wire().Field("value", &Node::value).Field("next", &Node::next);
  // Has the Wire mark but no AddSerializeType call in RegisterSampleTypes. NotWire below has the
  // same shape, a default constructor and a field x, and lacks the mark itself, so the two cover
  // different reasons for a type to be unprepared.
  m.Type<Loose>("Test.Loose").DefaultCtor().Wire().Field("x", &Loose::x);
  // Holder is added to the serializer's table while Loose is not, so it gives a known type with a
  // member whose own type was never added by name.
  m.Type<Holder>("Test.Holder").DefaultCtor().Wire().Field("loose", &Holder::loose);
  // The only class here without DefaultCtor, so the registry is given no default way to create
  // one. It has no Wire mark either.
  m.Type<NoCtor>("Test.NoCtor").Field("v", &NoCtor::v_);
  // Both members are described in the same way, so if dropped is missing from the written bytes,
  // that is decided by the serializer and not by this description.
  m.Type<HasNoCtorMember>("Test.HasNoCtorMember")
      .DefaultCtor()
      .Wire()
      .Field("kept", &HasNoCtorMember::kept)
      .Field("dropped", &HasNoCtorMember::dropped);
  // Described with no members at all, the lower limit for code that loops over fields or sizes
  // something by their number.
  m.Type<EmptyClass>("Test.EmptyClass").DefaultCtor().Wire();
  m.Type<NotWire>("Test.NotWire").DefaultCtor().Field("x", &NotWire::x);
  // The Bits classes differ in their number of fields, chosen around multiples of eight. At one
  // bit per field, n fields take (n + 7) / 8 bytes: the eight here give 15 / 8 = 1, a single byte
  // with no bit to spare. Adding or removing a field would move a class off its boundary.
  m.Type<Bits8>("Test.Bits8").DefaultCtor().Wire().Field("f0", &Bits8::f0).Field("f1", &Bits8::f1).Field("f2", &Bits8::f2).Field("f3", &Bits8::f3).Field("f4", &Bits8::f4).Field("f5", &Bits8::f5).Field("f6", &Bits8::f6).Field("f7", &Bits8::f7);
  // One field past a full byte: (9 + 7) / 8 = 2, with f8 alone in the second byte.
  m.Type<Bits9>("Test.Bits9").DefaultCtor().Wire().Field("f0", &Bits9::f0).Field("f1", &Bits9::f1).Field("f2", &Bits9::f2).Field("f3", &Bits9::f3).Field("f4", &Bits9::f4).Field("f5", &Bits9::f5).Field("f6", &Bits9::f6).Field("f7", &Bits9::f7).Field("f8", &Bits9::f8);
  // Two full bytes: (16 + 7) / 8 = 2, with f15 as the last bit of the second.
  m.Type<Bits16>("Test.Bits16").DefaultCtor().Wire().Field("f0", &Bits16::f0).Field("f1", &Bits16::f1).Field("f2", &Bits16::f2).Field("f3", &Bits16::f3).Field("f4", &Bits16::f4).Field("f5", &Bits16::f5).Field("f6", &Bits16::f6).Field("f7", &Bits16::f7).Field("f8", &Bits16::f8).Field("f9", &Bits16::f9).Field("f10", &Bits16::f10).Field("f11", &Bits16::f11).Field("f12", &Bits16::f12).Field("f13", &Bits16::f13).Field("f14", &Bits16::f14).Field("f15", &Bits16::f15);
  // One past two bytes: (17 + 7) / 8 = 3, with f16 alone in the third.
  m.Type<Bits17>("Test.Bits17").DefaultCtor().Wire().Field("f0", &Bits17::f0).Field("f1", &Bits17::f1).Field("f2", &Bits17::f2).Field("f3", &Bits17::f3).Field("f4", &Bits17::f4).Field("f5", &Bits17::f5).Field("f6", &Bits17::f6).Field("f7", &Bits17::f7).Field("f8", &Bits17::f8).Field("f9", &Bits17::f9).Field("f10", &Bits17::f10).Field("f11", &Bits17::f11).Field("f12", &Bits17::f12).Field("f13", &Bits17::f13).Field("f14", &Bits17::f14).Field("f15", &Bits17::f15).Field("f16", &Bits17::f16);
  // More fields than one byte can count, since 300 is above 255, so a field index or count cut to
  // eight bits would show up: f256 would be taken for f0. At one bit per field it needs (300 + 7)
  // / 8 = 38 bytes, the last one half used; f299 falls in byte 37 at bit 3, as 37 * 8 + 3 = 299.
  m.Type<Bits300>("Test.Bits300").DefaultCtor().Wire().Field("f0", &Bits300::f0).Field("f1", &Bits300::f1).Field("f2", &Bits300::f2).Field("f3", &Bits300::f3).Field("f4", &Bits300::f4).Field("f5", &Bits300::f5).Field("f6", &Bits300::f6).Field("f7", &Bits300::f7).Field("f8", &Bits300::f8).Field("f9", &Bits300::f9).Field("f10", &Bits300::f10).Field("f11", &Bits300::f11).Field("f12", &Bits300::f12).Field("f13", &Bits300::f13).Field("f14", &Bits300::f14).Field("f15", &Bits300::f15).Field("f16", &Bits300::f16).Field("f17", &Bits300::f17).Field("f18", &Bits300::f18).Field("f19", &Bits300::f19).Field("f20", &Bits300::f20).Field("f21", &Bits300::f21).Field("f22", &Bits300::f22).Field("f23", &Bits300::f23).Field("f24", &Bits300::f24).Field("f25", &Bits300::f25).Field("f26", &Bits300::f26).Field("f27", &Bits300::f27).Field("f28", &Bits300::f28).Field("f29", &Bits300::f29).Field("f30", &Bits300::f30).Field("f31", &Bits300::f31).Field("f32", &Bits300::f32).Field("f33", &Bits300::f33).Field("f34", &Bits300::f34).Field("f35", &Bits300::f35).Field("f36", &Bits300::f36).Field("f37", &Bits300::f37).Field("f38", &Bits300::f38).Field("f39", &Bits300::f39).Field("f40", &Bits300::f40).Field("f41", &Bits300::f41).Field("f42", &Bits300::f42).Field("f43", &Bits300::f43).Field("f44", &Bits300::f44).Field("f45", &Bits300::f45).Field("f46", &Bits300::f46).Field("f47", &Bits300::f47).Field("f48", &Bits300::f48).Field("f49", &Bits300::f49).Field("f50", &Bits300::f50).Field("f51", &Bits300::f51).Field("f52", &Bits300::f52).Field("f53", &Bits300::f53).Field("f54", &Bits300::f54).Field("f55", &Bits300::f55).Field("f56", &Bits300::f56).Field("f57", &Bits300::f57).Field("f58", &Bits300::f58).Field("f59", &Bits300::f59).Field("f60", &Bits300::f60).Field("f61", &Bits300::f61).Field("f62", &Bits300::f62).Field("f63", &Bits300::f63).Field("f64", &Bits300::f64).Field("f65", &Bits300::f65).Field("f66", &Bits300::f66).Field("f67", &Bits300::f67).Field("f68", &Bits300::f68).Field("f69", &Bits300::f69).Field("f70", &Bits300::f70).Field("f71", &Bits300::f71).Field("f72", &Bits300::f72).Field("f73", &Bits300::f73).Field("f74", &Bits300::f74).Field("f75", &Bits300::f75).Field("f76", &Bits300::f76).Field("f77", &Bits300::f77).Field("f78", &Bits300::f78).Field("f79", &Bits300::f79).Field("f80", &Bits300::f80).Field("f81", &Bits300::f81).Field("f82", &Bits300::f82).Field("f83", &Bits300::f83).Field("f84", &Bits300::f84).Field("f85", &Bits300::f85).Field("f86", &Bits300::f86).Field("f87", &Bits300::f87).Field("f88", &Bits300::f88).Field("f89", &Bits300::f89).Field("f90", &Bits300::f90).Field("f91", &Bits300::f91).Field("f92", &Bits300::f92).Field("f93", &Bits300::f93).Field("f94", &Bits300::f94).Field("f95", &Bits300::f95).Field("f96", &Bits300::f96).Field("f97", &Bits300::f97).Field("f98", &Bits300::f98).Field("f99", &Bits300::f99).Field("f100", &Bits300::f100).Field("f101", &Bits300::f101).Field("f102", &Bits300::f102).Field("f103", &Bits300::f103).Field("f104", &Bits300::f104).Field("f105", &Bits300::f105).Field("f106", &Bits300::f106).Field("f107", &Bits300::f107).Field("f108", &Bits300::f108).Field("f109", &Bits300::f109).Field("f110", &Bits300::f110).Field("f111", &Bits300::f111).Field("f112", &Bits300::f112).Field("f113", &Bits300::f113).Field("f114", &Bits300::f114).Field("f115", &Bits300::f115).Field("f116", &Bits300::f116).Field("f117", &Bits300::f117).Field("f118", &Bits300::f118).Field("f119", &Bits300::f119).Field("f120", &Bits300::f120).Field("f121", &Bits300::f121).Field("f122", &Bits300::f122).Field("f123", &Bits300::f123).Field("f124", &Bits300::f124).Field("f125", &Bits300::f125).Field("f126", &Bits300::f126).Field("f127", &Bits300::f127).Field("f128", &Bits300::f128).Field("f129", &Bits300::f129).Field("f130", &Bits300::f130).Field("f131", &Bits300::f131).Field("f132", &Bits300::f132).Field("f133", &Bits300::f133).Field("f134", &Bits300::f134).Field("f135", &Bits300::f135).Field("f136", &Bits300::f136).Field("f137", &Bits300::f137).Field("f138", &Bits300::f138).Field("f139", &Bits300::f139).Field("f140", &Bits300::f140).Field("f141", &Bits300::f141).Field("f142", &Bits300::f142).Field("f143", &Bits300::f143).Field("f144", &Bits300::f144).Field("f145", &Bits300::f145).Field("f146", &Bits300::f146).Field("f147", &Bits300::f147).Field("f148", &Bits300::f148).Field("f149", &Bits300::f149).Field("f150", &Bits300::f150).Field("f151", &Bits300::f151).Field("f152", &Bits300::f152).Field("f153", &Bits300::f153).Field("f154", &Bits300::f154).Field("f155", &Bits300::f155).Field("f156", &Bits300::f156).Field("f157", &Bits300::f157).Field("f158", &Bits300::f158).Field("f159", &Bits300::f159).Field("f160", &Bits300::f160).Field("f161", &Bits300::f161).Field("f162", &Bits300::f162).Field("f163", &Bits300::f163).Field("f164", &Bits300::f164).Field("f165", &Bits300::f165).Field("f166", &Bits300::f166).Field("f167", &Bits300::f167).Field("f168", &Bits300::f168).Field("f169", &Bits300::f169).Field("f170", &Bits300::f170).Field("f171", &Bits300::f171).Field("f172", &Bits300::f172).Field("f173", &Bits300::f173).Field("f174", &Bits300::f174).Field("f175", &Bits300::f175).Field("f176", &Bits300::f176).Field("f177", &Bits300::f177).Field("f178", &Bits300::f178).Field("f179", &Bits300::f179).Field("f180", &Bits300::f180).Field("f181", &Bits300::f181).Field("f182", &Bits300::f182).Field("f183", &Bits300::f183).Field("f184", &Bits300::f184).Field("f185", &Bits300::f185).Field("f186", &Bits300::f186).Field("f187", &Bits300::f187).Field("f188", &Bits300::f188).Field("f189", &Bits300::f189).Field("f190", &Bits300::f190).Field("f191", &Bits300::f191).Field("f192", &Bits300::f192).Field("f193", &Bits300::f193).Field("f194", &Bits300::f194).Field("f195", &Bits300::f195).Field("f196", &Bits300::f196).Field("f197", &Bits300::f197).Field("f198", &Bits300::f198).Field("f199", &Bits300::f199).Field("f200", &Bits300::f200).Field("f201", &Bits300::f201).Field("f202", &Bits300::f202).Field("f203", &Bits300::f203).Field("f204", &Bits300::f204).Field("f205", &Bits300::f205).Field("f206", &Bits300::f206).Field("f207", &Bits300::f207).Field("f208", &Bits300::f208).Field("f209", &Bits300::f209).Field("f210", &Bits300::f210).Field("f211", &Bits300::f211).Field("f212", &Bits300::f212).Field("f213", &Bits300::f213).Field("f214", &Bits300::f214).Field("f215", &Bits300::f215).Field("f216", &Bits300::f216).Field("f217", &Bits300::f217).Field("f218", &Bits300::f218).Field("f219", &Bits300::f219).Field("f220", &Bits300::f220).Field("f221", &Bits300::f221).Field("f222", &Bits300::f222).Field("f223", &Bits300::f223).Field("f224", &Bits300::f224).Field("f225", &Bits300::f225).Field("f226", &Bits300::f226).Field("f227", &Bits300::f227).Field("f228", &Bits300::f228).Field("f229", &Bits300::f229).Field("f230", &Bits300::f230).Field("f231", &Bits300::f231).Field("f232", &Bits300::f232).Field("f233", &Bits300::f233).Field("f234", &Bits300::f234).Field("f235", &Bits300::f235).Field("f236", &Bits300::f236).Field("f237", &Bits300::f237).Field("f238", &Bits300::f238).Field("f239", &Bits300::f239).Field("f240", &Bits300::f240).Field("f241", &Bits300::f241).Field("f242", &Bits300::f242).Field("f243", &Bits300::f243).Field("f244", &Bits300::f244).Field("f245", &Bits300::f245).Field("f246", &Bits300::f246).Field("f247", &Bits300::f247).Field("f248", &Bits300::f248).Field("f249", &Bits300::f249).Field("f250", &Bits300::f250).Field("f251", &Bits300::f251).Field("f252", &Bits300::f252).Field("f253", &Bits300::f253).Field("f254", &Bits300::f254).Field("f255", &Bits300::f255).Field("f256", &Bits300::f256).Field("f257", &Bits300::f257).Field("f258", &Bits300::f258).Field("f259", &Bits300::f259).Field("f260", &Bits300::f260).Field("f261", &Bits300::f261).Field("f262", &Bits300::f262).Field("f263", &Bits300::f263).Field("f264", &Bits300::f264).Field("f265", &Bits300::f265).Field("f266", &Bits300::f266).Field("f267", &Bits300::f267).Field("f268", &Bits300::f268).Field("f269", &Bits300::f269).Field("f270", &Bits300::f270).Field("f271", &Bits300::f271).Field("f272", &Bits300::f272).Field("f273", &Bits300::f273).Field("f274", &Bits300::f274).Field("f275", &Bits300::f275).Field("f276", &Bits300::f276).Field("f277", &Bits300::f277).Field("f278", &Bits300::f278).Field("f279", &Bits300::f279).Field("f280", &Bits300::f280).Field("f281", &Bits300::f281).Field("f282", &Bits300::f282).Field("f283", &Bits300::f283).Field("f284", &Bits300::f284).Field("f285", &Bits300::f285).Field("f286", &Bits300::f286).Field("f287", &Bits300::f287).Field("f288", &Bits300::f288).Field("f289", &Bits300::f289).Field("f290", &Bits300::f290).Field("f291", &Bits300::f291).Field("f292", &Bits300::f292).Field("f293", &Bits300::f293).Field("f294", &Bits300::f294).Field("f295", &Bits300::f295).Field("f296", &Bits300::f296).Field("f297", &Bits300::f297).Field("f298", &Bits300::f298).Field("f299", &Bits300::f299);
}

}  // namespace

const Net::Module& SerializeTestTypesModule() {
  SerializeTypesModule();
  // The serialize module is asked for above, outside the static, so that call is made every time
  // and always comes before this load. LoadModule itself runs once, on the first call, and
  // concurrent first callers wait for it. If it throws, the static stays uninitialised and the
  // next call tries again.
  static const Net::Module& module = Net::Registry::LoadModule("Brennick.SerializeTest", &Build);
  return module;
}

// The order matters: the descriptions are loaded first, then the serializer is initialised, then
// the types are added. AddSerializeType receives nothing but the C++ type, so what it learns of
// the members has to come from descriptions that already exist. There is no guard against
// repetition here: a second call runs Init and every add again. FuzzSetUp puts its own static
// around the call for that reason.
void RegisterSampleTypes() {
  SerializeTestTypesModule();
  NetConvertBinary::Init();
  // Loose, NoCtor, HasNoCtorMember, EmptyClass, NotWire and the Bits classes are described in
  // Build but get no call in this list, so a test that needs one of them in the table has to add
  // it. Adding Loose here would take away the case that Holder provides.
  NetConvertBinary::AddSerializeType<Inner>();
  NetConvertBinary::AddSerializeType<Point>();
  NetConvertBinary::AddSerializeType<Animal>();
  NetConvertBinary::AddSerializeType<Dog>();
  NetConvertBinary::AddSerializeType<AllKinds>();
  NetConvertBinary::AddSerializeType<Node>();
  NetConvertBinary::AddSerializeType<Holder>();
  NetConvertBinary::AddSerializeType<BadKey>();
}

}  // namespace Net::Serialize::Testing
