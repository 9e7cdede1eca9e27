#pragma once
// The project settings of the bind tooling, edited by the development tools.
// Plain records: nothing in the framework reads them.

#include <cstdint>
#include <string>

#include "platform/core/list.h"

namespace Net::Serialize {

struct InvokeHelperConfigData {
  std::string name;
  std::string tolvarprojPath;  // path of a game-logic project file
  std::string savePath;
  bool collectRpc = false;
  Net::List<std::string> dllPaths = Net::List<std::string>::New();
  bool foldout = false;
};

struct InvokeHelperConfig {
  bool onReloadInvoke = true;
  bool syncVarClientEnable = false;
  bool syncVarServerEnable = false;
  bool collectRpc = false;
  bool recordType = false;
  std::string savePath;
  Net::List<std::string> dllPaths = Net::List<std::string>::New();
  Net::List<InvokeHelperConfigData> rpcConfig = Net::List<InvokeHelperConfigData>::New();
  bool foldout = false;
  int32_t rpcConfigSize = 0;
};

// The settings asset that holds them.
struct InvokeHelperConfigObject {
  InvokeHelperConfig Config;
};

}  // namespace Net::Serialize
