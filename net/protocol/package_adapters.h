#pragma once
// The framework's package adapters (IPackageAdapter):
//
//   adapter                     head  head contents                 body
//   DataAdapter                   0   none                          unchanged
//   MD5EncryptDataHeadAdapter    16   MD5 of the body, scrambled    unchanged
//   MD5EncryptDataBodyAdapter    16   MD5 of the plain body         scrambled
//   EncryptDataBodyAdapter        0   none                          scrambled
//
// The scrambling and MD5 adapters are obfuscation and accident detection,
// not encryption or authentication: the keystream (EncryptHelper) depends
// only on the password and restarts with every frame, so one observed frame
// lets anyone read or forge others. Both peers must use the same adapter
// and password.
//
// The adapters are stateless apart from their password: one object may
// pack and unpack for several connections on several threads at once. They
// digest and scramble the body up to the frame's end (Offset() + Count()),
// never to the end of the array. Each head size is fixed; HeadCount(v)
// with another value is an ArgumentOutOfRangeError. The password defaults
// to UtilSettings::ScramblerPassword and never appears in a text; one below
// 10000000 makes every Pack and Unpack raise the scrambler's ArgumentError
// "密码值不能小于10000000" before any byte changes.

#include <atomic>
#include <cstdint>

#include "net/protocol/adapter_interfaces.h"

namespace Net::Adapter {

class DataAdapter : public IPackageAdapter {
 public:
  int32_t HeadCount() const override { return 0; }
  void HeadCount(int32_t value) override;
  // Leaves the body as it is.
  void Pack(System::Segment& stream) override;
  // True, with Position where it was.
  bool Unpack(System::Segment& stream, int32_t frame, int32_t uid) override;
};

// The shared part of the three adapters that scramble with a password.
class ScramblingPackageAdapter : public IPackageAdapter {
 public:
  int32_t Password() const noexcept { return password_.load(std::memory_order_relaxed); }
  void Password(int32_t value) noexcept { password_.store(value, std::memory_order_relaxed); }

 protected:
  ScramblingPackageAdapter();
  explicit ScramblingPackageAdapter(int32_t password) noexcept : password_(password) {}

 private:
  std::atomic<int32_t> password_;
};

class MD5EncryptDataHeadAdapter : public ScramblingPackageAdapter {
 public:
  MD5EncryptDataHeadAdapter() = default;
  explicit MD5EncryptDataHeadAdapter(int32_t password) noexcept : ScramblingPackageAdapter(password) {}
  int32_t HeadCount() const override { return 16; }
  void HeadCount(int32_t value) override;
  void Pack(System::Segment& stream) override;
  // False, logging "[{uid}]MD5CRC校验失败!", when the unscrambled head is
  // not the body's digest.
  bool Unpack(System::Segment& stream, int32_t frame, int32_t uid) override;
};

class MD5EncryptDataBodyAdapter : public ScramblingPackageAdapter {
 public:
  MD5EncryptDataBodyAdapter() = default;
  explicit MD5EncryptDataBodyAdapter(int32_t password) noexcept : ScramblingPackageAdapter(password) {}
  int32_t HeadCount() const override { return 16; }
  void HeadCount(int32_t value) override;
  void Pack(System::Segment& stream) override;
  // Unscrambles the body in place; false, logging "[{uid}]MD5CRC校验失败!",
  // when the head is not its digest.
  bool Unpack(System::Segment& stream, int32_t frame, int32_t uid) override;
};

class EncryptDataBodyAdapter : public ScramblingPackageAdapter {
 public:
  EncryptDataBodyAdapter() = default;
  explicit EncryptDataBodyAdapter(int32_t password) noexcept : ScramblingPackageAdapter(password) {}
  int32_t HeadCount() const override { return 0; }
  void HeadCount(int32_t value) override;
  void Pack(System::Segment& stream) override;
  // Unscrambles the body in place and returns true: a wrong password shows
  // only as garbled entries.
  bool Unpack(System::Segment& stream, int32_t frame, int32_t uid) override;
};

}  // namespace Net::Adapter
