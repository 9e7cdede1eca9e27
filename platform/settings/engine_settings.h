#pragma once
// Settings of the engine stand-in's web requests and resource bundles
// (platform/engine).

#include <cstdint>

#include "platform/settings/setting.h"

namespace Net::EngineSettings {

// Bytes: the most one web response may hold in memory; a longer response
// ends as a data-processing error. Default 1 GiB.
inline Setting<uint64_t> WebResponseCap{"Engine.WebResponseCap", uint64_t{1} << 30, uint64_t{1}};

// Bytes: the most body bytes one http(s) transfer holds before the engine
// thread takes them; past it the transfer waits. Bounds a streamed
// download's memory whatever the body's size (about twice this: the bytes
// being received and the ones being written), and with the frame rate its
// throughput. Default 6 MiB.
inline Setting<uint64_t> WebTransferBuffer{"Engine.WebTransferBuffer", uint64_t{6} << 20, uint64_t{64} << 10};

// Redirects one web request follows (to http or https only); one more is a
// connection error. Default 8.
inline Setting<int32_t> WebMaxRedirects{"Engine.WebMaxRedirects", 8, 0, 100};

// Assets one bundle may list; more and the bundle is refused. Default 65536.
inline Setting<uint32_t> BundleMaxAssets{"Engine.BundleMaxAssets", 65536u, 0u};

// UTF-8 bytes of one asset name; a longer name refuses the bundle. Default 1024.
inline Setting<uint32_t> BundleMaxNameBytes{"Engine.BundleMaxNameBytes", 1024u, 1u, 65535u};

// Bytes: the largest raw (inflated) size of one asset; a larger one refuses
// the bundle. The compression services' inflate cap applies as well.
// Default 256 MiB.
inline Setting<uint64_t> BundleMaxAssetSize{"Engine.BundleMaxAssetSize", uint64_t{256} << 20, uint64_t{0}};

// Nesting of an object template: the deepest JSON nesting its text may have.
// Default 64.
inline Setting<int32_t> TemplateMaxDepth{"Engine.TemplateMaxDepth", 64, 4, 1024};

}  // namespace Net::EngineSettings
