#pragma once
// A byte stream with little-endian reads and writes of numbers and
// length-prefixed UTF-8 strings. Made empty (it grows) or over given bytes
// (fixed length; writes may change bytes but not pass the end). Every read
// is checked: reading past the end raises IOError and leaves the position.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class MMO_MemoryStream {
 public:
  MMO_MemoryStream() = default;
  explicit MMO_MemoryStream(std::span<const uint8_t> buffer);

  int64_t Length() const noexcept { return static_cast<int64_t>(data_.size()); }
  int64_t Position() const noexcept { return static_cast<int64_t>(pos_); }
  // ArgumentOutOfRangeError when negative.
  void Position(int64_t value);
  // Bytes left to read.
  size_t Remaining() const noexcept { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
  bool CanGrow() const noexcept { return growable_; }

  // Up to out.size() bytes; the count read (0 at the end).
  size_t Read(std::span<uint8_t> out) noexcept;
  // -1 at the end.
  int32_t ReadByte() noexcept;
  void Write(std::span<const uint8_t> bytes);
  void WriteByte(uint8_t value);
  // The whole content.
  std::vector<uint8_t> ToArray() const { return data_; }
  void Flush() noexcept {}

  int16_t ReadShort();
  void WriteShort(int16_t value);
  uint16_t ReadUShort();
  void WriteUShort(uint16_t value);
  int32_t ReadInt();
  void WriteInt(int32_t value);
  uint32_t ReadUInt();
  void WriteUInt(uint32_t value);
  int64_t ReadLong();
  void WriteLong(int64_t value);
  uint64_t ReadULong();
  void WriteULong(uint64_t value);
  float ReadFloat();
  void WriteFloat(float value);
  double ReadDouble();
  void WriteDouble(double value);
  // True when the byte equals 1.
  bool ReadBool();
  void WriteBool(bool value);
  // A u16 byte count and that many bytes of UTF-8 (ill-formed bytes become
  // U+FFFD).
  std::string ReadUTF8String();
  // Absent or empty text: the count 0 alone. 65536 UTF-8 bytes or more:
  // InvalidCastError "字符串超出范围" and nothing written.
  void WriteUTF8String(std::optional<std::string_view> text);

 private:
  // Exactly out.size() bytes, or IOError with nothing consumed.
  void ReadExact(std::span<uint8_t> out);
  template <typename U>
  U ReadLE(std::span<uint8_t> scratch);
  template <typename U>
  void WriteLE(U value);

  std::vector<uint8_t> data_;
  size_t pos_ = 0;
  bool growable_ = true;

  // Scratch arrays of the reads that do not allocate.
  std::array<uint8_t, 2> arrUShort{};
  std::array<uint8_t, 4> arrInt{};
  std::array<uint8_t, 4> arrUInt{};
  std::array<uint8_t, 4> arrFloat{};
  std::array<uint8_t, 8> arrDouble{};
};
