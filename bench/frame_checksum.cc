// The frame checksum and the packet scrambler against their peers, in one
// process: CRCHelper::CRC8 over 4 bytes (a frame head) and 64 KiB against
// zlib's crc32; the scrambler over 64 KiB against OpenSSL AES-128-CTR, the
// cost of real encryption.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "bench/ratio_reporter.h"
#include "runtime/util/crc_helper.h"
#include "runtime/util/encrypt_helper.h"

namespace {

std::vector<uint8_t> Bytes(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 131 + 7);
  return v;
}

void BM_CRC8(benchmark::State& state) {
  const auto data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(Net::CRCHelper::CRC8(data.data(), 0, static_cast<int32_t>(data.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ZlibCrc32(benchmark::State& state) {
  const auto data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Scrambler(benchmark::State& state) {
  auto data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    Net::EncryptHelper::ToEncrypt(75318642, std::span<uint8_t>(data));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Aes128Ctr(benchmark::State& state) {
  auto data = Bytes(static_cast<size_t>(state.range(0)));
  std::vector<uint8_t> out(data.size() + 16);
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const uint8_t iv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    // A fresh key schedule per call, as the scrambler seeds afresh per call.
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, key, iv);
    int n = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_CRC8)->Arg(4)->Arg(65536);
BENCHMARK(BM_ZlibCrc32)->Arg(4)->Arg(65536);
BENCHMARK(BM_Scrambler)->Arg(65536);
BENCHMARK(BM_Aes128Ctr)->Arg(65536);

}  // namespace

BRENNICK_BENCH_MAIN({{"BM_CRC8/4", "BM_ZlibCrc32/4"},
                     {"BM_CRC8/65536", "BM_ZlibCrc32/65536"},
                     {"BM_Scrambler/65536", "BM_Aes128Ctr/65536"}})
