/*
 * Keeps typed values in an in-memory map and mirrors the whole map to a JSON file. The constructor
 * fills the map through Load, getters read only the map, and changes go to the map first and then
 * through Write. File trouble never reaches the caller as an exception from Load's parsing or
 * Write's saving: both log to the console and carry on with what is in memory.
 */
#include "platform/engine/preferences.h"

#include <bit>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/errors.h"
#include "platform/engine/console.h"
#include "platform/files/files.h"
#include "platform/text/utf.h"

namespace Engine {

// File form: {"values": {key: {"string": text} | {"int": n} |
// {"float": value, "bits": IEEE bits}}}. Floats are read back from their
// bits, so every value (NaN included) survives exactly.

Preferences::Preferences(std::string path) : path_(std::move(path)) {
  if (!path_.empty()) Load();
}

// A missing file is no fault and logs nothing. One that exists but cannot be opened yields no
// text, fails to parse and is handled as damaged.
void Preferences::Load() {
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return;
  std::ifstream in(path_, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    auto doc = nlohmann::json::parse(text);
    const auto& values = doc.at("values");
    if (!values.is_object()) throw std::runtime_error("values is not an object");
    // Values are gathered here and moved to values_ only after the last one has passed, so a file
    // that is bad halfway through contributes nothing.
    std::map<std::string, Value, std::less<>> loaded;
    for (auto it = values.begin(); it != values.end(); ++it) {
      const auto& v = it.value();
      if (v.contains("string") && v["string"].is_string()) {
        loaded[it.key()] = v["string"].get<std::string>();
      } else if (v.contains("int") && v["int"].is_number_integer()) {
        auto n = v["int"].get<int64_t>();
        if (n < INT32_MIN || n > INT32_MAX) throw std::runtime_error("int out of range");
        // The variant's alternative records the type, so the cast to int32_t decides that GetInt,
        // not GetFloat, will find this value.
        loaded[it.key()] = static_cast<int32_t>(n);
      } else if (v.contains("bits") && v["bits"].is_number_unsigned()) {
        // "float" is not consulted. 1.5f, for example, is stored with bits 1069547520 (0x3FC00000)
        // and is rebuilt from that number alone.
        auto b = v["bits"].get<uint64_t>();
        if (b > UINT32_MAX) throw std::runtime_error("bits out of range");
        loaded[it.key()] = std::bit_cast<float>(static_cast<uint32_t>(b));
      } else {
        throw std::runtime_error("value of unknown type");
      }
    }
    values_ = std::move(loaded);
  } catch (const std::exception& e) {
    values_.clear();
    CurrentConsole()->Write(LogLevel::Error,
                            "Preferences file is damaged and was ignored: " + path_ + " (" + e.what() + ")");
  }
}

// Serializes all values each time, so the cost of a change grows with the number of keys. After a
// failure the map keeps the change, and the next Write tries again with everything.
void Preferences::Write() {
  if (path_.empty()) return;
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [k, v] : values_) {
    nlohmann::json e = nlohmann::json::object();
    if (auto* s = std::get_if<std::string>(&v)) {
      e["string"] = *s;
    } else if (auto* i = std::get_if<int32_t>(&v)) {
      e["int"] = *i;
    } else {
      float f = std::get<float>(v);
      e["float"] = f;  // null when not finite; the bits decide
      e["bits"] = std::bit_cast<uint32_t>(f);
    }
    values[k] = std::move(e);
  }
  nlohmann::json doc = {{"values", std::move(values)}};
  try {
    std::filesystem::path p(path_);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    // dump throws on text that is not valid UTF-8, which is why the setters repair keys and
    // strings before storing them.
    Net::AtomicReplace(p, doc.dump(1, '\t'));
  } catch (const std::exception& e) {
    CurrentConsole()->Write(LogLevel::Error, "Preferences could not be saved: " + Net::ExceptionText(e));
  }
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  // The map's transparent comparison lets a string_view be looked up without building a
  // std::string.
  auto it = values_.find(key);
  if (it != values_.end())
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::string(defaultValue);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
  values_[Net::RepairUtf8(key)] = Net::RepairUtf8(value);
  Write();
}

int32_t Preferences::GetInt(std::string_view key, int32_t defaultValue) const {
  auto it = values_.find(key);
  if (it != values_.end())
    if (auto* i = std::get_if<int32_t>(&it->second)) return *i;
  return defaultValue;
}

// Assignment replaces the type along with the value: a key that held text holds an integer
// afterwards, and GetString then gives its default.
void Preferences::SetInt(std::string_view key, int32_t value) {
  values_[Net::RepairUtf8(key)] = value;
  Write();
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it != values_.end())
    if (auto* f = std::get_if<float>(&it->second)) return *f;
  return defaultValue;
}

void Preferences::SetFloat(std::string_view key, float value) {
  values_[Net::RepairUtf8(key)] = value;
  Write();
}

bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  // Deleting an absent key changes nothing, so the file is not rewritten.
  if (it == values_.end()) return;
  values_.erase(it);
  Write();
}

void Preferences::DeleteAll() {
  values_.clear();
  Write();
}

// Mainly of use after a change whose own write failed, since it writes the current map again.
void Preferences::Save() { Write(); }

}  // namespace Engine
