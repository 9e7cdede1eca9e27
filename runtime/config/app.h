#pragma once
// App: the load-time methods. Collect records, for every type of every
// loaded code module, its static method with the load-time mark
// (Net::LoadTimeMethod) in "runtimeOnLoad.json"; Init runs the recorded ones.
//
// The file lives in the writable area, so it does not choose what runs: Init
// runs only parameterless static methods that bear the load-time mark; any
// other entry is skipped like a missing type or method.

#include "platform/core/dictionary.h"

namespace Net {

class App {
 public:
  static constexpr const char* kFileName = "runtimeOnLoad.json";
  // Writes { type full name: method name } for every non-interface type with a
  // marked static method (public or not); a later one of a type replaces an earlier.
  static void Collect();
  static void Setup() { Init(); }
  // Reads the file and, for every module in load order and every entry in
  // file order, invokes the marked method of that type in that module: a
  // type several modules define runs once per module. Exceptions of the
  // invoked method or the file reach the caller.
  static void Init();
};

}  // namespace Net
