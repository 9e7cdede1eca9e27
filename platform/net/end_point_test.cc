#include "platform/net/end_point.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "platform/core/errors.h"
#include "platform/settings/socket_settings.h"

namespace Net {
namespace {

TEST(EndPointTest, TextValueEqualityAndHash) {
  const EndPoint a = EndPoint::Parse("127.0.0.1", 9543);
  EXPECT_EQ(a.ToString(), "127.0.0.1:9543");
  EXPECT_EQ(a.AddressText(), "127.0.0.1");
  EXPECT_EQ(a.AddressValue(), 0x0100007Fu);
  EXPECT_EQ(EndPoint::FromAddressValue(0x0100007Fu, 9543), a);
  EXPECT_EQ(EndPoint::Loopback(9543), a);
  EXPECT_EQ(EndPoint().ToString(), "0.0.0.0:0");
  EXPECT_EQ(EndPoint::Parse("255.255.255.255", 65535).ToString(), "255.255.255.255:65535");

  EXPECT_TRUE(a.Equals(EndPoint({127, 0, 0, 1}, 9543)));
  EXPECT_EQ(a.GetHashCode(), EndPoint({127, 0, 0, 1}, 9543).GetHashCode());
  EXPECT_NE(a, a.WithPort(9544));
  EXPECT_NE(a, EndPoint::Parse("127.0.0.2", 9543));

  // The ports of one address never share a code, so a table keyed by end
  // points keeps every connection of a host apart.
  std::unordered_set<int32_t> codes;
  for (uint32_t p = 0; p <= 65535; ++p) codes.insert(a.WithPort(static_cast<uint16_t>(p)).GetHashCode());
  EXPECT_EQ(codes.size(), 65536u);
  std::unordered_set<EndPoint> set{a, a.WithPort(1), a};
  EXPECT_EQ(set.size(), 2u);
}

TEST(EndPointTest, OnlyDottedQuadsParse) {
  const char* bad[] = {"",         "1.2.3",  "1.2.3.4.5",  "256.0.0.1", "1.2.3.-4",   "a.b.c.d",  "1.2.3.4 ",
                       " 1.2.3.4", "1..2.3", "0001.2.3.4", "010.0.0.1", "1.2.3.4:80", "localhost"};
  for (const char* text : bad) {
    EndPoint e;
    EXPECT_FALSE(EndPoint::TryParse(text, 1, e)) << text;
    try {
      EndPoint::Parse(text, 1);
      ADD_FAILURE() << text;
    } catch (const FormatError& err) {
      EXPECT_NE(err.Message().find("'" + std::string(text) + "'"), std::string::npos) << err.Message();
    }
  }
  EXPECT_EQ(EndPoint::Parse("0.10.100.255", 1).ToString(), "0.10.100.255:1");
}

TEST(EndPointTest, Resolution) {
  // Dotted text gives itself, without a lookup.
  auto one = ResolveIPv4Addresses("192.0.2.7", 80);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].ToString(), "192.0.2.7:80");

  auto local = ResolveIPv4Addresses("localhost");
  ASSERT_FALSE(local.empty());
  bool loopback = false;
  for (const EndPoint& e : local) {
    EXPECT_EQ(e.AddressBytes()[0], 127) << e.ToString();
    EXPECT_EQ(e.Port(), 0);
    loopback = loopback || e == EndPoint::Loopback(0);
  }
  EXPECT_TRUE(loopback);
  EXPECT_EQ(EndPoint::Resolve("localhost", 9543), local.front().WithPort(9543));

  for (const char* name : {"no-such-host.invalid", ""}) {
    try {
      ResolveIPv4Addresses(name);
      ADD_FAILURE() << name;
    } catch (const IOError& err) {
      EXPECT_NE(err.Message().find("'" + std::string(name) + "'"), std::string::npos) << err.Message();
    }
    EXPECT_THROW(EndPoint::Resolve(name, 1), IOError);
  }
}

TEST(EndPointTest, BroadcastAddressSetting) {
  EXPECT_EQ(BroadcastEndPoint(9543).ToString(), "255.255.255.255:9543");
  {
    ScopedSetting<std::string> s(SocketSettings::BroadcastAddress, "127.0.0.1");
    EXPECT_EQ(BroadcastEndPoint(7), EndPoint::Loopback(7));
  }
  ScopedSetting<std::string> s(SocketSettings::BroadcastAddress, "lan.example");
  try {
    BroadcastEndPoint(7);
    ADD_FAILURE();
  } catch (const FormatError& err) {
    EXPECT_NE(err.Message().find("'lan.example'"), std::string::npos);
  }
}

}  // namespace
}  // namespace Net
