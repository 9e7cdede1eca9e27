// The bindgen tool as a child process: its file set for the sample module
// and its refusals.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The code stays -1 when the child could not be started or did not exit normally, which matches
// none of the codes the tests expect.
struct ToolRun {
  int code = -1;
  std::string output;
};

// The tool under the crossing emulator, if any (its words separated by '|').
ToolRun Bindgen(const std::string& args) {
  std::string cmd;
  std::string emulator = BRENNICK_EMULATOR;
  for (char& c : emulator)
    if (c == '|') c = ' ';
  if (!emulator.empty()) cmd = emulator + " ";
  // The error stream is folded into the output so that tests can search it for messages. The line
  // goes through the shell unquoted, so a space inside a path would split the argument.
  cmd += std::string(BRENNICK_BINDGEN_PATH) + " " + args + " 2>&1";
  ToolRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  // pclose waits for the child and returns a wait status, which must be unpacked before it can be
  // compared with an exit code.
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Owns a scratch folder named after the process id, cleared both before and after use. It does not
// create the folder: the tool does, and Files() throws if it is not there. Two live instances in
// one process would share the same path.
class Out {
 public:
  Out() : path_(std::filesystem::temp_directory_path() / ("bindgen_tool_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
  }
  ~Out() { std::filesystem::remove_all(path_); }
  std::string Str() const { return path_.string(); }
  std::set<std::string> Files() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) out.insert(e.path().filename().string());
    return out;
  }

 private:
  std::filesystem::path path_;
};

TEST(Bindgen, FileSetOfTheSampleModule) {
  Out out;
  const ToolRun r = Bindgen("--out " + out.Str() + " --namespace Sample --include sample.h --module BindgenSample");
  ASSERT_EQ(r.code, 0) << r.output;
  // Compares whole sets, so an extra file fails the test just as an absent one does.
  EXPECT_EQ(out.Files(), (std::set<std::string>{
                             "BindingType.h",
                             "GamePlayerBind.h",
                             "GameItemBind.h",
                             "GameStatsBind.h",
                             "GameGradeBind.h",
                             "GameOuterInnerBind.h",
                             "GamePackBind.h",
                             "GameNodeBind.h",
                             "GameHeroBind.h",
                             "GameBagSystemInt32Bind.h",
                             "Dictionary_SystemInt32_GameItemBind_Bind.h",
                             "Dictionary_SystemInt32_SystemString_Bind.h",
                             "Dictionary_SystemString_SystemInt32ArrayBind_Bind.h",
                             "Dictionary_SystemInt32_GameItemGenericBind_Bind.h",
                         }));
  std::ifstream table(out.Str() + "/BindingType.h");
  std::stringstream s;
  s << table.rdbuf();
  int pairs = 0;
  // An entry is recognised by its three tabs and opening brace, so changing the table's
  // indentation changes this count. The expected total is 8 * 3 + 4 = 28.
  for (std::string line; std::getline(s, line);) pairs += line.starts_with("\t\t\t{") ? 1 : 0;
  EXPECT_EQ(pairs, 8 * 3 + 4);  // three per type, one per map type
}

// The tool resolves and names its types before it creates the folder, so the /proc case uses a
// known type to get as far as the folder error.
TEST(Bindgen, RefusalsExitNonZeroWithAMessage) {
  Out out;
  struct Case {
    std::string args, message;
  } cases[] = {
      {"--out " + out.Str() + " --namespace S --type Game.Nope", "unknown type Game.Nope"},
      {"--out " + out.Str() + " --namespace S --module Nope", "unknown module Nope"},
      {"--out " + out.Str() + " --namespace S --type Game.Local", "cannot name Game.Local"},
      {"--out /proc/bindgen-cannot-write --namespace S --type Game.Player", "cannot create"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Bindgen(c.args);
    EXPECT_EQ(r.code, 1) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
  }
  // Bad arguments give 2, which keeps them apart from the refusals above that give 1.
  EXPECT_EQ(Bindgen("--out " + out.Str()).code, 2);  // no namespace, no types
}

}  // namespace
