// Hex colour texts arrive from peers inside Net::Color and Net::Color32 and
// are parsed whenever such a colour goes back to the engine.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine/value_types.h"
#include "runtime/math/color.h"
#include "runtime/math/color32.h"

namespace {

bool InUnit(float c) { return c >= 0.0f && c <= 1.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = Engine::ParseHexColor(text);
  if (parsed) {
    size_t n = text.size() - 1;
    if (text[0] != '#' || (n != 3 && n != 4 && n != 6 && n != 8)) std::abort();
    for (size_t i = 1; i < text.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(text[i]))) std::abort();
    const Engine::Color& c = parsed->color;
    if (!InUnit(c.r) || !InUnit(c.g) || !InUnit(c.b) || !InUnit(c.a)) std::abort();
    if (parsed->hasAlpha != (n == 4 || n == 8)) std::abort();
    if (n == 8) {
      std::string upper = text.substr(1);
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (Engine::ColorToHexRGBA(c) != upper) std::abort();
    }
  }

  // The framework colours carry the text without the '#'.
  Net::Color color(0.25f, 0.5f, 0.75f, 0.5f);
  color.hex = text;
  Engine::Color ec = color;
  Engine::Color32 e32 = color;
  (void)e32;
  Net::Color32 c32(1, 2, 3, 4);
  c32.hex = text;
  Engine::Color32 back = c32;
  Engine::Color back_float = c32;
  auto own = Engine::ParseHexColor("#" + text);
  if (!own) {
    // Unparsable: the numeric channels.
    if (ec.r != 0.25f || back.r != 1 || back.a != 4) std::abort();
  } else if (!own->hasAlpha && back.a != 4) {
    std::abort();  // a text without alpha keeps the colour's own
  }
  (void)back_float;
  return 0;
}
