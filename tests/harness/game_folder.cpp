/*
 * Builds a throwaway directory under the system temporary folder, fills it with copied binaries
 * and written files, and runs a program there as a child process. The constructor empties and
 * creates the directory, the Add and Write methods populate it, and the run method then starts the
 * child and waits for it. Results come back through files in that directory: captured output, the
 * popup record and the lock-order report, the first and last read only after the wait ends. Paths
 * go through the ANSI calls, while the command line is built as wide text.
 */
#include "harness/game_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace kalde_test {
namespace {

std::atomic<int> g_folder_counter{0};

// Deletes depth first, because RemoveDirectoryA only removes an empty directory. A path that does
// not exist falls through both steps without effect, so callers need not check first.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        // DeleteFileA refuses read-only files, so the attribute is cleared first.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(find, &data));
    // The search handle keeps the directory open, so it must be closed before the directory itself
    // is removed.
    FindClose(find);
  }
  RemoveDirectoryA(path.c_str());
}

// Creates each directory above the file, outermost first; ones that exist already just make the
// call fail, which is ignored. The index test skips the slash of a drive root: for C:\t\a\b.txt it
// creates C:\t, then C:\t\a.
void CreateParents(const std::string& file_path) {
  for (size_t i = 0; i < file_path.size(); ++i)
    if ((file_path[i] == '\\' || file_path[i] == '/') && i > 2)
      CreateDirectoryA(file_path.substr(0, i).c_str(), nullptr);
}

std::string QuoteArgument(const std::string& argument) {
  // An empty argument must still be quoted, or it would vanish from the command line. An argument
  // such as say "hi" becomes "say \"hi\"".
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Folder paths come from the ANSI calls of this file, arguments are UTF-8.
std::wstring Wide(const std::string& text, UINT code_page) {
  // The explicit length means no terminator is counted, so the result holds exactly the converted
  // characters.
  int length = MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(length), L'\0');
  if (length > 0) MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), &wide[0], length);
  return wide;
}

// The child's environment: ours plus the given variables (later ones win).
std::string BuildEnvironment(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> variables;
  char* block = GetEnvironmentStringsA();
  for (char* entry = block; entry && *entry; entry += strlen(entry) + 1) {
    std::string text = entry;
    // The search starts at 1 because Windows keeps per-drive directories in entries like
    // =C:=C:\work, whose name itself begins with an equals sign; this one splits into =C: and
    // C:\work.
    size_t equals = text.find('=', 1);
    if (equals == std::string::npos) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  if (block) FreeEnvironmentStringsA(block);
  for (const auto& pair : extra) variables[pair.first] = pair.second;
  std::string result;
  for (const auto& pair : variables) {
    result += pair.first + "=" + pair.second;
    result.push_back('\0');
  }
  // Each entry ends in its own null, and this extra one ends the whole block.
  result.push_back('\0');
  return result;
}

}  // namespace

std::string BinaryDir() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text(path, length);
  size_t slash = text.find_last_of("\\/");
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

std::string ReadFileText(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return "";
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  fclose(file);
  return text;
}

bool WriteFileText(const std::string& path, const std::string& content) {
  CreateParents(path);
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(content.data(), 1, content.size(), file) == content.size();
  // fclose comes first so the file is closed even after a short write, and its result counts
  // because buffered bytes may only reach the disk there.
  return fclose(file) == 0 && ok;
}

// True for directories as well as files.
bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

GameFolder::GameFolder(const std::string& label) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::ostringstream name;
  // The process id separates test executables running at the same time, the counter separates
  // folders within one process. Since process ids get reused, a leftover of the same name is
  // cleared below.
  name << temp << "kalde-" << label << "-" << GetCurrentProcessId() << "-" << g_folder_counter++;
  path_ = name.str();
  RemoveTree(path_);
  CreateDirectoryA(path_.c_str(), nullptr);
}

GameFolder::~GameFolder() {
  const char* keep = getenv("KALDE_KEEP_TEST_DIRS");
  // A variable that is set but empty counts as unset.
  if (!keep || !*keep) RemoveTree(path_);
}

