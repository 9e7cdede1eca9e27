// The demo: until the launcher lands it shows what the module holds so far.
#include <cstdio>

#include "platform/text/utf.h"

int main() {
  std::printf("Brennick demo\n");
  std::printf("Built so far: platform core (errors, arrays, UTF-8/UTF-16 text, threads, clocks, events)\n");
  std::printf("and the container helpers. The launcher demo arrives with the launcher.\n");
  std::string round = Net::Utf16ToUtf8(Net::Utf8ToUtf16("网络 ok"));
  std::printf("UTF-8 round trip: %s\n", round.c_str());
  return 0;
}
