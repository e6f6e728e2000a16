// Lays out a temporary game folder (host, plug-ins, a fixture program, resource files) and runs
// a Windows program in it, so integration tests exercise the real host end to end.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kalde_test {

// Folder of the running test executable: every built binary lies beside it.
std::string BinaryDir();

// Reads a whole file; empty when it cannot be opened.
std::string ReadFileText(const std::string& path);
bool WriteFileText(const std::string& path, const std::string& content);
bool FileExists(const std::string& path);

struct RunResult {
  int exit_code = -1;
  bool timed_out = false;
  std::string output;  // what the program wrote to its standard output and error, lines ending in "\n"
};

class GameFolder {
 public:
  // Creates a fresh folder under the system temporary folder; label shows which test made it.
  explicit GameFolder(const std::string& label);
  // Removes the folder unless KALDE_KEEP_TEST_DIRS is set.
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& relative) const;

  // Copies a built binary from BinaryDir() into the folder, under another name if given.
  bool AddBinary(const std::string& name, const std::string& as = "");
  // The usual layout: kalde_host.exe, gfx_d3d8.dll and the given fixture program as prog.dll.
  bool AddHost(const std::string& program_fixture = "prog_fixture.dll");
  bool WriteFile(const std::string& relative, const std::string& content);
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

  // Runs a program of the folder with the folder as current directory and waits at most
  // timeout_ms (then it is killed). Arguments are UTF-8 and reach the program's wide command line
  // whole; its standard output and error are kept in the result. Popups are answered with
  // popup_answer and recorded in popups.txt; extra_env adds variables to the child's environment.
  RunResult Run(const std::string& program, const std::vector<std::string>& args = {},
                int timeout_ms = 60000, const std::map<std::string, std::string>& extra_env = {},
                const std::string& popup_answer = "ok");
  RunResult RunHost(const std::vector<std::string>& args = {}, int timeout_ms = 60000,
                    const std::map<std::string, std::string>& extra_env = {},
                    const std::string& popup_answer = "ok") {
    return Run("kalde_host.exe", args, timeout_ms, extra_env, popup_answer);
  }

  // Popups the last run showed, one line each: caption, tab, text, tab, answer.
  std::vector<std::string> Popups() const;

 private:
  std::string path_;
};

}  // namespace kalde_test
