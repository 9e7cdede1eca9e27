// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "runtime/config/base_path_seam.h"
#include "runtime/config/persist_helper.h"
#include "runtime/config/script_helper.h"

namespace {

namespace fs = std::filesystem;

std::string& Base() {
  static std::string base;
  return base;
}
std::string BaseSource() { return Base(); }

// The first use from two threads at once loads the file once; both see it.
TEST(ScriptHelperConcurrency, FirstUseFromTwoThreads) {
  Base() = (fs::temp_directory_path() / ("brennick_script_" + std::to_string(::getpid()))).string();
  fs::remove_all(Base());
  // Has to be in place before the threads start, because the file is read inside whichever Cache()
  // call comes first.
  Net::ConfigSeam::SetBasePathSource(&BaseSource);
  fs::create_directories(Net::PersistHelper::GetPath());
  std::ofstream(Net::PersistHelper::GetFilePath(Net::ScriptHelper::kFileName))
      << R"({"A.B":{"FilePath":"a.cs","StartLine":3}})";

  // No table has a count of -1, so a thread that stored nothing would show. Each thread writes its
  // own element, and the joins come before the reads, so no lock is needed.
  int32_t counts[2] = {-1, -1};
  std::thread a([&] { counts[0] = Net::ScriptHelper::Cache().Count(); });
  std::thread b([&] { counts[1] = Net::ScriptHelper::Cache().Count(); });
  a.join();
  b.join();
  // A count of 0 here would mean that a thread got a table before the file's one entry was in it.
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(Net::ScriptHelper::Cache()["A.B"].StartLine, 3);
  fs::remove_all(Base());
  Net::ConfigSeam::SetBasePathSource(nullptr);
}

}  // namespace