std::string GameFolder::PathOf(const std::string& relative) const {
  std::string path = path_ + "\\" + relative;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

bool GameFolder::AddBinary(const std::string& name, const std::string& as) {
  std::string source = BinaryDir() + "\\" + name;
  std::string target = PathOf(as.empty() ? name : as);
  CreateParents(target);
  return CopyFileA(source.c_str(), target.c_str(), FALSE) != 0;
}

bool GameFolder::AddHost(const std::string& program_fixture) {
  bool ok = AddBinary("kalde_host.exe") && AddBinary("gfx_d3d8.dll");
  // The copy stands left of ok so that the fixture is still copied when an earlier binary failed.
  if (!program_fixture.empty()) ok = AddBinary(program_fixture, "prog.dll") && ok;
  return ok;
}

bool GameFolder::WriteFile(const std::string& relative, const std::string& content) {
  return WriteFileText(PathOf(relative), content);
}

std::string GameFolder::ReadFile(const std::string& relative) const {
  return ReadFileText(PathOf(relative));
}

bool GameFolder::Exists(const std::string& relative) const { return FileExists(PathOf(relative)); }

RunResult GameFolder::Run(const std::string& program, const std::vector<std::string>& args,
                          int timeout_ms, const std::map<std::string, std::string>& extra_env,
                          const std::string& popup_answer) {
  RunResult result;
  std::string executable = PathOf(program);
  std::wstring command_line = Wide(QuoteArgument(executable), CP_ACP);
  for (const std::string& argument : args) command_line += L" " + Wide(QuoteArgument(argument), CP_UTF8);

  std::map<std::string, std::string> variables = extra_env;
  // Assigned after copying extra_env, so the popup settings here win over the caller's.
  variables["KALDE_TEST_POPUP_ANSWER"] = popup_answer;
  variables["KALDE_TEST_POPUP_LOG"] = PathOf("popups.txt");
  // Every game runs under the lock-order checker; what it reports fails the running test.
  const std::string lock_order_log = PathOf("lock_order.txt");
  // A report left by an earlier run in this folder would otherwise be blamed on this one.
  remove(lock_order_log.c_str());
  // emplace keeps a value the caller passed in extra_env, so a test can choose its own setting.
  variables.emplace("KALDE_LOCK_ORDER_CHECK", "1");
  variables["KALDE_LOCK_ORDER_LOG"] = lock_order_log;
  std::string environment = BuildEnvironment(variables);

  // The program's output goes to a file of the folder, inherited as its standard handles.
  const std::string output_path = PathOf("output.txt");
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE output = CreateFileA(output_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (output != INVALID_HANDLE_VALUE) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = startup.hStdError = output;
  }
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into its command line, so it gets a modifiable, null-terminated copy.
  std::vector<wchar_t> mutable_command(command_line.begin(), command_line.end());
  mutable_command.push_back(L'\0');
  const BOOL started = CreateProcessW(Wide(executable, CP_ACP).c_str(), mutable_command.data(), nullptr, nullptr,
                                      output != INVALID_HANDLE_VALUE, 0, environment.data(),
                                      Wide(path_, CP_ACP).c_str(), &startup, &process);
  // The child holds its own inherited handle, so the parent's copy is no longer needed.
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (!started) {
    fprintf(stderr, "harness: cannot start %s (error %lu)\n", executable.c_str(), GetLastError());
    return result;
  }
  if (WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_TIMEOUT) {
    result.timed_out = true;
    TerminateProcess(process.hProcess, 99);
    // TerminateProcess returns before the process is gone; this bounded wait lets it end before
    // its exit code and output are read.
    WaitForSingleObject(process.hProcess, 5000);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.exit_code = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (char c : ReadFileText(output_path))
    if (c != '\r') result.output += c;
  std::string lock_order = ReadFileText(lock_order_log);
  // Adds a non-fatal failure, so the caller still gets the result and can go on checking it.
  if (!lock_order.empty()) ADD_FAILURE() << program << " took engine locks out of order:\n" << lock_order;
  return result;
}

std::vector<std::string> GameFolder::Popups() const {
  std::vector<std::string> lines;
  std::istringstream text(ReadFile("popups.txt"));
  std::string line;
  while (std::getline(text, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace kalde_test
