/*
 * Calls the library's array, prime helper and UTF conversions and exits 0 only if length, prime
 * and round-tripped text are as expected.
 */
#include <cstdio>

#include "collections/hash_helpers.h"
#include "platform/core/array.h"
#include "platform/text/utf.h"

int main() {
  Net::Array<int> a(4);
  a[2] = 7;
  int prime = Net::System::HashHelpers::GetPrime(100);
  std::string text = Net::Utf16ToUtf8(Net::Utf8ToUtf16("包"));
  std::printf("consumer: array length %d, a[2]=%d, prime %d, text %s\n", a.Length(), a[2], prime, text.c_str());
  return (a.Length() == 4 && prime == 107 && text == "包") ? 0 : 1;
}
