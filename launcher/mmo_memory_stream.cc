#include "launcher/mmo_memory_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/core/errors.h"
#include "platform/text/utf.h"

MMO_MemoryStream::MMO_MemoryStream(std::span<const uint8_t> buffer)
    : data_(buffer.begin(), buffer.end()), growable_(false) {}

void MMO_MemoryStream::Position(int64_t value) {
  if (value < 0) throw Net::ArgumentOutOfRangeError("value", "Non-negative number required.");
  pos_ = static_cast<size_t>(value);
}

size_t MMO_MemoryStream::Read(std::span<uint8_t> out) noexcept {
  size_t n = std::min(out.size(), Remaining());
  if (n > 0) std::memcpy(out.data(), data_.data() + pos_, n);
  pos_ += n;
  return n;
}

int32_t MMO_MemoryStream::ReadByte() noexcept {
  if (Remaining() == 0) return -1;
  return data_[pos_++];
}

void MMO_MemoryStream::Write(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  const size_t end = pos_ + bytes.size();
  if (end > data_.size()) {
    if (!growable_) throw Net::NotSupportedError("Memory stream is not expandable.");
    data_.resize(end);
  }
  std::memcpy(data_.data() + pos_, bytes.data(), bytes.size());
  pos_ = end;
}

void MMO_MemoryStream::WriteByte(uint8_t value) { Write(std::span<const uint8_t>(&value, 1)); }

void MMO_MemoryStream::ReadExact(std::span<uint8_t> out) {
  if (out.size() > Remaining()) throw Net::IOError("Unable to read beyond the end of the stream.");
  Read(out);
}

template <typename U>
U MMO_MemoryStream::ReadLE(std::span<uint8_t> scratch) {
  ReadExact(scratch);
  U v = 0;
  for (size_t i = 0; i < sizeof(U); ++i) v = static_cast<U>(v | (static_cast<U>(scratch[i]) << (8 * i)));
  return v;
}

template <typename U>
void MMO_MemoryStream::WriteLE(U value) {
  std::array<uint8_t, sizeof(U)> b{};
  for (size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
  Write(b);
}

int16_t MMO_MemoryStream::ReadShort() {
  std::vector<uint8_t> arr(2);  // a new array per read, as the peers do
  return static_cast<int16_t>(ReadLE<uint16_t>(arr));
}
void MMO_MemoryStream::WriteShort(int16_t value) { WriteLE(static_cast<uint16_t>(value)); }
uint16_t MMO_MemoryStream::ReadUShort() { return ReadLE<uint16_t>(arrUShort); }
void MMO_MemoryStream::WriteUShort(uint16_t value) { WriteLE(value); }
int32_t MMO_MemoryStream::ReadInt() { return static_cast<int32_t>(ReadLE<uint32_t>(arrInt)); }
void MMO_MemoryStream::WriteInt(int32_t value) { WriteLE(static_cast<uint32_t>(value)); }
uint32_t MMO_MemoryStream::ReadUInt() { return ReadLE<uint32_t>(arrUInt); }
void MMO_MemoryStream::WriteUInt(uint32_t value) { WriteLE(value); }
int64_t MMO_MemoryStream::ReadLong() {
  std::vector<uint8_t> arr(8);
  return static_cast<int64_t>(ReadLE<uint64_t>(arr));
}
void MMO_MemoryStream::WriteLong(int64_t value) { WriteLE(static_cast<uint64_t>(value)); }
uint64_t MMO_MemoryStream::ReadULong() {
  std::vector<uint8_t> arr(8);
  return ReadLE<uint64_t>(arr);
}
void MMO_MemoryStream::WriteULong(uint64_t value) { WriteLE(value); }
float MMO_MemoryStream::ReadFloat() { return std::bit_cast<float>(ReadLE<uint32_t>(arrFloat)); }
void MMO_MemoryStream::WriteFloat(float value) { WriteLE(std::bit_cast<uint32_t>(value)); }
double MMO_MemoryStream::ReadDouble() { return std::bit_cast<double>(ReadLE<uint64_t>(arrDouble)); }
void MMO_MemoryStream::WriteDouble(double value) { WriteLE(std::bit_cast<uint64_t>(value)); }

bool MMO_MemoryStream::ReadBool() {
  int32_t b = ReadByte();
  if (b < 0) throw Net::IOError("Unable to read beyond the end of the stream.");
  return b == 1;
}
void MMO_MemoryStream::WriteBool(bool value) { WriteByte(value ? 1 : 0); }

std::string MMO_MemoryStream::ReadUTF8String() {
  const size_t start = pos_;
  const uint16_t len = ReadUShort();
  if (len == 0) return {};
  if (len > Remaining()) {
    pos_ = start;
    throw Net::IOError("Unable to read beyond the end of the stream.");
  }
  std::string text = Net::RepairUtf8(std::span<const uint8_t>(data_.data() + pos_, len));
  pos_ += len;
  return text;
}

void MMO_MemoryStream::WriteUTF8String(std::optional<std::string_view> text) {
  if (!text || text->empty()) {
    WriteUShort(0);
    return;
  }
  const std::string utf8 = Net::RepairUtf8(*text);
  if (utf8.size() >= 65536) throw Net::InvalidCastError("字符串超出范围");
  std::vector<uint8_t> out(2 + utf8.size());
  out[0] = static_cast<uint8_t>(utf8.size());
  out[1] = static_cast<uint8_t>(utf8.size() >> 8);
  std::memcpy(out.data() + 2, utf8.data(), utf8.size());
  Write(out);  // one write, so a refused fixed-length write leaves nothing
}
