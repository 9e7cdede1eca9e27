#pragma once
// File rules: whole-file writes that a crash cannot leave half done, and the
// one way a name from a peer, a list or a file becomes a path.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace Net {

// Replaces the file at `path` with `bytes`: a temporary file in the same
// folder is written, flushed to disk and renamed over the path, then the
// folder is flushed. On failure the old file stays as it was, the temporary
// is removed and IOError is raised. After a crash the file holds the old or
// the new content.
void AtomicReplace(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void AtomicReplace(const std::filesystem::path& path, std::string_view text);

// `name` ("/"-separated, relative) joined under `folder`, or nothing when the
// name is empty or absolute, has an empty, "." or ".." segment, or holds a NUL
// or a backslash. Purely lexical: links on disk are not followed.
std::optional<std::filesystem::path> CheckedJoin(const std::filesystem::path& folder, std::string_view name);

namespace files_testing {
// Called with the temporary's path after it is written and flushed, before
// the rename; an exception from it fails the replace. Empty: no hook.
void SetBeforeRenameHook(std::function<void(const std::filesystem::path& temp)> hook);
}  // namespace files_testing

}  // namespace Net
