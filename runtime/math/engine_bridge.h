#pragma once
// What this folder takes from the engine stand-in: its value types, hex
// colour texts, the last frame's duration and its transform.

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/scene_object.h"
#include "platform/engine/value_types.h"

namespace Net::MathEngine {

// "RRGGBBAA" of a colour; "RRGGBB" of an 8-bit colour.
inline std::string HexRGBA(const Engine::Color& c) { return Engine::ColorToHexRGBA(c); }
inline std::string HexRGB(const Engine::Color32& c) { return Engine::Color32ToHexRGB(c); }
// "#" and 3, 4, 6 or 8 hex digits; nothing for any other text.
inline std::optional<Engine::ParsedColor> ParseHex(std::string_view text) { return Engine::ParseHexColor(text); }
// The running world's last frame duration in seconds; 0 without a world.
float LastFrameDuration();

}  // namespace Net::MathEngine
