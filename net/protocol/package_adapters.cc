#include "net/protocol/package_adapters.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/core/errors.h"
#include "platform/crypto/digest.h"
#include "platform/text/format.h"
#include "runtime/buffers/segment.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/encrypt_helper.h"
#include "runtime/util/util_settings.h"

namespace Net::Adapter {

namespace {

constexpr int32_t kMd5Head = 16;

void CheckHead(int32_t value, int32_t fixed) {
  if (value != fixed) throw ArgumentOutOfRangeError("value", "This package adapter's head size is fixed.");
}

// The frame's bytes from Position to the frame's end (Offset() + Count()),
// with `head` bytes reserved before them (Pack) or expected at their start
// (Unpack). A window outside the array is the caller's fault.
struct Body {
  uint8_t* data = nullptr;
  int32_t pos = 0;
  int32_t end = 0;
  std::span<uint8_t> Bytes(int32_t from) const { return {data + from, static_cast<size_t>(end - from)}; }
};

Body FrameBody(System::Segment& stream, int32_t headBefore) {
  const Net::Array<uint8_t>& buffer = stream.Buffer();
  const int64_t pos = stream.Position();
  const int64_t end = int64_t{stream.Offset()} + stream.Count();
  if (buffer.IsNull() || pos - headBefore < stream.Offset() || pos > end || end > buffer.Length())
    throw ArgumentOutOfRangeError("stream", "The frame lies outside its segment.");
  return Body{buffer.data(), static_cast<int32_t>(pos), static_cast<int32_t>(end)};
}

void LogDigestMismatch(int32_t uid) { NDebug::LogError(Format("[{0}]MD5CRC校验失败!", uid)); }

// Copies the 16 head bytes at the body's start and moves the body past
// them; false when the frame is shorter than its head.
bool TakeHead(Body& body, Md5Digest& head) {
  if (body.end - body.pos < kMd5Head) return false;
  std::memcpy(head.data(), body.data + body.pos, kMd5Head);
  body.pos += kMd5Head;
  return true;
}

// The two MD5 adapters: the digest of the plain body in the head, and
// either the head (scrambledBody false) or the body scrambled.
void PackMd5(System::Segment& stream, int32_t password, bool scrambledBody) {
  const Body body = FrameBody(stream, kMd5Head);
  Md5Digest d = Md5(body.Bytes(body.pos));
  if (scrambledBody)
    EncryptHelper::ToEncrypt(password, body.Bytes(body.pos));
  else
    EncryptHelper::ToEncrypt(password, d);
  std::memcpy(body.data + body.pos - kMd5Head, d.data(), kMd5Head);
}

bool UnpackMd5(System::Segment& stream, int32_t password, int32_t uid, bool scrambledBody) {
  Body body = FrameBody(stream, 0);
  Md5Digest head{};
  if (!TakeHead(body, head)) {
    LogDigestMismatch(uid);
    return false;
  }
  if (scrambledBody)
    EncryptHelper::ToDecrypt(password, body.Bytes(body.pos));
  else
    EncryptHelper::ToDecrypt(password, head);
  stream.Position(body.pos);
  if (Md5(body.Bytes(body.pos)) != head) {
    LogDigestMismatch(uid);
    return false;
  }
  return true;
}

}  // namespace

void DataAdapter::HeadCount(int32_t value) { CheckHead(value, 0); }

void DataAdapter::Pack(System::Segment&) {}

bool DataAdapter::Unpack(System::Segment&, int32_t, int32_t) { return true; }

ScramblingPackageAdapter::ScramblingPackageAdapter() : password_(UtilSettings::ScramblerPassword.Get()) {}

void MD5EncryptDataHeadAdapter::HeadCount(int32_t value) { CheckHead(value, kMd5Head); }

void MD5EncryptDataHeadAdapter::Pack(System::Segment& stream) { PackMd5(stream, Password(), false); }

bool MD5EncryptDataHeadAdapter::Unpack(System::Segment& stream, int32_t, int32_t uid) {
  return UnpackMd5(stream, Password(), uid, false);
}

void MD5EncryptDataBodyAdapter::HeadCount(int32_t value) { CheckHead(value, kMd5Head); }

void MD5EncryptDataBodyAdapter::Pack(System::Segment& stream) { PackMd5(stream, Password(), true); }

bool MD5EncryptDataBodyAdapter::Unpack(System::Segment& stream, int32_t, int32_t uid) {
  return UnpackMd5(stream, Password(), uid, true);
}

void EncryptDataBodyAdapter::HeadCount(int32_t value) { CheckHead(value, 0); }

void EncryptDataBodyAdapter::Pack(System::Segment& stream) {
  const Body body = FrameBody(stream, 0);
  EncryptHelper::ToEncrypt(Password(), body.Bytes(body.pos));
}

bool EncryptDataBodyAdapter::Unpack(System::Segment& stream, int32_t, int32_t) {
  const Body body = FrameBody(stream, 0);
  EncryptHelper::ToDecrypt(Password(), body.Bytes(body.pos));
  return true;
}

}  // namespace Net::Adapter
